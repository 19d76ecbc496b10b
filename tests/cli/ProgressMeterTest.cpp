#include <gtest/gtest.h>

#include <string>

#include "cli/ProgressMeter.h"

TEST(ProgressMeterTest, SpeedAndTimeLeft) {
    const struct {
        ProgressMeter::Reading reading;
        double speed;
        long left;
        std::string line;
    } cases[] = {
        // Nothing encoded yet, or no time passed: unknown.
        {{0, 0.0, 60.0, 5.0}, 0.0, -1, "  0%  speed --  --:--:-- left"},
        {{10, 6.0, 60.0, 0.0}, 0.0, -1, " 10%  speed --  --:--:-- left"},
        {{50, 30.0, 60.0, 10.0}, 3.0, 10, " 50%  speed 3.00x  00:00:10 left"},
        // Slower than real time; the estimate rounds up.
        {{25, 1.0, 4.0, 3.0}, 1.0 / 3.0, 9, " 25%  speed 0.33x  00:00:09 left"},
        // Past the known duration: nothing left, and the percentage stays in range.
        {{120, 70.0, 60.0, 7.0}, 10.0, 0, "100%  speed 10.00x  00:00:00 left"},
        // A stalled encoder: the estimate is capped.
        {{0, 0.001, 1e9, 100.0}, 1e-5, 359999, "  0%  speed 0.00x  99:59:59 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_DOUBLE_EQ(ProgressMeter::GetSpeed(c.reading), c.speed);
        EXPECT_EQ(ProgressMeter::GetSecondsLeft(c.reading), c.left);
        EXPECT_EQ(ProgressMeter::FormatLine(c.reading), c.line);
    }
}

TEST(ProgressMeterTest, BarFitsTheTerminal) {
    const ProgressMeter::Reading half{50, 30.0, 60.0, 10.0};
    const std::string line = ProgressMeter::FormatLine(half);
    for (const int columns : {80, 120, 200}) {
        const std::string bar = ProgressMeter::FormatBar(half, columns);
        EXPECT_EQ(bar.size(), static_cast<size_t>(columns)) << columns;
        EXPECT_EQ(bar.substr(bar.size() - line.size()), line);
        const size_t width = bar.find(']') - 1;
        EXPECT_EQ(bar.substr(1, width / 2), std::string(width / 2, '#'));
        EXPECT_EQ(bar[1 + width / 2], '.');
    }
    // Too narrow for a bar: the line alone.
    EXPECT_EQ(ProgressMeter::FormatBar(half, 20), line);
    EXPECT_EQ(ProgressMeter::FormatBar(half, 0), line);
    const std::string full = ProgressMeter::FormatBar({100, 60.0, 60.0, 6.0}, 80);
    EXPECT_EQ(full.substr(1, full.find(']') - 1), std::string(full.find(']') - 1, '#'));
}
