#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DrivenMainWindow.h"
#include "HandlingEvents.h"
#include "WindowFolder.h"
#include "engine/ConversionProgress.h"
#include "engine/SourceReader.h"
#include "lang/TextId.h"
#include "mvutil/CLanguagePack.h"
#include "support/Fixtures.h"
#include "support/HostileMedia.h"
#include "support/TempDir.h"
#include "ui/ProfileBox.h"
#include "ui/StatusLabel.h"

using namespace ControlId;

namespace {

std::string Text(int id) {
    return CLanguagePack::GetInstance()->GetValueString(id);
}

// What a window shows of its source.
struct Shown {
    std::string facts;
    bool picture = false;
};

Shown ShownOf(const DrivenMainWindow& window) {
    const auto* facts = qobject_cast<const QLabel*>(window.GetControl(kSourceFacts));
    const auto* picture = qobject_cast<const QLabel*>(window.GetControl(kSourcePicture));
    return {facts->text().toStdString(), !picture->pixmap().isNull()};
}

// Waits (by events, not by a clock) until the facts line no longer says the source is being
// read.
void WaitForReading(const DrivenMainWindow& window) {
    const std::string reading = Text(TextId::kReadingSourceText);
    EXPECT_TRUE(WaitHandlingEvents([&] { return ShownOf(window).facts != reading; }));
}

bool MarkedUnfit(const DrivenMainWindow& window, const std::string& title) {
    auto* box = static_cast<ProfileBox*>(window.ProfileBox());
    return box->IsMarkedUnfit(box->findText(QString::fromStdString(title)));
}

}  // namespace

TEST(SourceFactsWindowTest, ASourceIsDescribedAndJudgedAsSoonAsItIsChosen) {
    const WindowFolder program;
    const TempDir dir;
    fixtures::ClipSpec video;
    video.seconds = 2.0;
    const std::string clip = dir.File("clip.mp4");
    ASSERT_TRUE(fixtures::MakeClip(clip, video));
    fixtures::ClipSpec sound;
    sound.video = false;
    sound.extraOutputOptions = "-c:a aac -metadata:s:a:0 language=fre";
    const std::string tone = dir.File("tone.mp4");
    ASSERT_TRUE(fixtures::MakeClip(tone, sound));
    const std::string noise = fixtures::Noise(32 * 1024, 11);
    const std::string broken = dir.Write("broken.mp4", noise);

    DrivenMainWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);

    // A video: its length, picture and sound, and a picture from it.
    window.BrowseSource(clip);
    EXPECT_EQ(ShownOf(window).facts, Text(TextId::kReadingSourceText));
    WaitForReading(window);
    Shown shown = ShownOf(window);
    EXPECT_NE(shown.facts.find("00:00:02"), std::string::npos) << shown.facts;
    EXPECT_NE(shown.facts.find("320×240, 25 fps, h264"), std::string::npos) << shown.facts;
    EXPECT_NE(shown.facts.find("sound: aac"), std::string::npos) << shown.facts;
    EXPECT_TRUE(shown.picture);
    EXPECT_EQ(window.Status(), Text(TextId::kReadyText));
    EXPECT_FALSE(MarkedUnfit(window, WindowFolder::kQuickProfile));
    EXPECT_FALSE(MarkedUnfit(window, WindowFolder::kAudioProfile));

    // Sound alone, with a video profile chosen: said at once, and the video profiles marked.
    window.BrowseSource(tone);
    WaitForReading(window);
    shown = ShownOf(window);
    EXPECT_NE(shown.facts.find(Text(TextId::kNoPictureFactsText)), std::string::npos)
        << shown.facts;
    EXPECT_NE(shown.facts.find("sound: aac (fre)"), std::string::npos) << shown.facts;
    EXPECT_FALSE(shown.picture);
    EXPECT_EQ(window.Status(), Text(TextId::kNoPictureText));
    EXPECT_TRUE(MarkedUnfit(window, WindowFolder::kQuickProfile));
    EXPECT_TRUE(MarkedUnfit(window, WindowFolder::kBrokenProfile));
    EXPECT_FALSE(MarkedUnfit(window, WindowFolder::kAudioProfile));
    // A profile that fits clears the message.
    window.SelectProfile(WindowFolder::kAudioProfile);
    EXPECT_EQ(window.Status(), Text(TextId::kReadyText));

    // Random bytes under a video name: said before any Convert, and no profile marked.
    window.BrowseSource(broken);
    WaitForReading(window);
    shown = ShownOf(window);
    EXPECT_EQ(shown.facts, Text(TextId::kUnreadableSourceText));
    EXPECT_FALSE(shown.picture);
    EXPECT_EQ(window.Status(), Text(TextId::kUnreadableSourceText));
    EXPECT_FALSE(MarkedUnfit(window, WindowFolder::kQuickProfile));
}

