#include <gtest/gtest.h>

#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "HandlingEvents.h"
#include "PrivateBus.h"
#include "RecordingUrlOpener.h"
#include "mvutil/CLanguagePack.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"
#include "ui/DesktopNotifier.h"
#include "ui/DesktopRunAnnouncer.h"
#include "ui/SleepInhibitor.h"

// The notification names the output and offers its folder; the action opens that folder,
// and only for the notification that was shown.
TEST(DesktopNotifierTest, SendsTheNotificationAndOpensTheFolderOnItsAction) {
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    StandInNotifications service(bus.Connect(QStringLiteral("service")));
    RecordingUrlOpener opener;
    DesktopNotifier notifier(bus.Connect(QStringLiteral("window")));
    QSignalSpy shown(&notifier, &DesktopNotifier::Shown);

    // The body is sent with its <, > and & written as entities, as the argument check below shows.
    notifier.Notify("Conversion finished", "/home/me/Videos/a <b> & c.mp4", "Open folder", true);
    ASSERT_TRUE(shown.wait(5000));
    // Shown carries the id of the notification just sent; the actions below use 7 for this one and
    // 99 for another program's.
    EXPECT_EQ(shown.at(0).at(0).toUInt(), 7u);
    ASSERT_EQ(service.calls.size(), 1u);
    const QList<QVariant> arguments = service.calls[0].arguments();
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(service.calls[0].member(), "Notify");
    EXPECT_EQ(arguments[0].toString(), "Morvane");
    EXPECT_EQ(arguments[2].toString(), "org.morvane.Morvane");
    EXPECT_EQ(arguments[3].toString(), "Conversion finished");
    EXPECT_EQ(arguments[4].toString(), "/home/me/Videos/a &lt;b&gt; &amp; c.mp4");
    EXPECT_EQ(arguments[5].toStringList(), (QStringList{"open-folder", "Open folder"}));

    // Of the three, only the open-folder action on id 7 should open anything, and it opens the
    // folder holding the output.
    service.InvokeAction(99, "open-folder");  // another program's notification
    service.InvokeAction(7, "default");
    service.InvokeAction(7, "open-folder");
    // A call from the service's connection to the window's, answered on the window's thread
    // once the three signals sent before it have reached the notifier.
    const StandInService window(QDBusConnection(QStringLiteral("window")),
                                QStringLiteral("org.morvane.Test.Window"), QStringLiteral("/"),
                                [](const QDBusMessage& call) { return call.createReply(); });
    ASSERT_TRUE(window.RoundTrip(QDBusConnection(QStringLiteral("service"))));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"/home/me/Videos"});
}

// Without a notification service on the bus, nothing is shown and nothing waits.
TEST(DesktopNotifierTest, NothingWhenNoServiceAnswers) {
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    RecordingUrlOpener opener;
    DesktopNotifier notifier(bus.Connect(QStringLiteral("window")));
    QSignalSpy notShown(&notifier, &DesktopNotifier::NotShown);
    QSignalSpy shown(&notifier, &DesktopNotifier::Shown);
    // With no service answering, NotShown arrives later through the event loop.
    notifier.Notify("Conversion failed", "/tmp/out.mp4", "Open folder", false);
    EXPECT_TRUE(notShown.wait(5000));
    EXPECT_EQ(shown.count(), 0);

    // On a connection that does not exist, NotShown has already been emitted when Notify returns,
    // since the count is checked without waiting.
    DesktopNotifier disconnected(QDBusConnection(QStringLiteral("no such connection")));
    QSignalSpy alsoNotShown(&disconnected, &DesktopNotifier::NotShown);
    disconnected.Notify("Conversion failed", "/tmp/out.mp4", "Open folder", false);
    EXPECT_EQ(alsoNotShown.count(), 1);
}

