#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "DrivenMainWindow.h"
#include "RecordingUrlOpener.h"
#include "WindowFolder.h"
#include "engine/AppSettings.h"
#include "engine/ConversionProgress.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CLanguagePack.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"
#include "ui/LinkListCtrl.h"

using namespace ControlId;

namespace {

// Runs the current test again inside a window program folder. Returns true in that run, where
// the test body goes on; the outer run only checks that it passed.
bool InsideWindowFolder(const WindowFolder::Catalogue& catalogue = WindowFolder::Catalogue(),
                        const std::function<void(const ProgramFolder&)>& extra = {}) {
    if (ProgramFolder::IsInside()) {
        return true;
    }
    ProgramFolder folder;
    WindowFolder::Prepare(folder, catalogue);
    if (extra) {
        extra(folder);
    }
    EXPECT_EQ(folder.RunCurrentTest(), 0);
    return false;
}

std::string Text(int id) {
    return CLanguagePack::GetInstance()->GetValueString(id);
}

std::string Touch(const TempDir& dir, const std::string& name) {
    return dir.Write(name, "");
}

// Chooses a profile in the box as a user does.
void SelectProfile(DrivenMainWindow& window, const std::string& title) {
    QComboBox* box = window.ProfileBox();
    const int index = box->findText(QString::fromStdString(title));
    ASSERT_GE(index, 0) << title;
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void Drop(QWidget& window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

QUrl FileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

}  // namespace

TEST(MainWindowTest, ChoosingASourceProposesAFreeOutputBesideIt) {
    if (!InsideWindowFolder()) {
        return;
    }
    TempDir dir;
    const std::string clip = Touch(dir, "clip.avi");
    DrivenMainWindow window;
    SelectProfile(window, WindowFolder::kQuickProfile);
    window.BrowseSource(clip);

    ASSERT_EQ(window.openDialogs.size(), 1u);
    EXPECT_EQ(window.openDialogs[0].title, Text(10001));
    EXPECT_EQ(window.openDialogs[0].folder, CAppUtil::GetMyDocumentFolder());
    EXPECT_EQ(window.openDialogs[0].filter, "Videos|*.avi;*.mkv;*.mp4;*.mov|All files|*||");
    EXPECT_EQ(window.FieldText(kSourcePath), clip);
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("clip.mp4"));
    EXPECT_EQ(window.Status(), Text(10014));

    // The next dialog opens where the last source was.
    window.BrowseSource(Touch(dir, "other.mov"));
    EXPECT_EQ(window.openDialogs[1].folder, dir.Str());
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("other.mp4"));

    // Taken names give way to the postfix, then to the postfix with a number.
    const std::pair<const char*, const char*> steps[] = {
        {"clip.mp4", "clip_new.mp4"},
        {"clip_new.mp4", "clip_new(1).mp4"},
        {"clip_new(1).mp4", "clip_new(2).mp4"},
    };
    for (const auto& [taken, proposed] : steps) {
        Touch(dir, taken);
        EXPECT_EQ(window.MakeOutputPath(clip, ""), dir.File(proposed)) << taken;
    }
}

TEST(MainWindowTest, AnOutputWithoutAUsableFolderGoesToTheDefaultOrTheDocumentsFolder) {
    if (!InsideWindowFolder()) {
        return;
    }
    TempDir source;
    TempDir other;
    TempDir fallback;
    const std::string clip = Touch(source, "clip.avi");
    const std::string documents = CAppUtil::GetMyDocumentFolder();
    struct Case {
        std::string defaultOutput;
        std::string sourcePath;
        std::string outputText;
        std::string folder;
    };
    const Case cases[] = {
        {"", clip, "", source.Str()},
        {"", clip, other.File("typed.mkv"), other.Str()},
        {fallback.Str(), clip, "bare-name.mp4", fallback.Str()},
        {"", clip, "bare-name.mp4", documents},
        {"/no/such/folder", clip, "bare-name.mp4", documents},
        {"", "/clip.avi", "", documents},
    };
    for (const Case& c : cases) {
        WindowFolder::WriteCatalogue(CAppUtil::GetAppPath(), {c.defaultOutput, ""});
        DrivenMainWindow window;
        SelectProfile(window, WindowFolder::kQuickProfile);
        EXPECT_EQ(window.MakeOutputPath(c.sourcePath, c.outputText), c.folder + "/clip.mp4")
            << "default '" << c.defaultOutput << "', source " << c.sourcePath << ", output '"
            << c.outputText << "'";
    }
}

