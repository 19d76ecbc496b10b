#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "contract/EncoderContract.h"

// The encoder's progress line, as `convert` writes it and the engine reads it.
class ProgressLine {
public:
    // A progress line starts with one of the two prefixes and carries the position reached, in
    // seconds, after TIME_KEY and before BITRATE_KEY:
    //   frame=75 size=312kB time=3.00 bitrate=851.2kbits/s\r
    static constexpr std::string_view FRAME_PREFIX = "frame=";
    static constexpr std::string_view SIZE_PREFIX = "size=";
    static constexpr std::string_view TIME_KEY = "time=";
    static constexpr std::string_view BITRATE_KEY = "bitrate=";

    // One progress line, line end included. sizeKiB counts 1024-byte units; bitrate is the text
    // after BITRATE_KEY ("851.2kbits/s", or "N/A" before the encoder knows it).
    static std::string Format(long long frame, long long sizeKiB, double seconds,
                              const std::string& bitrate) {
        // Past 10^15 s (no real position) the value is held there rather than overflow.
        const double held = seconds < 1e15 ? seconds : 1e15;
        const long long hundredths = held > 0 ? static_cast<long long>(held * 100 + 0.5) : 0;
        const long long fraction = hundredths % 100;
        return "frame=" + std::to_string(frame) + " size=" + std::to_string(sizeKiB) +
               "kB time=" + std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") +
               std::to_string(fraction) + " bitrate=" + bitrate + EncoderContract::LINE_END;
    }

    // Whether the line, already lower-cased, is a progress line (case matters: the engine
    // lower-cases every line before it looks).
    static constexpr bool IsProgress(std::string_view lowerLine) {
        return lowerLine.substr(0, FRAME_PREFIX.size()) == FRAME_PREFIX ||
               lowerLine.substr(0, SIZE_PREFIX.size()) == SIZE_PREFIX;
    }

    // Results of Parse.
    enum ParseResult : int {
        PARSE_TIME = 1,           // a progress line with a position: seconds is set
        PARSE_NO_TIME = 0,        // a progress line without TIME_KEY: nothing to take
        PARSE_NOT_PROGRESS = -1,  // no BITRATE_KEY after the first character
    };
    // Reads the position from a lower-cased progress line. The position is the decimal number
    // at the start of the text between TIME_KEY and BITRATE_KEY, read with "." as the decimal
    // point whatever the process's locale (as atof reads it, but never with a ","). No number,
    // or TIME_KEY after BITRATE_KEY, gives 0. Keys at the very start of the line do not count.
    static int Parse(std::string_view line, double& seconds) {
        const std::size_t bitrate = line.find(BITRATE_KEY);
        if (bitrate == std::string_view::npos || bitrate == 0) {
            return PARSE_NOT_PROGRESS;
        }
        const std::size_t time = line.find(TIME_KEY);
        if (time == std::string_view::npos || time == 0) {
            return PARSE_NO_TIME;
        }
        const std::size_t start = time + TIME_KEY.size();
        seconds = start < bitrate ? LeadingNumber(line.substr(start, bitrate - start)) : 0.0;
        return PARSE_TIME;
    }

private:
    static double LeadingNumber(std::string_view text) {
        std::size_t first = 0;
        while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) {
            ++first;
        }
        if (first < text.size() && text[first] == '+') {
            ++first;
        }
        double value = 0.0;
        const char* begin = text.data() + first;
        if (std::from_chars(begin, text.data() + text.size(), value).ec != std::errc()) {
            return 0.0;
        }
        return value;
    }
};
