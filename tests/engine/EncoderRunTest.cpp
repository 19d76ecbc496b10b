#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/EncoderProcess.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CSimpleLogger.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Runs stand-in encoders: shell scripts that produce what a real encoder cannot on demand.
class EncoderRunTest : public testing::Test {
protected:
    EncoderRunTest() {
        CSimpleLogger::Release();
        CSimpleLogger::SetLogDirectory(m_dir.File("log"));
        m_progress->SetDuration(9.0);
        m_progress->SetOutputPath(m_dir.File("out.avi"));
    }
    ~EncoderRunTest() override {
        CSimpleLogger::Release();
        CSimpleLogger::SetLogDirectory("");
    }

    // The command line that runs the script body as an encoder with the arguments, by default
    // "-y" and the output path, as the command builder ends its lines.
    std::string Script(const std::string& body, std::string arguments = "") const {
        const std::string path = m_dir.Write("encoder.sh", "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        if (arguments.empty()) {
            arguments = "-y " + CCommandLineUtil::QuoteArgument(m_progress->GetOutputPath());
        }
        return CCommandLineUtil::QuoteArgument(path) + " " + arguments;
    }
    // Runs the command on the calling thread, as the worker would.
    int Run(const std::string& commandLine) {
        m_runner.PrepareRun(commandLine, m_progress);
        return m_runner.RunEncoder();
    }

    TempDir m_dir;
    std::shared_ptr<ConversionProgress> m_progress = std::make_shared<ConversionProgress>();
    EncoderProcess m_runner;
};

struct EndCase {
    const char* name;
    const char* body;
    ConversionOutcome outcome;
    int exitStatus;
    int percent;
    const char* lastErrorLine;
};

}  // namespace

TEST_F(EncoderRunTest, TheOutcomeFollowsTheExitStatusAndTheOutput) {
    const EndCase cases[] = {
        {"complete", "printf 'frame=1 time=4.0 bitrate=1\\r'; echo data > \"$2\"; exit 0",
         ConversionOutcome::Succeeded, 0, 100, ""},
        {"encoder failed",
         "printf 'frame=1 time=5.0 bitrate=1\\rUnknown encoder xyz\\r\\n'; exit 1",
         ConversionOutcome::Failed, 1, 50, "unknown encoder xyz"},
        {"exit 0 without output", "printf 'Done\\r'; exit 0", ConversionOutcome::Failed, 0, 0,
         "done"},
        {"crash", "printf 'frame=1 time=2.0 bitrate=1\\r'; kill -SEGV $$",
         ConversionOutcome::Failed, -1, 20, "the encoder was ended by signal 11"},
        {"stopped status", "echo partial > \"$2\"; printf 'Stopped\\r'; exit 4",
         ConversionOutcome::Stopped, 4, 0, "stopped"},
        {"last line without its line end", "printf 'Fatal: no space left'; exit 1",
         ConversionOutcome::Failed, 1, 0, "fatal: no space left"},
    };
    for (const EndCase& c : cases) {
        fs::remove(m_progress->GetOutputPath());
        m_progress = std::make_shared<ConversionProgress>();
        m_progress->SetDuration(9.0);
        m_progress->SetOutputPath(m_dir.File("out.avi"));
        EXPECT_EQ(Run(Script(c.body)), 0) << c.name;
        EXPECT_TRUE(m_progress->IsFinished()) << c.name;
        EXPECT_EQ(m_progress->GetOutcome(), c.outcome) << c.name;
        EXPECT_EQ(m_progress->GetExitStatus(), c.exitStatus) << c.name;
        EXPECT_EQ(m_progress->GetPercent(), c.percent) << c.name;
        EXPECT_EQ(m_progress->GetLastErrorLine(), c.lastErrorLine) << c.name;
    }
}

TEST_F(EncoderRunTest, AStopRequestMakesAFailedEndAStop) {
    m_runner.PrepareRun(Script("exit 1"), m_progress);
    m_runner.RequestStop();
    m_runner.RunEncoder();
    EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Stopped);
    EXPECT_EQ(m_progress->GetExitStatus(), 1);
}