TEST(MainWindowTest, BrowsingForTheOutputGivesTheProfilesExtension) {
    if (!InsideWindowFolder()) {
        return;
    }
    TempDir dir;
    DrivenMainWindow window;
    SelectProfile(window, WindowFolder::kQuickProfile);
    window.BrowseSource(Touch(dir, "clip.avi"));

    // A profile chosen later leaves the shown output alone; the next browse applies it.
    SelectProfile(window, WindowFolder::kAudioProfile);
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("clip.mp4"));
    TempDir target;
    window.saveAnswer = target.File("renamed.mkv");
    window.Button(kOutputBrowse)->click();
    ASSERT_EQ(window.saveDialogs.size(), 1u);
    EXPECT_EQ(window.saveDialogs[0].title, Text(10003));
    // A file path is not a folder: the dialog starts in the default output folder.
    EXPECT_EQ(window.saveDialogs[0].folder, CAppUtil::GetMyDocumentFolder());
    EXPECT_EQ(window.saveDialogs[0].filter, "*.m4a|*.m4a|");
    EXPECT_EQ(window.FieldText(kOutputPath), target.File("renamed.m4a"));
    EXPECT_EQ(AppSettings().GetLastDestDirectory(), target.Str());

    // A typed profile name that the catalogue does not know has no extension.
    window.ProfileBox()->setEditText(QStringLiteral("no such profile"));
    window.Button(kOutputBrowse)->click();
    EXPECT_EQ(window.saveDialogs[1].filter, "*.|*.|");
    EXPECT_EQ(window.FieldText(kOutputPath), target.File("renamed."));

    // A cancelled dialog changes nothing.
    window.saveAnswer.clear();
    window.Button(kOutputBrowse)->click();
    EXPECT_EQ(window.FieldText(kOutputPath), target.File("renamed."));
}

TEST(MainWindowTest, DroppingFilesTakesTheFirstExistingFile) {
    if (!InsideWindowFolder()) {
        return;
    }
    TempDir dir;
    const std::string first = Touch(dir, "first.mkv");
    const std::string second = Touch(dir, "second.mkv");
    DrivenMainWindow window;
    SelectProfile(window, WindowFolder::kQuickProfile);

    Drop(window,
         {FileUrl(dir.Str()), FileUrl(dir.File("missing.avi")), FileUrl(first), FileUrl(second)});
    EXPECT_EQ(window.FieldText(kSourcePath), first);
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("first.mp4"));

    // Only folders and missing paths: nothing happens.
    Drop(window, {FileUrl(dir.Str()), FileUrl(dir.File("missing.avi"))});
    EXPECT_EQ(window.FieldText(kSourcePath), first);
    EXPECT_TRUE(window.questions.empty());

    // A file reached through a linked folder is taken, spelled by its real folder.
    TempDir links;
    std::filesystem::create_directory_symlink(dir.Path(), links.Path() / "videos");
    Drop(window, {FileUrl(links.File("videos/second.mkv"))});
    EXPECT_EQ(window.FieldText(kSourcePath), second);
    // A source typed through the link is there too.
    window.Field(kSourcePath)->setText(QString::fromStdString(links.File("videos/second.mkv")));
    EXPECT_TRUE(window.CanStart());
    EXPECT_TRUE(window.messageBoxes.empty());
}

TEST(MainWindowTest, ARefusedSourceOffersASearchAndLeavesTheFields) {
    if (!InsideWindowFolder()) {
        return;
    }
    RecordingUrlOpener opener;
    TempDir dir;
    DrivenMainWindow window;
    SelectProfile(window, WindowFolder::kQuickProfile);
    const std::string clip = Touch(dir, "clip.avi");
    window.BrowseSource(clip);

    // Extensions are matched exactly: "AVI" is not in the list.
    window.BrowseSource(Touch(dir, "loud.AVI"));
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].title, Text(10030));
    EXPECT_EQ(window.questions[0].message, Text(10031));
    EXPECT_EQ(window.questions[0].accept, Text(10033));
    EXPECT_EQ(window.questions[0].decline, Text(10011));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(window.Status(), Text(10027));

    window.questionAnswer = MessageDialog::kMiddleButton;
    Drop(window, {FileUrl(Touch(dir, "notes.txt"))});
    EXPECT_EQ(window.questions.size(), 2u);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://open-fail.test/?q=txt"});
    EXPECT_EQ(window.FieldText(kSourcePath), clip);
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("clip.mp4"));
    EXPECT_EQ(window.Status(), Text(10027));
}

