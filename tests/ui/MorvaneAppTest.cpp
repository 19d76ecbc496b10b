#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdlib>

#include "WindowFolder.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"

// The program in capture mode: two starts give two windows, each ends its process by itself
// about eleven seconds after start, whatever arguments it was given.
TEST(MorvaneAppTest, TwoStartsInCaptureModeEachCloseByThemselves) {
    ProgramFolder folder;
    WindowFolder::Prepare(folder);
    folder.AddFromBuild("morvane");
    TempDir shots;
    const std::string shot = shots.File("window.png");
    folder.Write("config/before-handle.ini", "[before-handle]\nscreen-file=" + shot + "\n");

    const std::string script = folder.Write("two-starts.sh", R"(program="$(dirname "$0")/morvane"
timeout 60 "$program" & first=$!
timeout 60 "$program" --no-such-option source.avi; second=$?
wait $first
exit $(( $? | second ))
)");
    const std::string command = "sh '" + script + "'";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GE(elapsed, std::chrono::seconds(10));
    EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), QSize(640, 460));
}
