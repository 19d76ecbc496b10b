#include "cli/ProgressMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "mvutil/CStringBuilder.h"
#include "mvutil/CStringUtil.h"

namespace {

// Narrower than this and the bar tells nothing.
constexpr int kMinBarWidth = 10;

}  // namespace

double ProgressMeter::GetSpeed(const Reading& reading) {
    return reading.time > 0.0 && reading.elapsed > 0.0 ? reading.time / reading.elapsed : 0.0;
}

long ProgressMeter::GetSecondsLeft(const Reading& reading) {
    const double speed = GetSpeed(reading);
    if (speed <= 0.0) {
        return -1;
    }
    const double left = std::max(0.0, reading.duration - reading.time) / speed;
    // A stalled encoder gives an absurd estimate; cap it where the clock text still fits.
    return static_cast<long>(std::min(std::ceil(left), 359999.0));
}

std::string ProgressMeter::FormatLine(const Reading& reading) {
    CStringBuilder line;
    line.AppendEx("%3d%%", std::clamp(reading.percent, 0, 100));
    const double speed = GetSpeed(reading);
    if (speed > 0.0) {
        line.AppendEx("  speed %.2fx", speed);
    } else {
        line.Append("  speed --");
    }
    const long left = GetSecondsLeft(reading);
    if (left >= 0) {
        line.Append("  ")
            ->Append(CStringUtil::FormatTimeDefault(static_cast<std::uint32_t>(left)))
            ->Append(" left");
    } else {
        line.Append("  --:--:-- left");
    }
    return line.ToCString();
}

std::string ProgressMeter::FormatBar(const Reading& reading, int columns) {
    const std::string line = FormatLine(reading);
    const int width = columns - static_cast<int>(line.size()) - 4;
    if (width < kMinBarWidth) {
        return line;
    }
    const int filled = width * std::clamp(reading.percent, 0, 100) / 100;
    return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]  " + line;
}
