#pragma once

#include <string>

// Sizes as people type and read them: "10M", "9.5 MB", "8MiB", "25000k". k, M and G count in
// powers of 1000, KiB, MiB and GiB in powers of 1024; "B" may follow and letter case does not
// matter. A bare number counts bytes. "," is taken as the decimal mark too.
class SizeLimitText {
public:
    // The most bytes a limit may name (1 PB), so that every size fits its arithmetic.
    static constexpr long long kLargest = 1000000000000000LL;

    // True with the size in whole bytes (rounded down); false for empty text, no number, an
    // unknown unit, zero, or more than kLargest.
    static bool Parse(const std::string& text, long long& bytes);
    // "9.6 MB", "10 MB", "750 kB", "512 bytes": powers of 1000 with one decimal at most, cut
    // rather than rounded, so that a size under a limit never reads as the limit.
    static std::string Format(long long bytes);
    // The units Parse takes, for help texts.
    static const char* DescribeUnits();
};