TEST(MainWindowTest, ConvertRefusesToStartWithoutSourceOrOutput) {
    if (!InsideWindowFolder()) {
        return;
    }
    TempDir dir;
    const std::string clip = Touch(dir, "clip.avi");
    struct Case {
        std::string source;
        std::string output;
        bool tellsUser;
    };
    const Case cases[] = {
        {"", dir.File("out.mp4"), true},
        {dir.File("missing.avi"), dir.File("out.mp4"), true},
        {dir.Str(), dir.File("out.mp4"), true},
        {clip, "", false},
    };
    for (const Case& c : cases) {
        DrivenMainWindow window;
        window.Field(kSourcePath)->setText(QString::fromStdString(c.source));
        window.Field(kOutputPath)->setText(QString::fromStdString(c.output));
        window.Button(kConvert)->click();
        EXPECT_EQ(window.Status(), Text(10027)) << c.source;
        EXPECT_EQ(window.IsConverting(), 0);
        EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(10007));
        EXPECT_EQ(window.GetController().GetProgress(), nullptr);
        ASSERT_EQ(window.messageBoxes.size(), c.tellsUser ? 1u : 0u) << c.source;
        if (c.tellsUser) {
            EXPECT_EQ(window.messageBoxes[0].text, Text(10030));
            EXPECT_EQ(window.messageBoxes[0].caption, Text(10012));
        }
    }
}

TEST(MainWindowTest, TheProfileAndFoldersAreRememberedAcrossWindows) {
    if (!InsideWindowFolder()) {
        return;
    }
    TempDir sources;
    TempDir outputs;
    {
        DrivenMainWindow window;
        SelectProfile(window, WindowFolder::kAudioProfile);
        window.BrowseSource(Touch(sources, "clip.avi"));
        window.saveAnswer = outputs.File("clip.m4a");
        window.Button(kOutputBrowse)->click();
    }
    DrivenMainWindow window;
    EXPECT_EQ(window.ProfileBox()->currentText().toStdString(), WindowFolder::kAudioProfile);
    window.BrowseSource("");
    EXPECT_EQ(window.openDialogs.at(0).folder, sources.Str());
    EXPECT_EQ(AppSettings().GetLastDestDirectory(), outputs.Str());
}

TEST(MainWindowTest, LinksAndSearchOpenTheirAddresses) {
    if (!InsideWindowFolder()) {
        return;
    }
    RecordingUrlOpener opener;
    DrivenMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Buttons 1, 2, 3 and 5 have entries; button 4 has none and does nothing.
    const std::pair<int, int> captions[] = {
        {kTopButton1, 10015}, {kTopButton2, 10016}, {kTopButton3, 10017}, {kTopButton5, 10019}};
    for (const auto& [id, textId] : captions) {
        EXPECT_EQ(window.Button(id)->text().toStdString(), Text(textId)) << id;
    }
    for (int id : {kTopButton1, kTopButton2, kTopButton3, kTopButton4, kTopButton5}) {
        QTest::mouseClick(window.Button(id), Qt::LeftButton);
    }
    EXPECT_EQ(opener.opened,
              (std::vector<std::string>{"https://top1.test/", "https://top2.test/",
                                        "https://top3.test/", "https://top5.test/"}));

    opener.opened.clear();
    QLabel* home = window.Label(kHomeLink);
    EXPECT_EQ(home->text().toStdString(), "Home page");
    QTest::mouseClick(home, Qt::LeftButton);

    auto* links = qobject_cast<LinkListCtrl*>(window.GetControl(kLinkList));
    ASSERT_EQ(links->count(), 2);
    EXPECT_EQ(links->item(1)->text().toStdString(), "Second tool");
    QTest::mouseClick(links->viewport(), Qt::LeftButton, {},
                      links->visualItemRect(links->item(1)).center());

    QLineEdit* words = window.Field(kSearchWords);
    EXPECT_EQ(words->text().toStdString(), "example words");
    words->clear();
    QTest::keyClicks(words, "mkv & mp4");
    QTest::mouseClick(window.Button(kSearchButton), Qt::LeftButton);
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://home.test/", "https://tool2.test/",
                                                       "https://search.test/?q=mkv%20%26%20mp4"}));
}