TEST(SourceFactsWindowTest, TheWindowAnswersWhileASourceIsHeldByAPipe) {
    const WindowFolder program;
    const TempDir dir;
    const std::string held = dir.Write("held.mp4", "");
    const std::string pipe = dir.Fifo("pipe");
    fixtures::ClipSpec sound;
    sound.video = false;
    const std::string tone = dir.File("tone.mp4");
    ASSERT_TRUE(fixtures::MakeClip(tone, sound));

    DrivenMainWindow window;
    // The held source's reading waits on a pipe nobody writes to, as a probe of a source that
    // names one would.
    window.SetSourceReadFunction(
        [pipe, held](SourceReading& reading, const std::atomic<bool>& cancelled) {
            if (reading.path == held) {
                std::ifstream waiting(pipe);
                reading.probeResult = -1;
                return;
            }
            SourceReader::ReadWithMedia(reading, cancelled);
        });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    window.BrowseSource(held);
    EXPECT_EQ(ShownOf(window).facts, Text(TextId::kReadingSourceText));
    // Keys are handled meanwhile: typing into the search field.
    QLineEdit* search = window.Field(kSearchWords);
    search->clear();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("still here"));
    EXPECT_EQ(search->text(), QStringLiteral("still here"));

    // A later choice replaces the held one.
    window.BrowseSource(tone);
    WaitForReading(window);
    EXPECT_NE(ShownOf(window).facts.find("sound: aac"), std::string::npos);
    EXPECT_EQ(window.FieldText(kSourcePath), tone);

    // The held reading ends and tells nobody.
    { std::ofstream writer(pipe); }
    QApplication::processEvents();
    EXPECT_NE(ShownOf(window).facts.find("sound: aac"), std::string::npos);
}

