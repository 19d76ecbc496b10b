#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

// Checks a family of results: each keeps the integer value that callers and files rely on, and
// each has a text of its own, so a message names the one thing that happened. A value outside
// the family still gets some text.
template <typename Result, typename Describe>
void ExpectResultFamily(const std::vector<std::pair<Result, int>>& family, Describe describe) {
    std::set<std::string> texts;
    for (const auto& [result, value] : family) {
        EXPECT_EQ(static_cast<int>(result), value);
        const std::string text = describe(result);
        EXPECT_FALSE(text.empty()) << value;
        EXPECT_TRUE(texts.insert(text).second) << value << " shares its text: " << text;
    }
    EXPECT_FALSE(std::string(describe(static_cast<Result>(99))).empty());
}
