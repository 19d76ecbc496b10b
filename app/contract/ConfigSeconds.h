#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

// Times in the program folder's config file, in seconds, read alike on both sides.
class ConfigSeconds {
public:
    // A time in the config file, in seconds ("60", "2.5"), as milliseconds: the default for an
    // empty or malformed text, for a negative one and for one above a day; 0 for "0". The
    // whole text must be the number, read with "." whatever the locale: a slip never turns a
    // limit off.
    static int ParseMs(std::string_view seconds, int defaultMs) {
        double value = -1.0;
        const char* end = seconds.data() + seconds.size();
        const auto [stop, failure] = std::from_chars(seconds.data(), end, value);
        if (failure != std::errc() || stop != end || !(value >= 0) || value > 24 * 3600) {
            return defaultMs;
        }
        return static_cast<int>(value * 1000 + 0.5);
    }
    // A time for a message: "25 s", or "250 ms" when it is no whole number of seconds.
    static std::string DescribeMs(int ms) {
        return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    }
};
