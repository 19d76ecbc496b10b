#include "engine/ConversionProgress.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct LineCase {
    const char* line;
    int result;
    double time;  // the time afterwards; it starts at 7.5
};

struct PercentCase {
    double duration;
    double time;
    int running;  // the percentage while the run goes on
    int failed;   // after a failed or stopped run
    int succeeded;
};

}  // namespace

TEST(ConversionProgressTest, ParseProgressLineTakesTheTimeBeforeTheBitrate) {
    const LineCase cases[] = {
        {"frame=75 size=312kb time=3.00 bitrate=851.2kbits/s", 0, 3.0},
        {"size=1024kb time=61.25 bitrate=128.0kbits/s", 0, 61.25},
        {"frame=1 time=12 bitrate=n/a", 0, 12.0},
        {"frame=1 time=  4.5x bitrate=1", 0, 4.5},   // the number's prefix, as atof reads it
        {"frame=1 time=abc bitrate=1", 0, 0.0},      // no number: 0
        {"frame=1 bitrate=1 time=9.0", 0, 0.0},      // "time=" after "bitrate=": nothing between
        {"frame=1 size=2kb bitrate=1", 0, 7.5},      // no time: a progress line, time kept
        {"time=3.0 bitrate=1", 0, 7.5},              // "time=" at position 0 is not taken
        {"frame=75 size=312kb time=3.00", -1, 7.5},  // no "bitrate="
        {"bitrate=1 frame=75 time=3.00", -1, 7.5},   // "bitrate=" at position 0
        {"", -1, 7.5},
    };
    for (const LineCase& c : cases) {
        ConversionProgress progress;
        progress.SetTime(7.5);
        EXPECT_EQ(progress.ParseProgressLine(c.line), c.result) << c.line;
        EXPECT_DOUBLE_EQ(progress.GetTime(), c.time) << c.line;
    }
}

TEST(ConversionProgressTest, PercentReaches100OnlyForASuccessfulRun) {
    const PercentCase cases[] = {
        {60.0, 30.5, 50, 50, 100},  // 30.5 * 100 / 61
        {60.0, 0.0, 0, 0, 100},
        {60.0, -3.0, 0, 0, 100},
        {60.0, 60.9, 99, 99, 100},
        {60.0, 61.0, 99, 99, 100},    // at the scale: held below 100
        {60.0, 500.0, 99, 99, 100},   // beyond duration + 1
        {300.0, 150.0, 49, 49, 100},  // the probe's stand-in for an unknown duration: D = 301
        {300.0, 301.5, 99, 99, 100},
        {0.0, 0.5, 50, 50, 100},
        {-0.5, 10.0, 0, 0, 0},  // D = 0
        {-5.0, 10.0, 0, 0, 0},  // a negative duration: 0, also once the run is over
        // Durations no integer holds are held to a bound, never converted as they are.
        {1e300, 50.0, 0, 0, 100},
        {1e300, 1e300, 99, 99, 100},
        {std::numeric_limits<double>::infinity(), 100.0, 0, 0, 100},
        {std::numeric_limits<double>::quiet_NaN(), 10.0, 0, 0, 0},
        {60.0, std::numeric_limits<double>::quiet_NaN(), 0, 0, 100},
    };
    for (const PercentCase& c : cases) {
        const std::string label =
            "duration " + std::to_string(c.duration) + " time " + std::to_string(c.time);
        for (ConversionOutcome outcome :
             {ConversionOutcome::Running, ConversionOutcome::Failed, ConversionOutcome::Stopped,
              ConversionOutcome::Succeeded}) {
            ConversionProgress progress;
            progress.SetDuration(c.duration);
            progress.SetTime(c.time);
            int expected = c.running;
            if (outcome != ConversionOutcome::Running) {
                progress.Finish(outcome, outcome == ConversionOutcome::Succeeded ? 0 : 1);
                expected = outcome == ConversionOutcome::Succeeded ? c.succeeded : c.failed;
            }
            EXPECT_EQ(progress.GetPercent(), expected)
                << label << " outcome " << static_cast<int>(outcome);
        }
    }
}

TEST(ConversionProgressTest, FinishKeepsTheOutcomeAndExitStatus) {
    ConversionProgress progress;
    EXPECT_FALSE(progress.IsFinished());
    EXPECT_EQ(progress.GetOutcome(), ConversionOutcome::Running);
    EXPECT_EQ(progress.GetExitStatus(), -1);
    progress.SetLastErrorLine("unknown encoder 'xyz'");
    progress.Finish(ConversionOutcome::Failed, 1);
    EXPECT_TRUE(progress.IsFinished());
    EXPECT_EQ(progress.GetOutcome(), ConversionOutcome::Failed);
    EXPECT_EQ(progress.GetExitStatus(), 1);
    EXPECT_EQ(progress.GetLastErrorLine(), "unknown encoder 'xyz'");
}
