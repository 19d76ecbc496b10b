#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "mvutil/CChildProcess.h"
#include "mvutil/CStopRequests.h"
#include "mvutil/CTempDirectory.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

struct Finished {
    std::string output;
    std::string error;
};

// Reads both streams to their end and reaps the child.
Finished ReadAll(CChildProcess& child) {
    Finished finished;
    while (child.Read(finished.output, finished.error, 10000) !=
           CChildProcess::Result::EndOfOutput) {
    }
    EXPECT_EQ(child.Wait(10000), CChildProcess::Result::Ok);
    return finished;
}

std::vector<std::string> Shell(const std::string& script) {
    return {"/bin/sh", "-c", script};
}

bool ProcessGone(int pid) {
    return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

}  // namespace

TEST(CChildProcessTest, KeepsTheExitCodeOrTheSignal) {
    struct Row {
        const char* script;
        int exitCode;
        int signal;
    };
    const Row rows[] = {
        {"exit 0", 0, 0},
        {"exit 3", 3, 0},
        {"exit 255", 255, 0},
        {"kill -TERM $$", -1, SIGTERM},
        {"kill -SEGV $$", -1, SIGSEGV},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        CChildProcess child;
        ASSERT_EQ(child.Start(Shell(row.script)), CChildProcess::Result::Ok);
        ReadAll(child);
        EXPECT_TRUE(child.HasExited());
        EXPECT_FALSE(child.IsRunning());
        EXPECT_EQ(child.GetExitCode(), row.exitCode);
        EXPECT_EQ(child.GetTermSignal(), row.signal);
    }
}

TEST(CChildProcessTest, ChildSeesOnlyItsThreeStandardHandles) {
    // A descriptor opened without close-on-exec, as some libraries do, must not reach the child.
    std::FILE* leaky = std::fopen("/proc/self/stat", "r");
    ASSERT_NE(leaky, nullptr);
    for (const int flags :
         {0, int(CChildProcess::kSeparateError), int(CChildProcess::kEndWithStarter)}) {
        SCOPED_TRACE(flags);
        CChildProcess child;
        // The shell lists its own descriptors; ": " keeps it from becoming ls by exec, and no
        // pipeline, whose ends the shell would hold for a moment.
        ASSERT_EQ(child.Start(Shell("ls /proc/$$/fd; :"), flags), CChildProcess::Result::Ok);
        EXPECT_EQ(ReadAll(child).output, "0\n1\n2\n");
    }
    std::fclose(leaky);
}

TEST(CChildProcessTest, MergesOrSeparatesStandardError) {
    CChildProcess merged;
    ASSERT_EQ(merged.Start(Shell("echo out; echo err >&2")), CChildProcess::Result::Ok);
    EXPECT_EQ(ReadAll(merged).output, "out\nerr\n");

    CChildProcess separate;
    ASSERT_EQ(separate.Start(Shell("echo out; echo err >&2"), CChildProcess::kSeparateError),
              CChildProcess::Result::Ok);
    const Finished finished = ReadAll(separate);
    EXPECT_EQ(finished.output, "out\n");
    EXPECT_EQ(finished.error, "err\n");
}

TEST(CChildProcessTest, FloodOnBothStreamsArrivesWhole) {
    // Each stream alone is far larger than a pipe holds: reading only one would dead-lock.
    CChildProcess child;
    ASSERT_EQ(child.Start(Shell("head -c 3000000 /dev/zero >&2 & head -c 5000000 /dev/zero; wait"),
                          CChildProcess::kSeparateError),
              CChildProcess::Result::Ok);
    const Finished finished = ReadAll(child);
    EXPECT_EQ(finished.output.size(), 5000000u);
    EXPECT_EQ(finished.error.size(), 3000000u);
    EXPECT_EQ(child.GetExitCode(), 0);
}

TEST(CChildProcessTest, InputReachesTheChildAndItsEndIsSeen) {
    CChildProcess child;
    ASSERT_EQ(child.Start({"/bin/cat"}), CChildProcess::Result::Ok);
    EXPECT_EQ(child.WriteInput("hello "), CChildProcess::Result::Ok);
    EXPECT_EQ(child.WriteInput("world"), CChildProcess::Result::Ok);
    child.CloseInput();
    EXPECT_EQ(ReadAll(child).output, "hello world");
    EXPECT_EQ(child.GetExitCode(), 0);
    EXPECT_EQ(child.WriteInput("late"), CChildProcess::Result::Failed);
}

