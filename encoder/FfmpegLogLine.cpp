/*
 * Splits one line of ffmpeg's log into its level tag, the text passed on and the bare message.
 * Parse first steps past a leading "[name @ ...] " prefix, then takes the next bracket as the
 * level only if kLevels holds it; IsError then checks that level against the error levels.
 */
#include "encoder/FfmpegLogLine.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 9> kLevels = {
    "quiet", "panic", "fatal", "error", "warning", "info", "verbose", "debug", "trace"};
constexpr std::array<std::string_view, 3> kErrorLevels = {"panic", "fatal", "error"};

}  // namespace

FfmpegLogLine FfmpegLogLine::Parse(const std::string& line) {
    std::size_t at = 0;
    if (line.rfind('[', 0) == 0) {
        const std::size_t close = line.find("] ");
        // For "[error] text", no " @ " comes before the first "] ", so at stays 0 and the tag is
        // read from the start, giving shown "text".
        if (close != std::string::npos && line.find(" @ ") < close) {
            at = close + 2;
        }
    }
    FfmpegLogLine parsed{{}, line, line.substr(at), at != 0};
    const std::size_t close = line.compare(at, 1, "[") == 0 ? line.find("] ", at) : line.npos;
    if (close == std::string::npos) {
        return parsed;
    }
    const auto known = std::find(kLevels.begin(), kLevels.end(),
                                 std::string_view(line).substr(at + 1, close - at - 1));
    if (known != kLevels.end()) {
        parsed.level = *known;
        parsed.shown = line.substr(0, at) + line.substr(close + 2);
        parsed.message = line.substr(close + 2);
    }
    return parsed;
}

bool FfmpegLogLine::IsError() const {
    return std::find(kErrorLevels.begin(), kErrorLevels.end(), level) != kErrorLevels.end();
}
