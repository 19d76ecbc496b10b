/*
 * Turns typed sizes into whole bytes, and byte counts into short readable text. Parse reads a
 * decimal number that may use one '.' or ',' as its mark, then looks up the rest of the text,
 * trimmed and lower-cased, in kUnits. Format divides by the largest power of 1000 that fits and
 * keeps one truncated decimal.
 */
#include "engine/SizeLimitText.h"

#include <cmath>

#include "mvutil/CStringUtil.h"

namespace {

struct Unit {
    const char* name;
    double factor;
};

// Every name is lower case because Parse lowers the suffix before comparing; the empty name lets a
// bare number count bytes.
constexpr Unit kUnits[] = {
    {"", 1.0},
    {"b", 1.0},
    {"k", 1e3},
    {"kb", 1e3},
    {"m", 1e6},
    {"mb", 1e6},
    {"g", 1e9},
    {"gb", 1e9},
    {"kib", 1024.0},
    {"mib", 1048576.0},
    {"gib", 1073741824.0},
};

}  // namespace

bool SizeLimitText::Parse(const std::string& text, long long& bytes) {
    std::string number;
    std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) {
        return false;
    }
    bool dot = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            number.push_back(c);
        } else if ((c == '.' || c == ',') && !dot) {
            dot = true;
            number.push_back('.');
        } else {
            break;
        }
    }
    if (number.empty() || number == ".") {
        return false;
    }
    std::string unit = CStringUtil::ToLower(text.substr(at));
    unit.erase(0, unit.find_first_not_of(" \t"));
    unit.erase(unit.find_last_not_of(" \t") + 1);
    for (const Unit& known : kUnits) {
        if (unit == known.name) {
            const double value = CStringUtil::ToDouble(number, 0.0) * known.factor;
            // Written as a negation so that zero and fractions under one byte fail: "0.4k" gives
            // 400 and passes, while "0.5" gives 0.5 and fails.
            if (!(value >= 1.0) || value > static_cast<double>(kLargest)) {
                return false;
            }
            bytes = static_cast<long long>(std::floor(value));
            return true;
        }
    }
    return false;
}

std::string SizeLimitText::Format(long long bytes) {
    struct Scale {
        long long size;
        const char* name;
    };
    static constexpr Scale kScales[] = {{1000000000LL, "GB"}, {1000000LL, "MB"}, {1000LL, "kB"}};
    for (const Scale& scale : kScales) {
        if (bytes >= scale.size) {
            // Example: 9,650,000 bytes at the MB scale gives tenths 96, so "9.6 MB", cut rather
            // than rounded.
            const long long tenths = bytes / (scale.size / 10);
            std::string text = std::to_string(tenths / 10);
            if (tenths % 10 != 0) {
                text += "." + std::to_string(tenths % 10);
            }
            return text + " " + scale.name;
        }
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

const char* SizeLimitText::DescribeUnits() {
    return "k, M, G count in powers of 1000; KiB, MiB, GiB in powers of 1024";
}
