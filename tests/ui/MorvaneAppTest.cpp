/*
 * Runs the built program and its argument parsing: two capture-mode starts side by side must both
 * exit by themselves and leave a screenshot, GetStartFiles must turn command lines into file
 * paths, and --help and --version must work with every display variable removed.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "WindowFolder.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/Shell.h"
#include "support/TempDir.h"
#include "ui/MorvaneApp.h"

// The program in capture mode: two starts give two windows, each ends its process by itself
// after its eleventh tick (shortened here), whatever arguments it was given.
TEST(MorvaneAppTest, TwoStartsInCaptureModeEachCloseByThemselves) {
    ProgramFolder folder;
    WindowFolder::Prepare(folder);
    folder.AddFromBuild("morvane");
    TempDir shots;
    const std::string shot = shots.File("window.png");
    // The before-handle config makes the program write its window to the shot file and shortens
    // each tick to 5 ms.
    folder.Write("config/before-handle.ini",
                 "[before-handle]\nscreen-file=" + shot + "\ntick-ms=5\n");

    // The first start runs in the background and the second in the foreground with an unknown
    // option and a file. The exit status ORs both statuses, so a failure or a 60-second timeout in
    // either one fails the test.
    const std::string script = folder.Write("two-starts.sh", R"(program="$(dirname "$0")/morvane"
timeout 60 "$program" & first=$!
timeout 60 "$program" --no-such-option source.avi; second=$?
wait $first
exit $(( $? | second ))
)");
    const ShellRun run = RunShell("sh " + ShellQuote(script));

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), QSize(640, 499));
}

// "Open with" passes files as paths or file:// URLs; options are no files until "--".
TEST(MorvaneAppTest, StartFilesAreTheArgumentsThatNameFiles) {
    TempDir folder;
    const std::string working = std::filesystem::current_path().string();
    const struct {
        QStringList arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {{"morvane"}, {}},
        {{"morvane", "/videos/a.mp4"}, {"/videos/a.mp4"}},
        {{"morvane", "a.mp4"}, {working + "/a.mp4"}},
        {{"morvane", "file:///videos/two%20words.mkv"}, {"/videos/two words.mkv"}},
        {{"morvane", "--no-such-option", "/videos/a.mp4", "-x", "/videos/b.mp4"},
         {"/videos/a.mp4", "/videos/b.mp4"}},
        {{"morvane", "--", "-dash.mp4", "--"}, {working + "/-dash.mp4", working + "/--"}},
        {{"morvane", "", "/videos/a.mp4"}, {"/videos/a.mp4"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MorvaneApp::GetStartFiles(c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
    }
}

// Help and version are answered in a terminal without a display, and start no window.
TEST(MorvaneAppTest, HelpAndVersionNeedNoDisplay) {
    const std::string program = ShellQuote(fixtures::BinDir() + "/morvane");
    // env -u clears every variable Qt could use to find a display, so any window attempt would
    // fail.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    const ShellRunApart help = RunShellApart(noDisplay + program + " --help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("Usage: morvane [FILE...]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    // With -h first, the help text is printed and --version is not answered.
    const ShellRunApart version = RunShellApart(noDisplay + program + " -h --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("Usage"), std::string::npos) << "the first option answers";
    const ShellRunApart plain = RunShellApart(noDisplay + program + " --version");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "morvane " MORVANE_PROJECT_VERSION "\n");
}
