/*
 * Parses a rate text into bits per second. It peels suffixes off the end in a fixed order: B
 * first, then i, then one prefix letter. What is left is read as a plain decimal with
 * std::from_chars.
 */
#include "contract/BitRate.h"

#include <charconv>
#include <cmath>

bool BitRate::Parse(std::string_view text, double& bitsPerSecond) {
    double scale = 1;
    if (!text.empty() && text.back() == 'B') {
        scale = 8;
        text.remove_suffix(1);
    }
    bool binary = false;
    if (!text.empty() && text.back() == 'i') {
        binary = true;
        text.remove_suffix(1);
    }
    const double unit = binary ? 1024 : 1000;
    int power = 0;
    if (!text.empty()) {
        switch (text.back()) {
            case 'k':
            case 'K':
                power = 1;
                break;
            case 'M':
                power = 2;
                break;
            case 'G':
                power = 3;
                break;
            default:
                break;
        }
    }
    if (power > 0) {
        text.remove_suffix(1);
    } else if (binary) {
        // An i needs a prefix letter before it, so "5i" is refused.
        return false;
    }
    // A sign, a space or a hexadecimal number are not a rate; from_chars takes none of them
    // but a leading minus, which the bound below refuses.
    if (text.empty() || (!(text.front() >= '0' && text.front() <= '9') && text.front() != '.')) {
        return false;
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (failure != std::errc() || stop != end || !std::isfinite(value) || value < 0) {
        return false;
    }
    // Example: "1.5MiB" sheds B (scale 8), i (unit 1024) and M (power 2), leaving 1.5, so 1.5 × 8
    // × 1024² = 12582912; "128k" gives 128000.
    bitsPerSecond = value * scale * std::pow(unit, power);
    return std::isfinite(bitsPerSecond);
}
