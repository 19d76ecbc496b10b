#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>

#include "DrivenMainWindow.h"
#include "HandlingEvents.h"
#include "ReadOnlyFolder.h"
#include "RecordingUrlOpener.h"
#include "WindowFolder.h"
#include "lang/TextId.h"
#include "mvutil/CLanguagePack.h"
#include "mvutil/CStringUtil.h"
#include "support/Fixtures.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "ui/StatusLabel.h"

using namespace ControlId;
using namespace TextId;

namespace {

std::string Text(int id) {
    return CLanguagePack::GetInstance()->GetValueString(id);
}

std::string Format(int id, const std::string& argument) {
    return CStringUtil::FillPlaceholders(Text(id), {argument});
}

StatusLabel* StatusLine(const DrivenMainWindow& window) {
    return static_cast<StatusLabel*>(window.GetControl(kStatus));
}

// A clip of half a second.
std::string MakeClip(const TempDir& dir, const std::string& name) {
    fixtures::ClipSpec spec;
    spec.seconds = 0.5;
    const std::string clip = dir.File(name);
    EXPECT_TRUE(fixtures::MakeClip(clip, spec));
    return clip;
}

// The quick profile and the clip chosen, its reading in: Convert starts at once.
void Choose(DrivenMainWindow& window, const std::string& clip) {
    window.SelectProfile(WindowFolder::kQuickProfile);
    window.BrowseSource(clip);
    window.AwaitReading();
}

// Types a path into the source field and confirms it with Enter, as a user does.
void TypeSource(DrivenMainWindow& window, const std::string& path) {
    QLineEdit* field = window.Field(kSourcePath);
    field->clear();
    QTest::keyClicks(field, QString::fromStdString(path));
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

// A name that is there but is no file is said to be what it is, however it was given; a name
// that is not there at all stays in the field with its message, so a typo can be mended.
TEST(WindowMessagesTest, ANameThatIsNoFileIsNamedAsWhatItIs) {
    const WindowFolder program;
    const TempDir dir;
    const std::string fifo = dir.File("live.mp4");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("Holiday.mp4");
    std::filesystem::create_directory(folder);
    const std::string missing = dir.File("holidya.mp4");

    struct Case {
        const char* what;
        std::function<void(DrivenMainWindow&)> give;
        std::string field;
        std::string status;
    };
    const Case cases[] = {
        {"a pipe chosen with Browse",
         [&](DrivenMainWindow& window) {
             window.BrowseSource(fifo);
             window.AwaitReading();
         },
         fifo, Format(kSourceIsPipeFormat, fifo)},
        {"a pipe typed", [&](DrivenMainWindow& window) { TypeSource(window, fifo); }, fifo,
         Format(kSourceIsPipeFormat, fifo)},
        {"a device typed", [&](DrivenMainWindow& window) { TypeSource(window, "/dev/null"); },
         "/dev/null", Format(kSourceIsDeviceFormat, "/dev/null")},
        {"a folder typed", [&](DrivenMainWindow& window) { TypeSource(window, folder); }, folder,
         Format(kSourceIsFolderFormat, folder)},
        {"a folder on the command line",
         [&](DrivenMainWindow& window) { window.OpenStartFiles({folder}); }, folder,
         Format(kSourceIsFolderFormat, folder)},
        {"a missing file on the command line",
         [&](DrivenMainWindow& window) { window.OpenStartFiles({missing}); }, missing,
         Format(kNoSuchFileFormat, missing)},
    };
    for (const Case& test : cases) {
        DrivenMainWindow window;
        test.give(window);
        EXPECT_EQ(window.FieldText(kSourcePath), test.field) << test.what;
        EXPECT_EQ(window.Status(), test.status) << test.what;
        EXPECT_TRUE(window.messageBoxes.empty()) << test.what;
    }
}

// After the dialog that told why a start or a run failed, the status keeps its own text and the
// reason stays on the detail line below it.
TEST(WindowMessagesTest, TheReasonStaysInViewAfterTheFailureDialog) {
    const WindowFolder program;
    const TempDir dir;

    // A source that was chosen and is gone when Convert is pressed.
    {
        const std::string clip = MakeClip(dir, "gone.mp4");
        DrivenMainWindow window;
        Choose(window, clip);
        std::filesystem::remove(clip);
        window.Button(kConvert)->click();
        EXPECT_EQ(window.messageBoxes.size(), 1u);
        EXPECT_EQ(window.Status(), Text(kFailedText));
        EXPECT_EQ(StatusLine(window)->Detail().toStdString(), Format(kSourceGoneFormat, clip));
    }

    // A full disk: the encoder fails with the system's words.
    {
        const std::string clip = MakeClip(dir, "full.mp4");
        const std::string ffmpeg = dir.Write("ffmpeg-full",
                                             "#!/bin/sh\n"
                                             "echo '[error] Error writing trailer of file:out.mp4: "
                                             "No space left on device' >&2\n"
                                             "exit 1\n");
        std::filesystem::permissions(ffmpeg, std::filesystem::perms::owner_all);
        const ScopedEnv full("MORVANE_FFMPEG", ffmpeg);
        DrivenMainWindow window;
        window.SetTimerPeriod(20);
        Choose(window, clip);
        window.Button(kConvert)->click();
        ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
        ASSERT_EQ(window.questions.size(), 1u) << "the failure's offer";
        EXPECT_EQ(window.Status(), Text(kFailedText));
        const std::string detail = StatusLine(window)->Detail().toStdString();
        EXPECT_NE(detail.find("No space left on device"), std::string::npos) << detail;
        EXPECT_EQ(window.questions[0].message.rfind(detail, 0), 0u)
            << "the detail is the offer's reason";
        // A screen reader hears the reason too.
        EXPECT_NE(StatusLine(window)->WholeText().toStdString().find(detail), std::string::npos);
    }

    // A folder that takes no file, named by the user.
    {
        const std::string clip = MakeClip(dir, "clip.mp4");
        const TempDir locked;
        const ReadOnlyFolder readOnly(locked.Str());
        if (!readOnly.IsReadOnly()) {
            GTEST_SKIP() << "no way to make a folder read-only here";
        }
        DrivenMainWindow window;
        Choose(window, clip);
        window.Field(kOutputPath)->setText(QString::fromStdString(locked.File("out.mp4")));
        window.Button(kConvert)->click();
        const std::string detail = StatusLine(window)->Detail().toStdString();
        EXPECT_EQ(window.Status(), Text(kFailedText));
        EXPECT_EQ(detail.rfind(Format(kOutputFolderFormat, locked.Str()).substr(0, 20), 0), 0u)
            << detail;
        EXPECT_NE(detail.find(locked.Str()), std::string::npos) << detail;
        ASSERT_EQ(window.questions.size(), 1u);
        EXPECT_EQ(window.questions[0].message.rfind(detail, 0), 0u);
    }
}

TEST(WindowMessagesTest, AFolderNoProgramOpensIsSaidWithItsPath) {
    const WindowFolder program;
    const TempDir dir;
    const std::string clip = MakeClip(dir, "clip.mp4");
    RecordingUrlOpener opener;
    opener.opens = false;
    DrivenMainWindow window;
    window.SetTimerPeriod(20);
    Choose(window, clip);
    window.Button(kConvert)->click();
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
    ASSERT_EQ(window.Status(), Text(kFinishedText));
    window.Button(kOpenFolder)->click();
    ASSERT_EQ(opener.opened, std::vector<std::string>{dir.Str()});
    EXPECT_EQ(window.Status(), Format(kFolderNotOpenedFormat, dir.Str()));
}