TEST(MainWindowTest, EnterAndEscapeEndTheWindowUnlessAButtonHasTheFocus) {
    if (!InsideWindowFolder()) {
        return;
    }
    RecordingUrlOpener opener;
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        DrivenMainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.Field(kSearchWords)->setFocus();
        QTest::keyClick(window.Field(kSearchWords), static_cast<Qt::Key>(key));
        EXPECT_FALSE(window.isVisible()) << key;
    }
    DrivenMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Button(kSearchButton)->setFocus();
    QTest::keyClick(window.Button(kSearchButton), Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST(MainWindowTest, TheUpdateOfferComesOnceADayUntilAccepted) {
    if (!InsideWindowFolder({"%my documents%", "https://update.test/new"})) {
        return;
    }
    RecordingUrlOpener opener;
    // Each start on the given day, answering the offer if it comes; true when it came.
    auto start = [](const std::string& day, int answer) {
        DrivenMainWindow window;
        window.GetController().SetDateSource([day] { return day; });
        window.questionAnswer = answer;
        window.show();
        QTest::qWait(50);
        if (window.questions.empty()) {
            return false;
        }
        EXPECT_EQ(window.questions.size(), 1u);
        EXPECT_EQ(window.questions[0].title, Text(10028));
        EXPECT_EQ(window.questions[0].message, Text(10029));
        return true;
    };
    EXPECT_TRUE(start("2024-05-01", MessageDialog::kRightButton));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(start("2024-05-01", MessageDialog::kMiddleButton));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://update.test/new"});
    EXPECT_FALSE(start("2024-05-01", MessageDialog::kMiddleButton));
    EXPECT_TRUE(start("2024-05-02", MessageDialog::kRightButton));
}

TEST(MainWindowTest, CaptureModeSavesTheWindowAndClosesIt) {
    TempDir shots;
    const std::string shot = shots.File("window.png");
    if (!InsideWindowFolder(WindowFolder::Catalogue(), [&](const ProgramFolder& folder) {
            folder.Write("config/before-handle.ini", "[before-handle]\nscreen-file=" + shot + "\n");
        })) {
        EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), QSize(640, 460));
        return;
    }
    DrivenMainWindow window;
    window.SetTimerPeriod(5);
    window.exec();
    EXPECT_TRUE(window.questions.empty());
}

namespace {

// Waits, handling events, until done() holds or the seconds have passed.
bool WaitFor(const std::function<bool()>& done, int seconds) {
    QDeadlineTimer deadline(seconds * 1000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

// A window whose timers tick quickly, with a small clip chosen as its source.
class ConvertingWindow : public DrivenMainWindow {
public:
    ConvertingWindow(const std::string& profile, const fixtures::ClipSpec& clip) {
        SetTimerPeriod(50);
        m_source = m_dir.File("clip.mkv");
        EXPECT_TRUE(fixtures::MakeClip(m_source, clip));
        SelectProfile(*this, profile);
        BrowseSource(m_source);
    }

    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::string m_source;
};

fixtures::ClipSpec SmallClip(double seconds) {
    fixtures::ClipSpec clip;
    clip.width = 160;
    clip.height = 120;
    clip.seconds = seconds;
    clip.frameRate = "10";
    return clip;
}

bool IsProgressText(const std::string& status, int percent) {
    const std::string format = Text(10025);
    return status == QString::asprintf(format.c_str(), percent).toStdString();
}

}  // namespace

TEST(MainWindowTest, ConvertShowsTheProgressAndThenFinished) {
    if (!InsideWindowFolder()) {
        return;
    }
    ConvertingWindow window(WindowFolder::kPacedProfile, SmallClip(2));
    window.Button(kConvert)->click();
    EXPECT_EQ(window.IsConverting(), 1);
    EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(10008));
    for (int id : {kSourcePath, kSourceBrowse, kOutputPath, kOutputBrowse, kProfileBox}) {
        EXPECT_FALSE(window.GetControl(id)->isEnabled()) << id;
    }

    bool sawProgress = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            const int value = window.Progress()->value();
            if (value > 0 && value < 100 && IsProgressText(window.Status(), value)) {
                sawProgress = true;
            }
            return window.IsConverting() == 0;
        },
        60));
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(window.Status(), Text(10026));
    EXPECT_EQ(window.Progress()->value(), 100);
    EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(10007));
    EXPECT_TRUE(window.GetControl(kSourceBrowse)->isEnabled());
    EXPECT_TRUE(window.questions.empty());

    MediaInfo output;
    EXPECT_EQ(MediaProbe::Probe(window.FieldText(kOutputPath), output), 0);
    EXPECT_GT(output.GetDuration(), 1.5);
}

