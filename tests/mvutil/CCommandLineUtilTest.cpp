/*
 * Checks that SplitArguments follows the quoting rules the cases spell out and that QuoteArgument
 * produces text it splits back exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mvutil/CCommandLineUtil.h"

namespace {

// Wraps the out-parameter call so each expectation compares one returned vector.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> arguments;
    CCommandLineUtil::SplitArguments(line, arguments);
    return arguments;
}

}  // namespace

TEST(CCommandLineUtilTest, SplitsByTheRuntimeQuotingRules) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Split(""), V{});
    EXPECT_EQ(Split("   "), V{});
    EXPECT_EQ(Split("a  b\tc"), (V{"a", "b", "c"}));
    EXPECT_EQ(Split("\"a b\" c"), (V{"a b", "c"}));
    EXPECT_EQ(Split("\"\" x"), (V{"", "x"}));
    // A backslash not followed by a quote is kept as it stands.
    EXPECT_EQ(Split("a\\b"), (V{"a\\b"}));
    EXPECT_EQ(Split("a\\\\\"b c\""), (V{"a\\b c"}));  // 2n backslashes: n, quote groups
    EXPECT_EQ(Split("a\\\"b"), (V{"a\"b"}));          // 2n+1: n and a literal quote
    EXPECT_EQ(Split("\"a\"\"b\""), (V{"a\"b"}));      // doubled quote inside a group
    // Quote groups join the text around them into one argument.
    EXPECT_EQ(Split("x\"y z\"w"), (V{"xy zw"}));
}

TEST(CCommandLineUtilTest, HostileArgumentsRoundTrip) {
    const std::vector<std::string> hostile = {
        "/tmp/plain.avi",
        "/tmp/with space/clip.avi",
        "/tmp/quote\"inside.avi",
        "/tmp/\"\"two\"\"quotes",
        "/tmp/trailing backslash\\",
        "/tmp/back\\\"slash-quote",
        "/tmp/$HOME and `date`.mp4",
        "-leading-dash.mp4",
        "/tmp/vidéos/日本語 ç.mkv",
        "/tmp/tab\there",
        "/tmp/semi;colon|pipe&amp>redir<*?.avi",
        "",
        "\\\\\\",
        "'single' quotes",
    };
    std::string line;
    // Two spaces between quoted arguments show that runs of blanks add no empty arguments, while
    // the quoted empty string still comes back as one.
    for (const std::string& argument : hostile) {
        line += CCommandLineUtil::QuoteArgument(argument) + "  ";
    }
    EXPECT_EQ(Split(line), hostile);
}
