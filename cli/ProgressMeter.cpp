/*
 * Turns a progress reading into one line of text, and FormatBar puts a bar in front of that same
 * line. A reading whose duration is not above zero counts as unknown length: it gets elapsed time
 * and output size, and never a percentage or a bar.
 */
#include "cli/ProgressMeter.h"

#include <algorithm>

namespace {

// Narrower than this and the bar tells nothing.
constexpr int kMinBarWidth = 10;

std::string Speed(const ProgressMeter::Reading& reading) {
    const double speed = ProgressEstimate::GetSpeed(reading);
    return "speed " + (speed > 0.0 ? ProgressEstimate::FormatSpeed(speed) : std::string("--"));
}

}  // namespace

std::string ProgressMeter::FormatLine(const Reading& reading) {
    if (reading.duration <= 0.0) {
        std::string line =
            Speed(reading) + "  " + ProgressEstimate::FormatClock(reading.elapsed) + " elapsed";
        if (reading.outputBytes >= 0) {
            line += "  " + ProgressEstimate::FormatSize(reading.outputBytes);
        }
        return line;
    }
    std::string percent = std::to_string(std::clamp(reading.percent, 0, 100)) + "%";
    // Pads the percentage on the left to four characters so the columns after it stay still, e.g.
    // "7%" becomes "  7%". The clamp keeps it at most "100%", so the pad count is never negative.
    percent.insert(0, 4 - percent.size(), ' ');
    const long left = ProgressEstimate::GetSecondsLeft(reading);
    return percent + "  " + Speed(reading) + "  " +
           (left >= 0 ? ProgressEstimate::FormatClock(static_cast<double>(left))
                      : std::string("--:--:--")) +
           " left";
}

std::string ProgressMeter::FormatBar(const Reading& reading, int columns) {
    const std::string line = FormatLine(reading);
    // Four columns go to the brackets and the two spaces that follow them.
    const int width = columns - static_cast<int>(line.size()) - 4;
    if (width < kMinBarWidth || reading.duration <= 0.0) {
        return line;
    }
    // Rounds down: a width of 20 at 45% fills 20 * 45 / 100 = 9 columns with '#' and leaves 11 as
    // '.'.
    const int filled = width * std::clamp(reading.percent, 0, 100) / 100;
    return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]  " + line;
}
