#pragma once

#include <string>
#include <vector>

// The window's size limit choice: the limits it offers, what the box shows for one, and what a
// typed text asks for. The remembered choice is a number of bytes, 0 for none.
class SizeLimitChoice {
public:
    // No limit, then the usual upload limits: 8, 10, 16, 25 and 50 MB.
    static const std::vector<long long>& Presets();
    // noneText for 0, else the size as SizeLimitText writes it ("10 MB").
    static std::string Show(long long bytes, const std::string& noneText);

    enum class Reading {
        NoLimit,   // empty, or the text that stands for no limit (any letter case)
        Limit,     // a size: bytes is set
        NotASize,  // anything else
    };
    static Reading Read(const std::string& text, const std::string& noneText, long long& bytes);
};
