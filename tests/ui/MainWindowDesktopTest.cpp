#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "DrivenMainWindow.h"
#include "HandlingEvents.h"
#include "PrivateBus.h"
#include "RecordingUrlOpener.h"
#include "WindowFolder.h"
#include "lang/TextId.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CLanguagePack.h"
#include "mvutil/CProConfigUtil.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/Shell.h"
#include "support/TempDir.h"
#include "ui/DesktopRunAnnouncer.h"

using namespace ControlId;

namespace {

// The window's desktop links: its announcer talks to stand-in services on a private bus.
class DesktopWindow : public DrivenMainWindow {
public:
    DesktopWindow() : m_lockFile(m_dir.Write("inhibit", "")) {
        SetTimerPeriod(50);
        SetDesktopBuses(m_bus.Connect(QStringLiteral("window-session")),
                        m_bus.Connect(QStringLiteral("window-system")));
    }

    // A short clip chosen through Browse with the quick profile.
    std::string ChooseClip() {
        const std::string clip = m_dir.File("clip.mkv");
        fixtures::ClipSpec spec;
        spec.width = 160;
        spec.height = 120;
        spec.seconds = 1;
        EXPECT_TRUE(fixtures::MakeClip(clip, spec));
        const int index = ProfileBox()->findText(WindowFolder::kQuickProfile);
        ProfileBox()->setCurrentIndex(index);
        emit ProfileBox()->activated(index);
        BrowseSource(clip);
        AwaitReading();
        return clip;
    }

    // The window's own connection to the session bus.
    static QDBusConnection SessionBus() {
        return QDBusConnection(QStringLiteral("window-session"));
    }

    bool RunToTheEnd() {
        Button(kConvert)->click();
        return WaitHandlingEvents([this] { return IsConverting() == 0; });
    }

    TempDir m_dir;
    PrivateBus m_bus;
    std::string m_lockFile;
    StandInNotifications m_notifications{m_bus.Connect(QStringLiteral("notifications"))};
    StandInLogind m_logind{m_bus.Connect(QStringLiteral("logind")), m_lockFile};
};

std::string Text(int id) {
    return CLanguagePack::GetInstance()->GetValueString(id);
}

}  // namespace

// A run that ends while the user works in another window is announced with its output, the
// machine stays awake only while it runs, and the window offers the output's folder.
TEST(MainWindowDesktopTest, ARunEndingInTheBackgroundIsAnnounced) {
    const WindowFolder program;
    DesktopWindow window;
    ASSERT_TRUE(window.m_bus.IsRunning());
    RecordingUrlOpener opener;
    window.ChooseClip();
    EXPECT_FALSE(window.GetControl(kOpenFolder)->isVisible());
    ASSERT_FALSE(window.isActiveWindow());

    window.Button(kConvert)->click();
    ASSERT_TRUE(WaitHandlingEvents([&] { return OpenDescriptorsOf(window.m_lockFile) == 1; }))
        << "the idle inhibitor is held while converting";
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
    EXPECT_EQ(window.Status(), Text(10026));
    EXPECT_TRUE(WaitHandlingEvents([&] { return OpenDescriptorsOf(window.m_lockFile) == 0; }));

    ASSERT_TRUE(WaitHandlingEvents([&] { return !window.m_notifications.calls.empty(); }));
    const QList<QVariant> notification = window.m_notifications.calls[0].arguments();
    const std::string output = window.FieldText(kOutputPath);
    EXPECT_EQ(notification.at(3).toString().toStdString(), "Conversion finished");
    EXPECT_EQ(notification.at(4).toString().toStdString(), output);
    EXPECT_EQ(window.m_logind.calls.size(), 1u);

    window.m_notifications.InvokeAction(7, "open-folder");
    ASSERT_TRUE(WaitHandlingEvents([&] { return !opener.opened.empty(); }));
    EXPECT_EQ(opener.opened.back(), window.m_dir.Str());

    // The window's own offer, where ui.xml places it.
    QWidget* offer = window.GetControl(kOpenFolder);
    EXPECT_TRUE(offer->isVisibleTo(&window));
    EXPECT_EQ(offer->geometry(), QRect(384, 271, 128, 26));
    static_cast<QPushButton*>(offer)->click();
    EXPECT_EQ(opener.opened.back(), window.m_dir.Str());
    // The next run takes the offer back.
    window.Button(kConvert)->click();
    EXPECT_FALSE(offer->isVisibleTo(&window));
    EXPECT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
}

