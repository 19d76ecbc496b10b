#include <gtest/gtest.h>

#include <chrono>

#include "contract/ConfigSeconds.h"
#include "contract/EncoderStopTiming.h"
#include "encoder/DamageCheck.h"
#include "encoder/EncoderSettings.h"
#include "encoder/Heartbeat.h"
#include "encoder/StallWatchdog.h"
#include "support/TempDir.h"
#include "contract/ProgressLine.h"

using std::chrono::milliseconds;

TEST(StallWatchdogTest, StalledOnlyWhenNeitherFigureMovedForTheLimit) {
    StallWatchdog::TimePoint now{};
    StallWatchdog watchdog(3000, [&now] { return now; });
    now += milliseconds(2999);
    EXPECT_FALSE(watchdog.IsStalled());
    watchdog.Observe(0, 48);  // bytes moved (a header), time did not
    now += milliseconds(2999);
    EXPECT_FALSE(watchdog.IsStalled());
    watchdog.Observe(40000, 48);  // time moved
    now += milliseconds(2999);
    watchdog.Observe(40000, 48);  // a block that says the same again
    EXPECT_FALSE(watchdog.IsStalled());
    now += milliseconds(1);
    EXPECT_TRUE(watchdog.IsStalled());
    EXPECT_EQ(watchdog.Describe(), "the encoder made no progress for 3 s");
}

TEST(StallWatchdogTest, ALimitOfZeroNeverFires) {
    StallWatchdog::TimePoint now{};
    StallWatchdog off(0, [&now] { return now; });
    now += std::chrono::hours(10);
    EXPECT_FALSE(off.IsStalled());
}

// Quiet for a period, convert says its latest position again; anything it prints puts the
// next beat off, and only a progress line changes what is repeated.
TEST(HeartbeatTest, TheLatestProgressLineComesAgainAfterAQuietPeriod) {
    Heartbeat::TimePoint now{};
    Heartbeat heartbeat(1000, [&now] { return now; });
    now += milliseconds(999);
    EXPECT_EQ(heartbeat.Due(), "");
    now += milliseconds(1);
    EXPECT_EQ(heartbeat.Due(), "frame=0 size=0kB time=0.00 bitrate=N/A\r") << "nothing written yet";
    EXPECT_EQ(heartbeat.Due(), "") << "a beat counts as printed";
    const std::string progress = ProgressLine::Format(75, 312, 3.0, "851.2kbits/s");
    heartbeat.Heard(progress);
    now += milliseconds(999);
    heartbeat.Heard();  // one of ffmpeg's own lines
    now += milliseconds(999);
    EXPECT_EQ(heartbeat.Due(), "");
    now += milliseconds(1);
    EXPECT_EQ(heartbeat.Due(), progress);
}

// The encoder's times in the config file are seconds; its stop graces may only be shortened.
TEST(EncoderSettingsTest, TimesAreSecondsAndTheGracesOnlyEverShorten) {
    EXPECT_EQ(ConfigSeconds::ParseMs("60", 1), 60000);
    EXPECT_EQ(ConfigSeconds::ParseMs("2.5", 1), 2500);
    EXPECT_EQ(ConfigSeconds::ParseMs("0", 1), 0);
    for (const char* bad : {"", "soon", "-1", "1e30", "nan", "inf", "2,5", " 2", "2s", "+2"}) {
        EXPECT_EQ(ConfigSeconds::ParseMs(bad, 60000), 60000) << bad;
    }
    struct Row {
        const char* quit;
        const char* terminate;
        int quitMs;
        int terminateMs;
    };
    const Row rows[] = {
        {nullptr, nullptr, EncoderStopTiming::QUIT_GRACE_MS, EncoderStopTiming::TERMINATE_GRACE_MS},
        {"0.2", "0.05", 200, 50},
        {"0", "0", 0, 0},
        {"20", "3", 20000, 3000},
        // Longer than the contract's, or no number: the contract's.
        {"20.001", "60", EncoderStopTiming::QUIT_GRACE_MS, EncoderStopTiming::TERMINATE_GRACE_MS},
        {"-1", "soon", EncoderStopTiming::QUIT_GRACE_MS, EncoderStopTiming::TERMINATE_GRACE_MS},
    };
    TempDir dir;
    for (const Row& row : rows) {
        std::string text = "[Convert]\r\nStallLimit=2.5\r\n";
        if (row.quit != nullptr) {
            text += "quitgrace=" + std::string(row.quit) + "\r\nTerminateGrace=" + row.terminate +
                    "\r\n";
        }
        const EncoderSettings settings(dir.Write("config.ini", text));
        SCOPED_TRACE(text);
        EXPECT_EQ(settings.GetStallLimitMs(), 2500);
        EXPECT_EQ(settings.GetQuitGraceMs(), row.quitMs);
        EXPECT_EQ(settings.GetTerminateGraceMs(), row.terminateMs);
    }
}

TEST(DamageCheckTest, AClearlyShorterOutputOrDecodingErrorsAreSaid) {
    struct Row {
        double source;
        bool whole;
        double output;
        int errors;
        const char* warning;
    };
    const Row rows[] = {
        {10.0, true, 4.97, 0, "the source seems damaged: the output holds 00:00:04 of 00:00:10"},
        {10.0, true, 9.5, 0, ""},    // 5 % but under a second
        {100.0, true, 98.5, 0, ""},  // over a second but under 2 %
        {100.0, true, 97.5, 0, "the source seems damaged: the output holds 00:01:37 of 00:01:40"},
        {10.0, false, 0.04, 0, ""},  // one picture of a video
        {0.0, true, 3.0, 0, ""},     // the source's length is unknown
        {10.0, true, 10.0, 1,
         "the source seems damaged: ffmpeg reported 1 error reading it (\"Invalid NAL unit "
         "size\")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        DamageCheck check(row.source, row.whole);
        for (int i = 0; i < row.errors; ++i) {
            check.TakeError("Invalid NAL unit size");
        }
        EXPECT_EQ(check.Warning(row.output), row.warning);
    }
}