// Convert never probes on the window's thread. A reading of the very file, unchanged since,
// starts the run at once; a file changed since is read afresh on the reader's thread, the
// window answers keys meanwhile, and the run starts only once that reading is in, unless the
// user dropped the start first.
TEST(SourceFactsWindowTest, ConvertWaitsForAFreshReadingAndTheWindowAnswersMeanwhile) {
    const WindowFolder program;
    const TempDir dir;
    const std::string pipe = dir.Fifo("pipe");
    fixtures::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 1;
    const std::string clip = dir.File("clip.mkv");
    ASSERT_TRUE(fixtures::MakeClip(clip, spec));

    DrivenMainWindow window;
    window.SetTimerPeriod(50);
    // The next reading after `hold` is set first waits on a pipe nobody writes to, as a reading
    // of a source on a stalled disk would, and says so in `held`.
    auto hold = std::make_shared<std::atomic<bool>>(false);
    auto held = std::make_shared<std::atomic<bool>>(false);
    window.SetSourceReadFunction(
        [pipe, hold, held](SourceReading& reading, const std::atomic<bool>& cancelled) {
            if (hold->exchange(false)) {
                held->store(true);
                std::ifstream waiting(pipe);
            }
            SourceReader::ReadWithMedia(reading, cancelled);
        });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.SelectProfile(WindowFolder::kQuickProfile);
    window.BrowseSource(clip);
    window.AwaitReading();
    // Lets the held reading go on, once it is held.
    const auto release = [&] {
        EXPECT_TRUE(WaitHandlingEvents([&] { return held->exchange(false); }));
        std::ofstream writer(pipe);
    };
    const auto touch = [&] {
        std::filesystem::last_write_time(
            clip, std::filesystem::last_write_time(clip) + std::chrono::seconds(2));
    };
    const std::string reading = Text(TextId::kReadingSourceText);
    QLineEdit* output = window.Field(kOutputPath);

    // Changed since it was read: Ctrl+Return asks for a fresh reading, held on the pipe.
    touch();
    hold->store(true);
    output->setFocus();
    QTest::keyClick(output, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window.IsConverting(), 0);
    EXPECT_EQ(window.Status(), reading);
    EXPECT_EQ(ShownOf(window).facts, reading);
    // Keys are handled meanwhile, and a second Ctrl+Return neither starts nor drops it.
    QLineEdit* search = window.Field(kSearchWords);
    search->clear();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("still here"));
    EXPECT_EQ(search->text(), QStringLiteral("still here"));
    QTest::keyClick(search, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window.IsConverting(), 0);
    EXPECT_EQ(window.Status(), reading);
    // The reading comes in: the run starts from it and finishes.
    release();
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.Status() != reading; }));
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
    EXPECT_EQ(window.Status(), Text(TextId::kFinishedText));
    const std::shared_ptr<ConversionProgress> first = window.GetController().GetProgress();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetOutcome(), ConversionOutcome::Succeeded);

    // Escape drops a waiting start and leaves the window open; its reading starts nothing.
    touch();
    hold->store(true);
    QTest::keyClick(output, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window.Status(), reading);
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Status(), Text(TextId::kReadyText));
    release();
    window.AwaitReading();
    QApplication::processEvents();
    EXPECT_EQ(window.IsConverting(), 0);
    EXPECT_EQ(window.GetController().GetProgress(), first);

    // So does a new choice of profile.
    touch();
    hold->store(true);
    QTest::keyClick(output, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window.Status(), reading);
    window.SelectProfile(WindowFolder::kAudioProfile);
    release();
    window.AwaitReading();
    QApplication::processEvents();
    EXPECT_EQ(window.IsConverting(), 0);
    EXPECT_EQ(window.GetController().GetProgress(), first);

    // Unchanged since its reading: the run starts at once, with no reading of its own (one
    // would wait on the pipe).
    hold->store(true);
    QTest::keyClick(output, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window.IsConverting(), 1);
    EXPECT_NE(ShownOf(window).facts, reading);
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
    EXPECT_EQ(window.Status(), Text(TextId::kFinishedText));
}

// A list that names other files, however it is named, is said as what it is: in the facts as
// soon as it is chosen, and as the reason when Convert refuses it.
TEST(SourceFactsWindowTest, APlaylistIsSaidAsAPlaylist) {
    const WindowFolder program;
    const TempDir dir;
    hostile::Sources sources;
    ASSERT_TRUE(hostile::Make(dir, sources));

    DrivenMainWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);
    window.questionAnswer = MessageDialog::kRightButton;
    const std::string playlist = Text(TextId::kRefusedPlaylistText);
    for (const std::string& source : {sources.hlsAsMp4, sources.concatAsMp4}) {
        window.questions.clear();
        window.BrowseSource(source);
        window.AwaitReading();
        EXPECT_EQ(ShownOf(window).facts, playlist) << source;
        EXPECT_EQ(window.Status(), playlist) << source;

        window.Button(kConvert)->click();
        EXPECT_EQ(window.IsConverting(), 0);
        EXPECT_EQ(window.Status(), Text(TextId::kFailedText));
        ASSERT_EQ(window.questions.size(), 1u) << source;
        EXPECT_EQ(window.questions[0].message,
                  playlist + "\n\n" + Text(TextId::kConversionFailedText));
    }
}
