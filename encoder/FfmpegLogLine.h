#pragma once

#include <string>
#include <string_view>

// One line of ffmpeg's log as `convert` has it written (-loglevel level+info): "[error] text",
// or "[name @ 0x...] [error] text" for a line of one of its parts (a decoder, a demuxer).
struct FfmpegLogLine {
    std::string_view level;  // "error", "info", ...; empty for a line without a tag
    std::string shown;       // the line without its level tag, as it is passed on
    std::string message;     // without the part's name either
    bool fromPart = false;   // the line names one of ffmpeg's parts

    static FfmpegLogLine Parse(const std::string& line);
    // The levels that name a cause.
    bool IsError() const;
};
