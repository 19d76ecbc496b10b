#pragma once

#include <string_view>

// A bit rate as a profile writes it and ffmpeg reads it: a decimal number (a fraction and an
// exponent allowed, no sign), then an optional prefix, then an optional "B" for bytes. k, M and
// G count in powers of 1000, Ki, Mi and Gi in powers of 1024. The letter case is ffmpeg's: only
// k may also be written K; a small m or g is no rate, as ffmpeg would read m as a thousandth.
// The catalogue check, the size planner and `convert`'s size fitting all read rates here, so
// one value means one rate everywhere.
class BitRate {
public:
    // True with the rate in bits per second; false for anything else, a negative or infinite
    // number included.
    static bool Parse(std::string_view text, double& bitsPerSecond);
    // The rule above in one sentence, for help texts and messages.
    static constexpr std::string_view kUnits =
        "k (or K), M and G count in powers of 1000, Ki, Mi and Gi in powers of 1024, a B after "
        "them counts bytes; M and G are capitals, as ffmpeg reads m as a thousandth";
};