// In front of the user, the end of a run needs no notification.
TEST(MainWindowDesktopTest, ARunEndingInFrontOfTheUserIsNotAnnounced) {
    const WindowFolder program;
    DesktopWindow window;
    ASSERT_TRUE(window.m_bus.IsRunning());
    window.ChooseClip();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(window.RunToTheEnd());
    EXPECT_EQ(window.Status(), Text(10026));
    ASSERT_TRUE(window.m_notifications.RoundTrip(window.SessionBus()));
    EXPECT_TRUE(window.m_notifications.calls.empty());
    EXPECT_EQ(window.m_logind.calls.size(), 1u);
}

// "Open with": one file becomes the source as Browse makes it; of several, those that cannot
// go into the list are named, and one left alone is the source.
TEST(MainWindowDesktopTest, StartFilesOpenOneAndNameThoseLeftOut) {
    const WindowFolder program;
    DesktopWindow window;
    const std::string clip = window.m_dir.Write("holiday.mkv", "");
    window.OpenStartFiles({clip});
    EXPECT_EQ(window.FieldText(kSourcePath), clip);
    const std::string proposed = window.FieldText(kOutputPath);
    EXPECT_EQ(CFileUtil::GetFileDirectory(proposed), window.m_dir.Str());
    EXPECT_EQ(CFileUtil::GetFileTitle(proposed).rfind("holiday", 0), 0u);
    EXPECT_NE(proposed, clip);
    EXPECT_TRUE(window.messageBoxes.empty());

    window.OpenStartFiles(
        {window.m_dir.Write("second.avi", ""), "/elsewhere/third.mov", "/elsewhere/fourth.mp4"});
    EXPECT_EQ(window.FieldText(kSourcePath), window.m_dir.File("second.avi"));
    ASSERT_EQ(window.messageBoxes.size(), 1u);
    EXPECT_EQ(window.messageBoxes[0].text, Text(10320) + "\nthird.mov\nfourth.mp4");

    // A file that is not there is named, and stays in the Source field to be mended there.
    window.OpenStartFiles({window.m_dir.File("gone.mkv")});
    EXPECT_EQ(window.FieldText(kSourcePath), window.m_dir.File("gone.mkv"));
    EXPECT_NE(window.Status().find(window.m_dir.File("gone.mkv")), std::string::npos)
        << window.Status();

    // A file of a type Morvane cannot read is refused as Browse refuses it; nothing was
    // converted, so nothing is said to have failed.
    window.OpenStartFiles({window.m_dir.Write("notes.txt", "")});
    EXPECT_EQ(window.FieldText(kSourcePath), window.m_dir.File("gone.mkv"));
    EXPECT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.Status(), Text(TextId::kSourceNotOpenedText));
}

// The program itself, started with a file as "Open with" starts it (offscreen, in capture
// mode so that it ends by itself): the file becomes the source, which the settings remember.
TEST(MainWindowDesktopTest, TheProgramStartedWithAFileTakesItAsTheSource) {
    ProgramFolder folder;
    WindowFolder::Prepare(folder);
    folder.AddFromBuild("morvane");
    TempDir shots;
    folder.Write("config/before-handle.ini",
                 "[before-handle]\nscreen-file=" + shots.File("window.png") + "\n");
    TempDir videos;
    const std::string clip = videos.Write("Open with.mkv", "");
    const ShellRun run =
        RunShell("timeout 60 " + ShellQuote(folder.Path() + "/morvane") + " " + ShellQuote(clip));
    EXPECT_EQ(run.status, 0) << run.output;
    CProConfigUtil settings;
    settings.SetConfigFile(folder.Path() + "/config/config.ini");
    EXPECT_EQ(settings.GetPropertyValue("convert", "LastSourceDirectory"), videos.Str());
}

// The engine's call at the end of a run brings the end to the window at once: with a poll
// that would not tick for ten minutes, the run still ends, once, and is announced once.
TEST(MainWindowDesktopTest, TheEndOfARunComesWithoutWaitingForThePoll) {
    const WindowFolder program;
    DesktopWindow window;
    ASSERT_TRUE(window.m_bus.IsRunning());
    window.ChooseClip();
    window.SetTimerPeriod(600000);
    ASSERT_TRUE(window.RunToTheEnd());
    EXPECT_EQ(window.Status(), Text(10026));
    EXPECT_EQ(window.Progress()->value(), 100);
    ASSERT_TRUE(WaitHandlingEvents([&] { return !window.m_notifications.calls.empty(); }));
    ASSERT_TRUE(window.m_notifications.RoundTrip(window.SessionBus()));
    EXPECT_EQ(window.m_notifications.calls.size(), 1u);
}
