/*
 * Folds ffmpeg's -progress key=value lines into running figures one key at a time, and formats a
 * contract progress line when a "progress" key closes the block.
 */
#include "encoder/ProgressReport.h"

#include <cstdlib>

#include "contract/ProgressLine.h"

namespace {

// ffmpeg writes "N/A" (and, early on, negative times) where it knows nothing yet.
void TakeNumber(const std::string& text, long long& field) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // A parse that read no digits, or that gave a negative value, keeps the previous figure.
    if (end != text.c_str() && value >= 0) {
        field = value;
    }
}

}  // namespace

std::string ProgressReport::TakeLine(const std::string& line) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
        return {};
    }
    const std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    if (key == "frame") {
        TakeNumber(value, m_frame);
    } else if (key == "total_size") {
        TakeNumber(value, m_bytes);
    } else if (key == "out_time_us") {
        TakeNumber(value, m_microseconds);
    } else if (key == "bitrate") {
        value.erase(0, value.find_first_not_of(' '));
        m_bitrate = value.empty() ? "N/A" : value;
    } else if (key == "progress") {
        // total_size counts bytes, so dividing by 1024 passes kilobytes: 2048000 bytes shows as
        // 2000.
        return ProgressLine::Format(m_frame, m_bytes / 1024, GetShownSeconds(), m_bitrate);
    }
    return {};
}
