/*
 * Tests how a conversion's progress becomes an estimate and display text. ProgressEstimate::Read
 * takes a snapshot of a ConversionProgress record, together with the elapsed seconds and the size
 * written so far, and produces a Reading. GetSpeed and GetSecondsLeft compute their results from
 * that Reading alone. The Format functions turn seconds, speed and bytes into text.
 */
#include "engine/ProgressEstimate.h"

#include <gtest/gtest.h>

#include "engine/ConversionProgress.h"
#include "media/MediaInfo.h"
#include "support/TempDir.h"

// Speed is encoded time over elapsed time, e.g. 30 s in 10 s gives 3.0x, and time left is (60 -
// 30) / 3 = 10 s; for 1 s of 4 in 3 s, (4 - 1) / (1/3) gives 9.
TEST(ProgressEstimateTest, SpeedAndTimeLeft) {
    const struct {
        ProgressEstimate::Reading reading;
        double speed;
        // A value of -1 means the time left is unknown.
        long left;
    } cases[] = {
        // Nothing encoded yet, or no time passed: unknown.
        {{0, 0.0, 60.0, 5.0}, 0.0, -1},
        {{10, 6.0, 60.0, 0.0}, 0.0, -1},
        {{50, 30.0, 60.0, 10.0}, 3.0, 10},
        // Slower than real time; the estimate rounds up.
        {{25, 1.0, 4.0, 3.0}, 1.0 / 3.0, 9},
        // Past the known duration: nothing left.
        {{99, 70.0, 60.0, 7.0}, 10.0, 0},
        // A stalled encoder: the estimate is capped.
        {{0, 0.001, 1e9, 100.0}, 1e-5, 359999},
        // An unknown length has a speed but no time left.
        {{0, 30.0, 0.0, 10.0}, 3.0, -1},
    };
    // The trace labels each failure with its case's time, duration and elapsed values.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reading.time << " of " << c.reading.duration
                                        << " after " << c.reading.elapsed);
        EXPECT_DOUBLE_EQ(ProgressEstimate::GetSpeed(c.reading), c.speed);
        EXPECT_EQ(ProgressEstimate::GetSecondsLeft(c.reading), c.left);
    }
}

TEST(ProgressEstimateTest, ReadTakesTheRecordAndTheWrittenSize) {
    TempDir dir;
    ConversionProgress progress;
    progress.SetOutputPath(dir.File("out.mp4"));
    progress.SetDuration(20.0);
    progress.SetTime(5.0);

    // Elapsed comes from the caller, not from the record.
    ProgressEstimate::Reading reading = ProgressEstimate::Read(progress, 2.0);
    EXPECT_EQ(reading.percent, progress.GetPercent());
    EXPECT_GT(reading.percent, 0);
    EXPECT_DOUBLE_EQ(reading.duration, 20.0);
    EXPECT_DOUBLE_EQ(reading.elapsed, 2.0);
    EXPECT_EQ(reading.outputBytes, -1) << "nothing written yet";

    // While the encoder writes under the hidden partial name, that file counts; others do not.
    dir.Write(".out.partial-a1b2c3.mkv", std::string(10, 'x'));
    dir.Write(".other.partial-a1b2c3.mp4", std::string(20, 'x'));
    // Only the hidden partial name with the output's own stem and extension counts, whatever its
    // random part.
    dir.Write(".out.partial-d4e5f6.mp4", std::string(567, 'x'));
    EXPECT_EQ(ProgressEstimate::Read(progress, 3.0).outputBytes, 567);
    // Once the final name exists, its size is used in place of the partial's.
    dir.Write("out.mp4", std::string(1234, 'x'));
    EXPECT_EQ(ProgressEstimate::Read(progress, 3.0).outputBytes, 1234);

    // The probe's stand-in for an unknown length gives no percentage and no time left.
    progress.SetDuration(MediaInfo::kFallbackDuration);
    reading = ProgressEstimate::Read(progress, 2.0);
    EXPECT_DOUBLE_EQ(reading.duration, 0.0);
    EXPECT_EQ(reading.percent, 0);
    EXPECT_EQ(ProgressEstimate::GetSecondsLeft(reading), -1);
    // Speed still follows time over elapsed, 5.0 / 2.0.
    EXPECT_DOUBLE_EQ(ProgressEstimate::GetSpeed(reading), 2.5);
    for (double duration : {0.0, -1.0, MediaInfo::kFallbackDuration}) {
        EXPECT_FALSE(ProgressEstimate::IsDurationKnown(duration)) << duration;
    }
    EXPECT_TRUE(ProgressEstimate::IsDurationKnown(299.99));
}

TEST(ProgressEstimateTest, Texts) {
    // The clock truncates, so 59.9 shows 59 seconds; negatives show zero, and it caps at 99:59:59,
    // which is 359999 seconds.
    const std::pair<double, const char*> clocks[] = {{0.0, "00:00:00"},
                                                     {59.9, "00:00:59"},
                                                     {3725.0, "01:02:05"},
                                                     {-4.0, "00:00:00"},
                                                     {1e12, "99:59:59"}};
    for (const auto& [seconds, text] : clocks) {
        EXPECT_EQ(ProgressEstimate::FormatClock(seconds), text) << seconds;
    }
    EXPECT_EQ(ProgressEstimate::FormatSpeed(2.314), "2.31x");
    // Sizes use units of 1000 and about three significant digits, and an unknown size of -1 reads
    // as zero bytes.
    const std::pair<std::int64_t, const char*> sizes[] = {
        {-1, "0 bytes"},           {999, "999 bytes"},      {1000, "1 KB"},
        {340'400, "340 KB"},       {12'540'000, "12.5 MB"}, {512'000'000, "512 MB"},
        {1'204'000'000, "1.20 GB"}};
    for (const auto& [bytes, text] : sizes) {
        EXPECT_EQ(ProgressEstimate::FormatSize(bytes), text) << bytes;
    }
}