TEST(CChildProcessTest, WritingToAChildThatStoppedReadingFailsWithoutKillingUs) {
    CChildProcess child;
    ASSERT_EQ(child.Start(Shell("exec 0<&-; exit 0")), CChildProcess::Result::Ok);
    ReadAll(child);
    // The reader is gone: SIGPIPE would end this test program if it got through.
    EXPECT_EQ(child.WriteInput(std::string(100000, 'x')), CChildProcess::Result::Failed);
}

TEST(CChildProcessTest, ReadAndWaitKeepTheirTimeouts) {
    CChildProcess child;
    ASSERT_EQ(child.Start({"/bin/sleep", "30"}), CChildProcess::Result::Ok);
    std::string output;
    std::string error;
    // The child runs for 30 s: only a kept timeout gives these results.
    EXPECT_EQ(child.Read(output, error, 100), CChildProcess::Result::Timeout);
    EXPECT_EQ(child.Wait(100), CChildProcess::Result::StillRunning);
    EXPECT_TRUE(child.IsRunning());
    EXPECT_EQ(child.SendSignal(SIGKILL), CChildProcess::Result::Ok);
    EXPECT_EQ(child.Wait(5000), CChildProcess::Result::Ok);
    EXPECT_EQ(child.GetTermSignal(), SIGKILL);
}

TEST(CChildProcessTest, DestroyingARunningChildEndsAndReapsIt) {
    int pid = -1;
    {
        CChildProcess child;
        // A child that ignores SIGTERM still ends: SIGKILL follows after the grace time.
        ASSERT_EQ(child.Start(Shell("trap '' TERM; echo ready; while :; do sleep 1; done")),
                  CChildProcess::Result::Ok);
        pid = child.GetPid();
        std::string output;
        std::string error;
        while (output.find("ready") == std::string::npos) {
            ASSERT_EQ(child.Read(output, error, 10000), CChildProcess::Result::Ok);
        }
    }
    EXPECT_TRUE(ProcessGone(pid)) << "left running or a zombie";
}

// A scheduled end sends SIGTERM first and SIGKILL only after its grace: the child outlives
// SIGTERM to say it got it, and the kill grace is long enough that only the test's own SIGKILL,
// sent once it has heard, ends the child.
TEST(CChildProcessTest, AScheduledEndSendsSigtermBeforeSigkill) {
    CChildProcess child;
    ASSERT_EQ(child.Start(Shell("trap 'echo term' TERM; echo ready\n"
                                "while :; do sleep 5 >/dev/null 2>&1 & wait $!; kill $!; done")),
              CChildProcess::Result::Ok);
    std::string output;
    bool scheduled = false;
    bool killed = false;
    child.ReadToEnd([&output](const std::string& out, const std::string&) { output += out; }, 5,
                    [&] {
                        if (!scheduled && output.find("ready") != std::string::npos) {
                            scheduled = true;
                            child.ScheduleTermination(0, 3600 * 1000);
                        }
                        if (!killed && output.find("term") != std::string::npos) {
                            killed = true;
                            child.SendSignal(SIGKILL);
                        }
                    });
    EXPECT_EQ(output, "ready\nterm\n");
    EXPECT_EQ(child.GetTermSignal(), SIGKILL);
}

TEST(CChildProcessTest, ChildStartedToEndWithItsStarterEndsWhenTheStarterThreadEnds) {
    CChildProcess child;
    std::thread starter([&] {
        ASSERT_EQ(child.Start({"/bin/sleep", "30"}, CChildProcess::kEndWithStarter),
                  CChildProcess::Result::Ok);
    });
    starter.join();
    // Without the end the child would sleep its 30 s and exit: no limit is needed to tell.
    EXPECT_EQ(child.Wait(-1), CChildProcess::Result::Ok);
    EXPECT_EQ(child.GetTermSignal(), SIGKILL);
}

TEST(CChildProcessTest, StartFailures) {
    CChildProcess missing;
    EXPECT_EQ(missing.Start({"/no/such/program"}), CChildProcess::Result::CannotStart);
    EXPECT_EQ(missing.Start({"/no/such/program"}, CChildProcess::kEndWithStarter),
              CChildProcess::Result::CannotStart);
    EXPECT_EQ(missing.Start({}), CChildProcess::Result::CannotStart);
    std::string output;
    std::string error;
    EXPECT_EQ(missing.Read(output, error, 0), CChildProcess::Result::NotStarted);
    EXPECT_EQ(missing.Wait(0), CChildProcess::Result::NotStarted);

    CChildProcess twice;
    ASSERT_EQ(twice.Start({"/bin/true"}), CChildProcess::Result::Ok);
    EXPECT_EQ(twice.Start({"/bin/true"}), CChildProcess::Result::AlreadyStarted);
}

