/*
 * Checks the text ProgressMeter gives for a reading: FormatLine's percentage, speed and time left
 * (or time elapsed when the length is unknown), and FormatBar, which puts a bar of '#' and '.'
 * before that same line so the whole fills the terminal's width exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/ProgressMeter.h"

TEST(ProgressMeterTest, LineShowsTheEstimate) {
    const struct {
        ProgressMeter::Reading reading;
        std::string line;
    } cases[] = {
        {{0, 0.0, 60.0, 5.0}, "  0%  speed --  --:--:-- left"},
        {{50, 30.0, 60.0, 10.0}, " 50%  speed 3.00x  00:00:10 left"},
        {{25, 1.0, 4.0, 3.0}, " 25%  speed 0.33x  00:00:09 left"},
        // The percentage stays in range.
        {{120, 70.0, 60.0, 7.0}, "100%  speed 10.00x  00:00:00 left"},
        {{0, 0.001, 1e9, 100.0}, "  0%  speed 0.00x  99:59:59 left"},
        // Unknown length: the time so far and the size written, never a percentage.
        {{0, 30.0, 0.0, 65.0, 12'540'000}, "speed 0.46x  00:01:05 elapsed  12.5 MB"},
        {{0, 0.0, 0.0, 1.0}, "speed --  00:00:01 elapsed"},
    };
    for (const auto& c : cases) {
        // Speed is position over elapsed time, and time left is the remaining length over speed:
        // {25, 1.0, 4.0, 3.0} gives 1/3 = 0.33x and (4 - 1) / (1/3) = 9 s, shown as 00:00:09.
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
        // The bar opens with '[' at index 0, so the number of cells between the brackets is the
        // index of ']' less one; at 50% the first half of them is '#' and the next one is '.'.
        const size_t width = bar.find(']') - 1;
        EXPECT_EQ(bar.substr(1, width / 2), std::string(width / 2, '#'));
        EXPECT_EQ(bar[1 + width / 2], '.');
    }
    // Too narrow for a bar, or no length to measure against: the line alone.
    EXPECT_EQ(ProgressMeter::FormatBar(half, 20), line);
    EXPECT_EQ(ProgressMeter::FormatBar(half, 0), line);
    const ProgressMeter::Reading unknown{0, 30.0, 0.0, 10.0};
    EXPECT_EQ(ProgressMeter::FormatBar(unknown, 120), ProgressMeter::FormatLine(unknown));
    const std::string full = ProgressMeter::FormatBar({100, 60.0, 60.0, 6.0}, 80);
    EXPECT_EQ(full.substr(1, full.find(']') - 1), std::string(full.find(']') - 1, '#'));
}
