/*
 * Builds a Reading from a ConversionProgress and the seconds since the run began, and derives
 * speed, time left, clock text and size text from it. Read measures the bytes on disk with
 * WrittenBytes. It also drops a duration that is not positive or that equals the media library's
 * fallback, so the percent and the time left appear only against a real duration. GetSecondsLeft
 * builds on GetSpeed, and the Format functions only turn numbers into text.
 */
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

// The bytes written so far: the output's own size once it has its name, and before that the
// size of the newest file under the hidden partial name the encoder writes it as
// (".<title>.partial-XXXXXX.<extension>" beside it, see CPartialFile). -1 when there is none.
std::int64_t WrittenBytes(const std::string& output) {
    namespace fs = std::filesystem;
    // The error_code overloads are used, so a missing file or folder leads to -1 rather than an
    // exception.
    std::error_code error;
    const fs::path path(output);
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error) {
        return static_cast<std::int64_t>(size);
    }
    // For "/v/clip.mp4" the names sought begin ".clip.partial-" and end ".mp4".
    const std::string prefix = "." + path.stem().string() + ".partial-";
    const std::string suffix = path.extension().string();
    std::int64_t newestSize = -1;
    // Unset until the first match; the check newestSize < 0 keeps it from being compared before
    // then.
    fs::file_time_type newest;
    for (fs::directory_iterator entry(path.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The name must be strictly longer than prefix plus suffix, so that the two never overlap
        // and something lies between them.
        if (name.size() <= prefix.size() + suffix.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        std::error_code ignored;
        const fs::file_time_type written = entry->last_write_time(ignored);
        const std::uintmax_t bytes = entry->file_size(ignored);
        // An entry whose time or size cannot be read is passed over.
        if (!ignored && (newestSize < 0 || written > newest)) {
            newest = written;
            newestSize = static_cast<std::int64_t>(bytes);
        }
    }
    return newestSize;
}

}  // namespace

ProgressEstimate::Reading ProgressEstimate::Read(const ConversionProgress& progress,
                                                 double elapsedSeconds) {
    Reading reading;
    const double duration = progress.GetDuration();
    // 0 stands for an unknown duration in every later step.
    reading.duration = IsDurationKnown(duration) ? duration : 0.0;
    reading.percent = reading.duration > 0.0 ? progress.GetPercent() : 0;
    reading.time = progress.GetTime();
    reading.elapsed = elapsedSeconds;
    reading.outputBytes = WrittenBytes(progress.GetOutputPath());
    return reading;
}

bool ProgressEstimate::IsDurationKnown(double duration) {
    return duration > 0.0 && duration != MediaInfo::kFallbackDuration;
}

double ProgressEstimate::GetSpeed(const Reading& reading) {
    // Seconds of media per second of wall time: 60 s written in 30 s gives 2.0. It is 0 while
    // either value is not yet positive.
    return reading.time > 0.0 && reading.elapsed > 0.0 ? reading.time / reading.elapsed : 0.0;
}

long ProgressEstimate::GetSecondsLeft(const Reading& reading) {
    const double speed = GetSpeed(reading);
    // -1 means unknown: either there is no speed yet or there is no real duration.
    if (speed <= 0.0 || reading.duration <= 0.0) {
        return -1;
    }
    // Duration 600, time 120 and speed 2.0 give 480 / 2 = 240 s. A time past the duration leaves
    // 0, and ceil shows any fraction as a whole second.
    const double left = std::max(0.0, reading.duration - reading.time) / speed;
    return static_cast<long>(std::min(std::ceil(left), kMaxClockSeconds));
}

std::string ProgressEstimate::FormatClock(double seconds) {
    // Rounds down and clamps to 0..359999 before the unsigned cast, so a negative value cannot
    // wrap.
    const double whole = std::clamp(std::floor(seconds), 0.0, kMaxClockSeconds);
    return CStringUtil::FormatTimeDefault(static_cast<std::uint32_t>(whole));
}

std::string ProgressEstimate::FormatSpeed(double speed) {
    CStringBuilder text;
    // Two decimals: 1.5 gives "1.50x".
    text.AppendEx("%.2fx", speed);
    return text.ToCString();
}

std::string ProgressEstimate::FormatSize(std::int64_t bytes) {
    CStringBuilder text;
    // A negative size, such as -1 when there is no file yet, shows as 0 bytes.
    const double value = static_cast<double>(std::max<std::int64_t>(bytes, 0));
    if (value < 1000.0) {
        text.AppendEx("%lld bytes", static_cast<long long>(value));
    } else if (value < 1e6) {
        text.AppendEx("%.0f KB", value / 1e3);
    } else if (value < 1e9) {
        // Decimal units: 12345678 gives "12.3 MB", 123456789 gives "123 MB", and 2500000000 falls
        // to the next branch as "2.50 GB".
        text.AppendEx(value < 1e8 ? "%.1f MB" : "%.0f MB", value / 1e6);
    } else {
        text.AppendEx("%.2f GB", value / 1e9);
    }
    return text.ToCString();
}
