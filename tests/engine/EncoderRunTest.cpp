#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "contract/EncoderContract.h"
#include "engine/EncoderProcess.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CSimpleLogger.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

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
    std::string Script(const std::string& body, std::string arguments = "",
                       const std::string& name = "encoder.sh") const {
        const std::string path = m_dir.Write(name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        if (arguments.empty()) {
            arguments = "-y " + CCommandLineUtil::QuoteArgument(m_progress->GetOutputPath());
        }
        return CCommandLineUtil::QuoteArgument(path) + " " + arguments;
    }
    // Runs the command on the calling thread, as the worker would.
    EncoderProcess::WorkerResult Run(const std::string& commandLine) {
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
    const char* reason;  // the start of the failure reason
};

}  // namespace

TEST_F(EncoderRunTest, TheOutcomeFollowsTheExitStatusAndTheOutput) {
    const EndCase cases[] = {
        {"complete", "printf 'frame=1 time=4.0 bitrate=1\\r'; echo data > \"$2\"; exit 0",
         ConversionOutcome::Succeeded, 0, 100, "", ""},
        {"encoder failed",
         "printf 'frame=1 time=5.0 bitrate=1\\rUnknown encoder xyz\\r\\n'; exit 1",
         ConversionOutcome::Failed, 1, 50, "Unknown encoder xyz", "Unknown encoder xyz"},
        {"the encoder's failure line",
         "printf 'convert: failed: No space left on device\\r\\nmore\\r\\n'; exit 1",
         ConversionOutcome::Failed, 1, 0, "more", "No space left on device"},
        {"exit 0 without output", "printf 'Done\\r'; exit 0", ConversionOutcome::Failed, 0, 0,
         "Done", "the encoder left no readable file at /"},
        {"crash", "printf 'frame=1 time=2.0 bitrate=1\\r'; kill -SEGV $$",
         ConversionOutcome::Failed, -1, 20, "", "the encoder was ended by signal 11"},
        {"stopped status", "echo partial > \"$2\"; printf 'Stopped\\r'; exit 4",
         ConversionOutcome::Stopped, 4, 0, "Stopped", ""},
        {"last line without its line end", "printf 'Fatal: No space left'; exit 1",
         ConversionOutcome::Failed, 1, 0, "Fatal: No space left", "Fatal: No space left"},
        {"a failure without a word", "exit 3", ConversionOutcome::Failed, 3, 0, "",
         "the encoder ended with exit status 3"},
    };
    for (const EndCase& c : cases) {
        fs::remove(m_progress->GetOutputPath());
        m_progress = std::make_shared<ConversionProgress>();
        m_progress->SetDuration(9.0);
        m_progress->SetOutputPath(m_dir.File("out.avi"));
        EXPECT_EQ(Run(Script(c.body)), EncoderProcess::WorkerResult::Ok) << c.name;
        EXPECT_TRUE(m_progress->IsFinished()) << c.name;
        EXPECT_EQ(m_progress->GetOutcome(), c.outcome) << c.name;
        EXPECT_EQ(m_progress->GetExitStatus(), c.exitStatus) << c.name;
        EXPECT_EQ(m_progress->GetPercent(), c.percent) << c.name;
        EXPECT_EQ(m_progress->GetLastErrorLine(), c.lastErrorLine) << c.name;
        EXPECT_THAT(m_progress->GetFailureReason(), StartsWith(c.reason)) << c.name;
        if (*c.reason == '\0') {
            EXPECT_EQ(m_progress->GetFailureReason(), "") << c.name;
        }
    }
}

TEST_F(EncoderRunTest, AStopReachesTheEncoderAndCountsOnlyWhenItFinalised) {
    struct Case {
        const char* name;
        const char* body;  // the stand-in gets the stop request on its standard input
        ConversionOutcome outcome;
        const char* reason;
    };
    const Case cases[] = {
        {"finalised", "read line; [ \"$line\" = q ] && exit 4; exit 1", ConversionOutcome::Stopped,
         ""},
        {"could not finish",
         "read line; printf 'convert: failed: ffmpeg had to be ended\\r\\n'; exit 1",
         ConversionOutcome::Failed, "ffmpeg had to be ended"},
    };
    for (const Case& c : cases) {
        m_progress = std::make_shared<ConversionProgress>();
        m_runner.PrepareRun(Script(c.body), m_progress);
        ASSERT_EQ(m_runner.StartWorker(), 0);
        m_runner.RequestStop();
        EXPECT_TRUE(m_runner.WaitForWorker(-1)) << c.name;
        EXPECT_EQ(m_progress->GetOutcome(), c.outcome) << c.name;
        EXPECT_EQ(m_progress->GetFailureReason(), c.reason) << c.name;
    }
}

TEST_F(EncoderRunTest, AMissingEncoderFailsTheRun) {
    EXPECT_EQ(Run("\"" + m_dir.File("no-such-encoder") + "\" -y out.avi"),
              EncoderProcess::WorkerResult::NoProcess);
    EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Failed);
    EXPECT_EQ(m_progress->GetLastErrorLine(), "Error On CreateProcess.");
    EXPECT_EQ(Run(""), EncoderProcess::WorkerResult::NoProcess) << "an empty command line";
    EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Failed);
}