TEST(MainWindowTest, StopEndsTheRunAndShowsReady) {
    if (!InsideWindowFolder()) {
        return;
    }
    ConvertingWindow window(WindowFolder::kPacedProfile, SmallClip(6));
    window.Button(kConvert)->click();
    ASSERT_TRUE(WaitFor([&] { return window.Progress()->value() > 0; }, 30));
    const int position = window.Progress()->value();

    window.Button(kConvert)->click();
    EXPECT_EQ(window.IsConverting(), 0);
    EXPECT_EQ(window.Status(), Text(10014));
    EXPECT_EQ(window.Progress()->value(), position);
    EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(10007));

    // The record is finished only once the encoder has ended and been reaped.
    const auto progress = window.GetController().GetProgress();
    ASSERT_TRUE(WaitFor([&] { return progress->IsFinished(); }, 15));
    EXPECT_EQ(progress->GetOutcome(), ConversionOutcome::Stopped);
    QTest::qWait(200);
    EXPECT_EQ(window.Status(), Text(10014));
}

// The inputs are locked during a run: a drop neither replaces the source being converted nor
// raises an offer over the running window.
TEST(MainWindowTest, DroppingDuringARunLeavesTheFieldsAlone) {
    if (!InsideWindowFolder()) {
        return;
    }
    ConvertingWindow window(WindowFolder::kPacedProfile, SmallClip(6));
    const std::string source = window.FieldText(kSourcePath);
    window.Button(kConvert)->click();
    ASSERT_EQ(window.IsConverting(), 1);
    const std::string output = window.FieldText(kOutputPath);

    Drop(window, {FileUrl(Touch(window.Dir(), "other.mkv"))});
    Drop(window, {FileUrl(Touch(window.Dir(), "notes.txt"))});
    EXPECT_EQ(window.FieldText(kSourcePath), source);
    EXPECT_EQ(window.FieldText(kOutputPath), output);
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(window.IsConverting(), 1);
    window.Button(kConvert)->click();
}

TEST(MainWindowTest, AFailedRunShowsTheFailureAndOffersASearch) {
    if (!InsideWindowFolder()) {
        return;
    }
    RecordingUrlOpener opener;
    ConvertingWindow window(WindowFolder::kBrokenProfile, SmallClip(1));
    window.questionAnswer = MessageDialog::kMiddleButton;
    window.Button(kConvert)->click();
    ASSERT_TRUE(WaitFor([&] { return window.IsConverting() == 0; }, 60));

    EXPECT_EQ(window.GetController().GetProgress()->GetOutcome(), ConversionOutcome::Failed);
    EXPECT_EQ(window.Status(), Text(10027));
    EXPECT_LT(window.Progress()->value(), 100);
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].message, Text(10032));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://convert-fail.test/?q=mkv"});
}

TEST(MainWindowTest, AConversionThatCannotStartOffersASearch) {
    if (!InsideWindowFolder()) {
        return;
    }
    RecordingUrlOpener opener;
    fixtures::ClipSpec silent = SmallClip(1);
    silent.audio = false;
    // A sound profile for a source without sound.
    ConvertingWindow window(WindowFolder::kAudioProfile, silent);
    window.questionAnswer = MessageDialog::kMiddleButton;
    window.Button(kConvert)->click();

    EXPECT_EQ(window.IsConverting(), 0);
    EXPECT_EQ(window.Status(), Text(10027));
    EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(10007));
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].title, Text(10030));
    EXPECT_EQ(window.questions[0].message, Text(10032));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://convert-fail.test/?q=mkv"});
}