// The inhibitor is logind's "idle" block lock, held as its descriptor while converting and
// closed when given back; an answer arriving after the release is not kept.
TEST(SleepInhibitorTest, HoldsLogindsLockUntilReleased) {
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    TempDir folder;
    const std::string lockFile = folder.Write("inhibit", "");
    StandInService logind(
        bus.Connect(QStringLiteral("logind")), QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), [&](const QDBusMessage& call) {
            QFile file(QString::fromStdString(lockFile));
            file.open(QIODevice::ReadOnly);
            return call.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(file.handle())));
        });
    SleepInhibitor inhibitor(bus.Connect(QStringLiteral("window")));
    QSignalSpy answered(&inhibitor, &SleepInhibitor::Answered);

    inhibitor.Acquire("Converting clip.mp4");
    // A second Acquire while the first is pending must not call logind again.
    inhibitor.Acquire("Converting clip.mp4");
    ASSERT_TRUE(answered.wait(5000));
    EXPECT_TRUE(inhibitor.IsHeld());
    ASSERT_EQ(logind.calls.size(), 1u) << "asking twice keeps the one lock";
    EXPECT_EQ(logind.calls[0].member(), "Inhibit");
    EXPECT_EQ(logind.calls[0].arguments(),
              (QList<QVariant>{"idle", "Morvane", "Converting clip.mp4", "block"}));
    EXPECT_TRUE(WaitHandlingEvents([&] { return OpenDescriptorsOf(lockFile) == 1; }));

    // Release clears IsHeld at once; the closing of the descriptor is waited for.
    inhibitor.Release();
    EXPECT_FALSE(inhibitor.IsHeld());
    EXPECT_TRUE(WaitHandlingEvents([&] { return OpenDescriptorsOf(lockFile) == 0; }));

    // Given back before logind answered.
    inhibitor.Acquire("Converting clip.mp4");
    // Released while the request is still pending: the late answer must leave nothing held and no
    // descriptor open.
    inhibitor.Release();
    ASSERT_TRUE(answered.wait(5000));
    EXPECT_FALSE(inhibitor.IsHeld());
    EXPECT_TRUE(WaitHandlingEvents([&] { return OpenDescriptorsOf(lockFile) == 0; }));
}

// A run keeps the machine awake until it ends; its end is announced only when the window is
// not the active one and the user did not stop it.
TEST(DesktopRunAnnouncerTest, AnnouncesTheEndOfARunOnlyToAnAbsentUser) {
    // The language library gives the announcer its texts, such as the reason and the Open folder
    // action.
    ProgramFolder program;
    program.AddFromBuild("en/MVLanguage.so");
    program.MakeCurrent();
    PrivateBus bus;
    ASSERT_TRUE(bus.IsRunning());
    TempDir folder;
    const std::string lockFile = folder.Write("inhibit", "");
    StandInNotifications notifications(bus.Connect(QStringLiteral("notifications")));
    StandInLogind logind(bus.Connect(QStringLiteral("logind")), lockFile);
    DesktopRunAnnouncer announcer(bus.Connect(QStringLiteral("session")),
                                  bus.Connect(QStringLiteral("system")));
    QSignalSpy answered(&announcer.Inhibitor(), &SleepInhibitor::Answered);
    QSignalSpy shown(&announcer.Notifier(), &DesktopNotifier::Shown);

    const struct {
        ConversionOutcome outcome;
        bool active;
        const char* summary;  // nullptr: nothing announced
    } cases[] = {
        {ConversionOutcome::Succeeded, false, "Conversion finished"},
        {ConversionOutcome::Failed, false, "Conversion failed"},
        {ConversionOutcome::Succeeded, true, nullptr},
        {ConversionOutcome::Stopped, false, nullptr},
    };
    // Counts the notifications expected so far, since the service keeps every call of the test.
    std::size_t sent = 0;
    for (const auto& c : cases) {
        announcer.RunStarted("/videos/out/clip.mp4");
        ASSERT_TRUE(answered.wait(5000));
        EXPECT_TRUE(announcer.Inhibitor().IsHeld());
        // The reason names the output by its file name only.
        EXPECT_EQ(logind.calls.back().arguments().at(2).toString(), "Converting clip.mp4");

        announcer.RunEnded(c.outcome, "/videos/out/clip.mp4", c.active);
        // Ending a run gives the lock back, whatever the outcome or the window's state.
        EXPECT_FALSE(announcer.Inhibitor().IsHeld());
        if (c.summary != nullptr) {
            ASSERT_TRUE(shown.wait(5000));
            ++sent;
            ASSERT_EQ(notifications.calls.size(), sent);
            const QList<QVariant> arguments = notifications.calls.back().arguments();
            EXPECT_EQ(arguments.at(3).toString(), c.summary);
            EXPECT_EQ(arguments.at(4).toString(), "/videos/out/clip.mp4");
            EXPECT_EQ(arguments.at(5).toStringList(), (QStringList{"open-folder", "Open folder"}));
        } else {
            // A round trip on the session connection lets any notification sent before it arrive,
            // so an unchanged count means none was sent.
            ASSERT_TRUE(notifications.RoundTrip(QDBusConnection(QStringLiteral("session"))));
            EXPECT_EQ(notifications.calls.size(), sent) << static_cast<int>(c.outcome);
        }
    }
    // Releases the process-wide language pack before the program folder it came from is removed.
    CLanguagePack::Release();
}