TEST_F(EncoderRunTest, AMissingEncoderFailsTheRun) {
    EXPECT_EQ(Run("\"" + m_dir.File("no-such-encoder") + "\" -y out.avi"), -3);
    EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Failed);
    EXPECT_EQ(m_progress->GetLastErrorLine(), "Error On CreateProcess.");
    EXPECT_EQ(Run(""), -3) << "an empty command line";
    EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Failed);
}

TEST_F(EncoderRunTest, LinesSplitAcrossReadsAreJoined) {
    Run(
        Script("printf 'frame=1 time=1'; sleep 0.3; printf '.5 bitrate=1\\rEnd of '; sleep 0.3; "
               "printf 'stream\\r'; exit 1"));
    EXPECT_DOUBLE_EQ(m_progress->GetTime(), 1.5);
    EXPECT_EQ(m_progress->GetLastErrorLine(), "end of stream");
}

TEST_F(EncoderRunTest, ACommandLineOfAnyLengthRuns) {
    const std::string longArgument(100000, 'p');
    Run(Script("printf 'length %s\\r' \"${#1}\"; exit 1", longArgument));
    EXPECT_EQ(m_progress->GetLastErrorLine(), "length 100000");
}

TEST_F(EncoderRunTest, AFloodOfOutputIsReadToTheEnd) {
    // 200,000 progress lines, then 8 MiB without a line end, then the last progress line.
    Run(
        Script("yes 'frame=1 time=3.25 bitrate=1' | head -n 200000 | tr '\\n' '\\r'; "
               "head -c 8388608 /dev/zero | tr '\\0' 'x'; "
               "printf '\\rframe=9 time=7.5 bitrate=1\\r'; exit 1"));
    EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Failed);
    EXPECT_DOUBLE_EQ(m_progress->GetTime(), 7.5);
    EXPECT_EQ(m_progress->GetLastErrorLine(), std::string(64 * 1024, 'x'));
}

TEST_F(EncoderRunTest, TheEncoderInheritsOnlyItsStandardHandles) {
    // A descriptor opened without close-on-exec, as some libraries do.
    std::FILE* leaky = std::fopen(m_dir.Write("held.txt", "x").c_str(), "r");
    ASSERT_NE(leaky, nullptr);
    // ls lists its own descriptors: the three standard ones and the folder it reads.
    Run("/bin/ls /proc/self/fd");
    std::fclose(leaky);
    EXPECT_EQ(m_progress->GetLastErrorLine(), "0123");
}

TEST_F(EncoderRunTest, WaitingTerminatesAnEncoderThatDoesNotStop) {
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"ends on SIGTERM", "exec sleep 30"},
        {"ignores SIGTERM", "trap '' TERM; exec sleep 30"},
    };
    for (const Case& c : cases) {
        m_progress = std::make_shared<ConversionProgress>();
        m_runner.PrepareRun(Script(c.body), m_progress);
        ASSERT_EQ(m_runner.StartWorker(), 0);
        EXPECT_TRUE(m_runner.IsWorkerRunning()) << c.name;
        const Clock::time_point start = Clock::now();
        m_runner.WaitForWorker(200);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << c.name;
        EXPECT_FALSE(m_runner.IsWorkerRunning()) << c.name;
        EXPECT_TRUE(m_progress->IsFinished()) << c.name;
        EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Stopped) << c.name;
    }
}

TEST_F(EncoderRunTest, DestroyingTheRunnerStopsItsEncoderThroughItsInput) {
    const Clock::time_point start = Clock::now();
    {
        EncoderProcess runner;
        // Like the real encoder, the stand-in stops at the end of its standard input.
        runner.PrepareRun(Script("printf 'frame=1 time=2 bitrate=1\\r'; read line; exit 4"),
                          m_progress);
        ASSERT_EQ(runner.StartWorker(), 0);
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(m_progress->IsFinished());
    EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Stopped);
    EXPECT_EQ(m_progress->GetExitStatus(), 4);
}
