/*
 * Checks the utility library's text-to-value conversions, prefix and suffix tests, placeholder
 * filling and chained string builder. Each case passes a literal to one static call and compares
 * the result. Most cases are tables run in a loop, with the input streamed into the failure
 * message. One test runs under a decimal-comma locale, held by a scoped guard for the test's
 * duration.
 */
#include <gtest/gtest.h>

#include "mvutil/CStringBuilder.h"
#include "mvutil/CStringUtil.h"
#include "support/CommaLocale.h"

TEST(CStringUtilTest, ToIntFallsBackOnlyForBlankText) {
    struct Case {
        const char* text;
        int expected;
    };
    // Only empty or all-whitespace text yields the fallback. Text with no leading digits yields 0,
    // trailing junk is ignored, and values past the int range clamp to its limits, e.g.
    // 99999999999 gives 2147483647.
    for (const Case& c : {Case{" 42 ", 42}, Case{"", -7}, Case{"   ", -7}, Case{"abc", 0},
                          Case{"12abc", 12}, Case{"-3", -3}, Case{"+8", 8},
                          Case{"99999999999", 2147483647}, Case{"-99999999999", -2147483647 - 1}}) {
        EXPECT_EQ(CStringUtil::ToInt(c.text, -7), c.expected) << '"' << c.text << '"';
    }
}

TEST(CStringUtilTest, ToDoubleFollowsTheSameRule) {
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble(" 1.85 ", 9.0), 1.85);
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble("", 9.0), 9.0);
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble(" \t", 9.0), 9.0);
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble("x", 9.0), 0.0);
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble("2.5fps", 9.0), 2.5);
}

// The window's toolkit switches the process to the user's locale; settings text keeps "." as
// its decimal mark all the same.
TEST(CStringUtilTest, NumbersReadTheSameUnderADecimalCommaLocale) {
    const ScopedCommaLocale comma;
    // Without an active comma locale, the checks below would pass in the C locale and prove
    // nothing about the comma case.
    ASSERT_TRUE(comma.Active());
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble("1.85", 9.0), 1.85);
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble(" 29.970 ", 9.0), 29.97);
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble("2,5", 9.0), 2.0) << "\",\" ends the number";
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble("1e3", 9.0), 1000.0);
    EXPECT_DOUBLE_EQ(CStringUtil::ToDouble("0x10", 9.0), 16.0) << "atof reads hexadecimal too";
    EXPECT_EQ(CStringUtil::ToInt("1.000", -7), 1) << "no thousands grouping";
    EXPECT_EQ(CStringUtil::ToInt(" -12abc", -7), -12);
}

TEST(CStringUtilTest, ToBoolIsTrueOnlyForTheWordTrue) {
    // Empty text returns the fallback. Unlike the number readers, nothing is trimmed, so " true"
    // is false; only a case-insensitive match of the whole word counts.
    EXPECT_EQ(CStringUtil::ToBOOL("", 1), 1);
    EXPECT_EQ(CStringUtil::ToBOOL("", 0), 0);
    for (const char* yes : {"true", "TRUE", "True", "TrUe"}) {
        EXPECT_EQ(CStringUtil::ToBOOL(yes, 0), 1) << yes;
    }
    for (const char* no : {"false", " true", "true ", "1", "yes", "on"}) {
        EXPECT_EQ(CStringUtil::ToBOOL(no, 1), 0) << no;
    }
}

TEST(CStringUtilTest, PrefixAndSuffixTests) {
    // The third argument turns on case-insensitive matching. An empty prefix or suffix matches,
    // and a text shorter than the pattern does not.
    EXPECT_FALSE(CStringUtil::IsStartWith("Frame=1", "frame=", false));
    EXPECT_TRUE(CStringUtil::IsStartWith("Frame=1", "frame=", true));
    EXPECT_TRUE(CStringUtil::IsStartWith("anything", "", false));
    EXPECT_FALSE(CStringUtil::IsStartWith("fr", "frame=", true));
    EXPECT_TRUE(CStringUtil::IsEndWith("clip.AVI", ".avi", true));
    EXPECT_FALSE(CStringUtil::IsEndWith("clip.AVI", ".avi", false));
    EXPECT_TRUE(CStringUtil::IsEndWith("x", "", false));
    EXPECT_FALSE(CStringUtil::IsEndWith("vi", ".avi", true));
}

// Language texts are data: whatever a translation holds, only its placeholders are filled.
TEST(CStringUtilTest, FillPlaceholdersFillsOnlyThePlaceholdersInOnePass) {
    // %s and %d take the next argument in turn, %N takes argument N, and %% gives one %. Anything
    // else, including a placeholder with no argument left, stays as written. Inserted arguments
    // are not scanned again, so "%2 and %s" survives.
    const struct {
        const char* text;
        std::vector<std::string> arguments;
        const char* filled;
    } cases[] = {
        {"Converting... %d%%", {"42"}, "Converting... 42%"},
        {"Converting %s", {"clip.mp4"}, "Converting clip.mp4"},
        {"%1% - %2", {"7", "Morvane"}, "7% - Morvane"},
        {"%2 vor %1", {"a", "b"}, "b vor a"},
        {"%s and %s", {"x", "y"}, "x and y"},
        {"%1 %3 %n %x %", {"a"}, "a %3 %n %x %"},
        {"%s %s", {"one"}, "one %s"},
        {"%1", {"%2 and %s"}, "%2 and %s"},
        {"Grüße %1", {"ü"}, "Grüße ü"},
        {"", {"unused"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CStringUtil::FillPlaceholders(c.text, c.arguments), c.filled) << c.text;
    }
}

TEST(CStringBuilderTest, AppendsAndFormatsPiecesOfAnyLength) {
    CStringBuilder builder;
    const std::string longPiece(100000, 'x');
    // Append and AppendEx return the builder itself, so calls chain; the 100000-character piece
    // checks that a long piece arrives whole.
    builder.Append("a ")->AppendEx("%s=%d ", "n", 42)->Append(longPiece);
    const std::string text = builder.ToCString();
    EXPECT_EQ(text.substr(0, 7), "a n=42 ");
    EXPECT_EQ(text.size(), 7 + longPiece.size());

    // Appending to the copy leaves the original one character shorter, so the two do not share
    // text.
    CStringBuilder copy(builder);
    copy.Append("!");
    EXPECT_EQ(builder.ToCString().size() + 1, copy.ToCString().size());
    EXPECT_EQ(CStringBuilder("start").ToCString(), "start");
}

TEST(CStringBuilderTest, PieceStopsAtNul) {
    CStringBuilder builder;
    // Only the bytes before the embedded NUL are appended, so "cd" is lost.
    builder.Append(std::string("ab\0cd", 5))->Append("e");
    EXPECT_EQ(builder.ToCString(), "abe");
}