TEST(CChildProcessTest, FindProgramLooksOnPathOnlyForPlainNames) {
    CTempDirectory dir("morvane-find-");
    ASSERT_FALSE(dir.GetPath().empty());
    const std::string tool = dir.GetPath() + "/mvtool";
    std::FILE* file = std::fopen(tool.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const std::string notRunnable = dir.GetPath() + "/plain";
    std::fclose(std::fopen(notRunnable.c_str(), "w"));

    const ScopedEnv path("PATH", "/no/such/folder::" + dir.GetPath() + ":" + std::getenv("PATH"));
    EXPECT_EQ(CChildProcess::FindProgram("mvtool"), tool);
    EXPECT_EQ(CChildProcess::FindProgram("plain"), "") << "not executable";
    EXPECT_EQ(CChildProcess::FindProgram("no-such-program-here"), "");
    EXPECT_EQ(CChildProcess::FindProgram(tool), tool);
    EXPECT_EQ(CChildProcess::FindProgram(dir.GetPath()), "") << "a folder";
    EXPECT_EQ(CChildProcess::FindProgram(""), "");
}

TEST(CTempDirectoryTest, PrivateFolderRemovedWithItsContents) {
    std::string path;
    {
        CTempDirectory dir("morvane-temp-");
        path = dir.GetPath();
        ASSERT_TRUE(std::filesystem::is_directory(path));
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        std::filesystem::create_directories(path + "/a/b");
        std::fclose(std::fopen((path + "/a/b/c").c_str(), "w"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A folder whose owner is gone (its lock free, or never taken, as an older writer left it) is
// removed by the next folder of its prefix; a living owner's stays, and so do folders of
// other names.
TEST(CTempDirectoryTest, FoldersOfOwnersThatAreGoneAreSwept) {
    TempDir base;
    const ScopedEnv tmp("TMPDIR", base.Str());
    const std::string prefix = "morvane-pass-";
    CTempDirectory live(prefix);
    ASSERT_FALSE(live.GetPath().empty());
    std::filesystem::create_directory(base.File(prefix + "abcdef"));
    base.Write(prefix + "abcdef/pass-0.log", "statistics");
    std::filesystem::create_directory(base.File(prefix + "other-name"));
    // A killed owner: its process ends without removing anything.
    const pid_t owner = fork();
    if (owner == 0) {
        const CTempDirectory left(prefix);
        _exit(left.GetPath().empty() ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(owner, &status, 0), owner);
    std::string killed;
    for (const auto& entry : std::filesystem::directory_iterator(base.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && entry.path() != live.GetPath() &&
            name != prefix + "abcdef") {
            killed = entry.path().string();
        }
    }
    ASSERT_TRUE(std::filesystem::exists(killed));

    CTempDirectory next(prefix);
    EXPECT_FALSE(std::filesystem::exists(base.File(prefix + "abcdef")));
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::is_directory(live.GetPath()));
    EXPECT_TRUE(std::filesystem::is_directory(base.File(prefix + "other-name")));
    EXPECT_TRUE(std::filesystem::is_directory(next.GetPath()));
}

TEST(CChildProcessTest, APassedDescriptorIsTheChildsOnlyOtherOne) {
    TempDir dir;
    const int file = open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    CChildProcess child;
    ASSERT_EQ(child.Start(
                  Shell("echo through >&" + std::to_string(CChildProcess::kPassedDescriptorNumber) +
                        "; ls /proc/self/fd"),
                  0, {}, file),
              CChildProcess::Result::Ok);
    close(file);
    const std::string listed = ReadAll(child).output;
    EXPECT_EQ(ReadFile(dir.File("out")), "through\n");
    // 0 to 3, and the one ls opened to list them.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 5) << listed;
}

// A program started with SIGCHLD ignored (some starters hand that on) would see its children
// vanish unreaped, every exit status lost. Run in a child process of its own, as the
// dispositions change for the whole process.
TEST(CStopRequestsTest, ChildrenKeepTheirExitStatusThoughTheStarterIgnoredSigchld) {
    EXPECT_EXIT(
        {
            std::signal(SIGCHLD, SIG_IGN);
            CStopRequests requests;
            CChildProcess child;
            if (child.Start(Shell("exit 3")) != CChildProcess::Result::Ok) {
                std::_Exit(100);
            }
            ReadAll(child);
            std::_Exit(child.GetExitCode() == 3 ? 0 : 101);
        },
        testing::ExitedWithCode(0), "");
}
