#include "engine/ProgressEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "engine/ConversionProgress.h"
#include "media/MediaInfo.h"
#include "mvutil/CStringBuilder.h"
#include "mvutil/CStringUtil.h"

namespace {

// A stalled encoder gives an absurd estimate; capped where the clock text still fits.
constexpr double kMaxClockSeconds = 359999.0;

// The size of the file at the path, or -1 when there is none (yet).
std::int64_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace

ProgressEstimate::Reading ProgressEstimate::Read(const ConversionProgress& progress,
                                                 double elapsedSeconds) {
    Reading reading;
    const double duration = progress.GetDuration();
    reading.duration = IsDurationKnown(duration) ? duration : 0.0;
    reading.percent = reading.duration > 0.0 ? progress.GetPercent() : 0;
    reading.time = progress.GetTime();
    reading.elapsed = elapsedSeconds;
    reading.outputBytes = FileSize(progress.GetOutputPath());
    return reading;
}

bool ProgressEstimate::IsDurationKnown(double duration) {
    return duration > 0.0 && duration != MediaInfo::kFallbackDuration;
}

double ProgressEstimate::GetSpeed(const Reading& reading) {
    return reading.time > 0.0 && reading.elapsed > 0.0 ? reading.time / reading.elapsed : 0.0;
}

long ProgressEstimate::GetSecondsLeft(const Reading& reading) {
    const double speed = GetSpeed(reading);
    if (speed <= 0.0 || reading.duration <= 0.0) {
        return -1;
    }
    const double left = std::max(0.0, reading.duration - reading.time) / speed;
    return static_cast<long>(std::min(std::ceil(left), kMaxClockSeconds));
}

std::string ProgressEstimate::FormatClock(double seconds) {
    const double whole = std::clamp(std::floor(seconds), 0.0, kMaxClockSeconds);
    return CStringUtil::FormatTimeDefault(static_cast<std::uint32_t>(whole));
}

std::string ProgressEstimate::FormatSpeed(double speed) {
    CStringBuilder text;
    text.AppendEx("%.2fx", speed);
    return text.ToCString();
}

std::string ProgressEstimate::FormatSize(std::int64_t bytes) {
    CStringBuilder text;
    const double value = static_cast<double>(std::max<std::int64_t>(bytes, 0));
    if (value < 1000.0) {
        text.AppendEx("%lld bytes", static_cast<long long>(value));
    } else if (value < 1e6) {
        text.AppendEx("%.0f KB", value / 1e3);
    } else if (value < 1e9) {
        text.AppendEx(value < 1e8 ? "%.1f MB" : "%.0f MB", value / 1e6);
    } else {
        text.AppendEx("%.2f GB", value / 1e9);
    }
    return text.ToCString();
}
