#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Finds the profile titles a mistyped or partial title most likely meant.
class TitleMatcher {
public:
    // Up to count titles, nearest first, letter case ignored. A title that holds the query's
    // words (or words a few edits from them), in any order, comes before one that merely has a
    // similar length; ties keep the titles' order.
    static std::vector<std::string> FindNearest(const std::string& query,
                                                const std::vector<std::string>& titles,
                                                std::size_t count);

    // Edits (insertions, deletions, replacements of bytes) that turn a into b.
    static std::size_t EditDistance(const std::string& a, const std::string& b);
    // The fewest edits that turn the query into some run of consecutive bytes of the text.
    static std::size_t SubstringDistance(const std::string& query, const std::string& text);
};