// Each piece is written only once the one before it has been read (its complete line shows in
// the progress), so every line below is split across two reads.
TEST_F(EncoderRunTest, LinesSplitAcrossReadsAreJoined) {
    const std::string second = m_dir.Fifo("second");
    const std::string third = m_dir.Fifo("third");
    m_runner.PrepareRun(Script("printf 'frame=1 time=0.5 bitrate=1\\rframe=1 time=1'; read go < '" +
                               second + "'; printf '.5 bitrate=1\\rEnd of '; read go < '" + third +
                               "'; printf 'stream\\r'; exit 1"),
                        m_progress);
    ASSERT_EQ(m_runner.StartWorker(), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_progress->GetTime() == 0.5; }));
    std::ofstream(second) << "go\n";
    ASSERT_TRUE(WaitUntil([&] { return m_progress->GetTime() == 1.5; }));
    std::ofstream(third) << "go\n";
    ASSERT_TRUE(m_runner.WaitForWorker(-1));
    EXPECT_DOUBLE_EQ(m_progress->GetTime(), 1.5);
    EXPECT_EQ(m_progress->GetLastErrorLine(), "End of stream");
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

// Asking returns at once: the stand-in cannot end before the test releases it.
TEST_F(EncoderRunTest, AStopRequestReturnsWhileTheEncoderStillRuns) {
    const std::string hold = m_dir.Fifo("hold");
    m_runner.PrepareRun(Script("trap '' TERM; read go < '" + hold + "'; exit 1"), m_progress);
    ASSERT_EQ(m_runner.StartWorker(), 0);
    m_runner.RequestStop();
    EXPECT_TRUE(m_runner.IsWorkerRunning());
    EXPECT_FALSE(m_runner.WaitForWorker(0));
    std::ofstream(hold) << "go\n";
    ASSERT_TRUE(m_runner.WaitForWorker(-1));
    EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Failed);
}

TEST_F(EncoderRunTest, AnEncoderThatIgnoresTheStopIsEndedByTheWorker) {
    // Deaf to its input and to SIGTERM: only SIGKILL ends it, so the run ending at all shows
    // that the worker went down the whole ladder. The graces are shortened; their order is
    // CChildProcess's own test.
    m_runner.SetStopTiming({50, 50});
    m_runner.PrepareRun(Script("trap '' TERM; exec sleep 30"), m_progress);
    ASSERT_EQ(m_runner.StartWorker(), 0);
    m_runner.RequestStop();
    ASSERT_TRUE(m_runner.WaitForWorker(-1));
    EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Failed) << "killed is never stopped";
    EXPECT_EQ(m_progress->GetExitStatus(), -1);
    EXPECT_THAT(m_progress->GetFailureReason(), HasSubstr("had to be ended"));
}

// An encoder that falls silent (frozen, stopped, hung) is ended by the worker on its own: no
// stop was asked for, and the run fails saying so. One deaf to SIGTERM still ends by SIGKILL.
TEST_F(EncoderRunTest, ASilentEncoderIsEndedAfterTheSilenceLimit) {
    EncoderProcess::StopTiming timing;
    timing.killGraceMs = 50;
    timing.silenceLimitMs = 200;
    m_runner.SetStopTiming(timing);
    ASSERT_EQ(Run(Script("printf 'frame=1 size=1kB time=1.00 bitrate=1.0kbits/s\\r'\n"
                         "trap '' TERM; exec sleep 30")),
              EncoderProcess::WorkerResult::Ok);
    EXPECT_EQ(m_progress->GetOutcome(), ConversionOutcome::Failed);
    EXPECT_EQ(m_progress->GetTime(), 1.0) << "what it said before it fell silent was read";
    EXPECT_EQ(m_progress->GetFailureReason(),
              "the encoder printed nothing for 200 ms (frozen or stopped) and had to be ended");
}

TEST_F(EncoderRunTest, NeitherANewRunNorTheOwnersEndWaitsForAnEncoder) {
    // Like the real encoder, a stand-in takes its time to finish after its stop request: here
    // until the test releases it.
    const auto slowToStop = [&](const std::string& hold) {
        return "read line; read go < '" + m_dir.Fifo(hold) + "'; exit 4";
    };
    std::atomic<int> ended{0};
    std::atomic<bool> endedElsewhere{false};
    const std::thread::id owner = std::this_thread::get_id();
    auto first = std::make_shared<ConversionProgress>();
    auto second = std::make_shared<ConversionProgress>();
    auto third = std::make_shared<ConversionProgress>();
    {
        EncoderProcess runner;
        runner.SetRunEndedCallback([&] {
            ++ended;
            endedElsewhere = std::this_thread::get_id() != owner;
        });
        runner.PrepareRun(Script(slowToStop("first"), "", "first.sh"), first);
        ASSERT_EQ(runner.StartWorker(), 0);
        // A new run replaces one that is still going: that one is asked to stop and ends by
        // itself, unreported.
        runner.PrepareRun(Script("printf 'frame=1 time=3 bitrate=1\\r'; exit 0", "", "second.sh"),
                          second);
        ASSERT_EQ(runner.StartWorker(), 0);
        EXPECT_FALSE(first->IsFinished()) << "the new run did not wait for the first";
        ASSERT_TRUE(runner.WaitForWorker(-1));
        EXPECT_TRUE(second->IsFinished());
        EXPECT_EQ(ended.load(), 1) << "the second run's end, reported once";
        EXPECT_TRUE(endedElsewhere.load()) << "reported on the worker's thread";

        runner.PrepareRun(Script(slowToStop("third"), "", "third.sh"), third);
        ASSERT_EQ(runner.StartWorker(), 0);
    }
    EXPECT_FALSE(third->IsFinished()) << "the owner's end did not wait for the encoder";
    for (const auto& [run, hold] : {std::pair{first, "first"}, std::pair{third, "third"}}) {
        const auto& progress = run;
        std::ofstream(m_dir.File(hold)) << "go\n";
        ASSERT_TRUE(WaitUntil([&progress] { return progress->IsFinished(); }));
        EXPECT_EQ(progress->GetOutcome(), ConversionOutcome::Stopped);
        EXPECT_EQ(progress->GetExitStatus(), 4);
    }
    EXPECT_EQ(ended.load(), 1) << "no report after the owner has gone";
}
