/*
 * Table-driven checks of splitting, elapsed-time formatting, Base64, the hex cipher and
 * shell-style quoting of names from the utility library. Each test loops over literal cases, calls
 * one static function and compares the result with the expected text. The Base64 line-break test
 * cuts the encoded text at CR LF pairs with Split itself, so the two functions are checked
 * together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mvutil/CStringUtil.h"

TEST(CStringUtilTest, SplitTable) {
    struct Case {
        const char* text;
        const char* separator;
        int limit;
        std::vector<std::string> pieces;
    };
    // Limit 0 splits at every separator and replaces each empty piece with the filler ("x" here).
    // A positive limit caps the piece count and leaves the rest unsplit, and limit 1 returns the
    // text untouched, even when it is empty. Matching is case-sensitive, and an empty separator
    // does not split.
    const Case cases[] = {
        {"a,,b", ",", 0, {"a", "x", "b"}},
        {"a,b,c", ",", 2, {"a", "b,c"}},
        {"a,b,c", ",", 3, {"a", "b", "c"}},
        {"a,b,c", ",", 9, {"a", "b", "c"}},
        {"", ",", 0, {"x"}},
        {",", ",", 0, {"x", "x"}},
        {",a,", ",", 0, {"x", "a", "x"}},
        {"a,b", ",", 1, {"a,b"}},
        {"", ",", 1, {""}},
        {"one", ",", 0, {"one"}},
        {"a::b:c", "::", 0, {"a", "b:c"}},
        {"aXbxc", "x", 0, {"aXb", "c"}},
        {"a,b", "", 0, {"a,b"}},
        {"", "", 0, {"x"}},
    };
    for (const Case& c : cases) {
        // The leading "before" shows that Split appends to the vector instead of clearing it; it
        // is erased before comparing.
        std::vector<std::string> pieces = {"before"};
        EXPECT_EQ(CStringUtil::Split(c.text, c.separator, pieces, c.limit, "x"), 0);
        pieces.erase(pieces.begin());
        EXPECT_EQ(pieces, c.pieces)
            << '"' << c.text << "\" at \"" << c.separator << "\" limit " << c.limit;
    }
}

TEST(CStringUtilTest, FormatTimeTable) {
    struct Case {
        const char* format;
        std::uint32_t seconds;
        const char* expected;
    };
    // Integer conversions take hours, minutes and seconds in turn, and hours do not wrap. For
    // example, 4294967295 is 1193046 hours with 1695 seconds left, which are 28 minutes and 15
    // seconds. Width, precision, flags and length modifiers are kept, so 918611 seconds give "
    // 255|a  |B".
    const Case cases[] = {
        {"%02d:%02d:%02d", 0, "00:00:00"},
        {"%02d:%02d:%02d", 3725, "01:02:05"},
        {"%02d:%02d:%02d", 86399, "23:59:59"},
        {"%02d:%02d:%02d", 360000, "100:00:00"},
        {"%02d:%02d:%02d", 4294967295u, "1193046:28:15"},
        {"%dh %dm %ds", 3725, "1h 2m 5s"},
        {"%d:%02u (%%)", 7265, "2:01 (%)"},
        {"%5.3d|%-3x|%X", 3600 * 255 + 60 * 10 + 11, "  255|a  |B"},
        {"%ld-%hd-%lld", 3725, "1-2-5"},
        {"hours only: %d", 7200, "hours only: 2"},
        // Conversions that are not integers, or that have no number left, stay as written.
        {"%s %n %d", 3725, "%s %n 1"},
        {"%d %d %d %d", 3725, "1 2 5 %d"},
        {"%99999999d|%d", 3725, "%99999999d|1"},
        {"end %", 60, "end %"},
        {"end %05", 60, "end %05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CStringUtil::FormatTime(c.format, c.seconds), c.expected) << c.format;
    }
    EXPECT_EQ(CStringUtil::FormatTimeDefault(3725), "01:02:05");
    EXPECT_EQ(CStringUtil::FormatTimeDefault(360000), "100:00:00");
}

TEST(CStringUtilTest, Base64KnownValues) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(CStringUtil::GetBase64String(plain), encoded);
        EXPECT_EQ(CStringUtil::GetDeBase64String(encoded), plain) << encoded;
    }
}

TEST(CStringUtilTest, Base64LineBreaksFollowTheCompleteGroups) {
    struct Case {
        std::size_t bytes;
        std::vector<std::size_t> lineLengths;  // lengths of the pieces between CR LF pairs
    };
    // Each full 57-byte block becomes a 76-character line followed by CR LF, so 57 bytes end with
    // an empty piece. 56 bytes make 19 groups, 76 characters, with no break, because the last
    // group is incomplete.
    const Case cases[] = {
        {3, {4}},      {2, {4}},      {56, {76}},      {57, {76, 0}},      {58, {76, 4}},
        {59, {76, 4}}, {60, {76, 4}}, {113, {76, 76}}, {114, {76, 76, 0}}, {116, {76, 76, 4}},
    };
    for (const Case& c : cases) {
        std::string data(c.bytes, '\0');
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<char>(i * 37 + 11);
        }
        const std::string encoded = CStringUtil::GetBase64String(data);
        std::vector<std::string> lines;
        CStringUtil::Split(encoded, "\r\n", lines, 0, "");
        std::vector<std::size_t> lengths;
        for (const std::string& line : lines) {
            lengths.push_back(line.size());
        }
        EXPECT_EQ(lengths, c.lineLengths) << c.bytes << " bytes";
        // Padding is one = per missing byte of the last group: 58 bytes leave 1 byte over, so (3 -
        // 1) % 3 gives two =.
        EXPECT_EQ(std::count(encoded.begin(), encoded.end(), '='), (3 - c.bytes % 3) % 3)
            << c.bytes << " bytes";
        EXPECT_EQ(CStringUtil::GetDeBase64String(encoded), data) << c.bytes << " bytes";
    }
}

TEST(CStringUtilTest, Base64DecodingSkipsWhatIsNotInTheAlphabet) {
    // Characters outside the alphabet, including whitespace and =, are skipped. A leftover pair of
    // characters yields one byte, and a single leftover character yields none.
    const std::pair<const char*, std::string> cases[] = {
        {"Zm9v\r\nYmFy", "foobar"},
        {" Zm 9v!\tYg", "foob"},
        {"Zm9vYmE", "fooba"},
        {"Zm", "f"},
        {"Z", ""},
        {"====", ""},
        {"AAAA", std::string(3, '\0')},
    };
    for (const auto& [text, decoded] : cases) {
        EXPECT_EQ(CStringUtil::GetDeBase64String(text), decoded) << text;
    }
}

TEST(CStringUtilTest, EncryptKnownValuesAndRoundTrips) {
    // Key "a" starts at 97; key "aaaaa" sums to 435 and folds to 180.
    EXPECT_EQ(CStringUtil::Encrypt("AB", "a"), "A246");
    EXPECT_EQ(CStringUtil::Encrypt("A", "aaaaa"), "F5");
    EXPECT_EQ(CStringUtil::Encrypt("A", ""), "41");
    EXPECT_EQ(CStringUtil::Decrypt("A246", "a"), "AB");
    EXPECT_EQ(CStringUtil::Decrypt("f5", "aaaaa"), "A");

    const std::string key = "Pass phrase ~!";
    for (const std::string& plain :
         {std::string(), std::string("The quick brown fox, 1234567890 {}[]~"),
          std::string("Vidéo “cut” – 映画"), std::string(300, 'z')}) {
        const std::string cipher = CStringUtil::Encrypt(plain, key);
        // Each byte becomes two upper-case hex digits, so the cipher is twice as long; the "f5"
        // case shows that Decrypt also accepts lower case.
        EXPECT_EQ(cipher.size(), plain.size() * 2);
        EXPECT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(CStringUtil::Decrypt(cipher, key), plain);
        if (!plain.empty()) {
            // A different key must not reproduce the text, which confirms that the key is used.
            EXPECT_NE(CStringUtil::Decrypt(cipher, "other key"), plain);
        }
    }
    // A lone last digit ends the text instead of adding a stray byte.
    EXPECT_EQ(CStringUtil::Decrypt("A2464", "a"), "AB");
}

// One name a line: a name that would break the line, or could pass for a quoted one, is written
// as `ls --quoting-style=shell-escape` writes it; every other name as it is.
TEST(CStringUtilTest, QuoteForLineTable) {
    // Spaces, parentheses, $ and UTF-8 bytes stay bare. A newline, tab or control byte becomes a
    // $'\n' or octal $'\001' piece between single-quoted runs, and a single quote is written as
    // \'.
    const std::pair<std::string, std::string> rows[] = {
        {"/out/clip_1.mp3", "/out/clip_1.mp3"},
        {"/out/my clip(1).mp3", "/out/my clip(1).mp3"},
        {"\xc3\xa9t\xc3\xa9 $x.mp3", "\xc3\xa9t\xc3\xa9 $x.mp3"},
        {"/out/two\nlines.mp3", "'/out/two'$'\\n''lines.mp3'"},
        {"it's\t\x01.mp3", "'it'\\''s'$'\\t'$'\\001''.mp3'"},
        {"'quoted'", "\\''quoted'\\'"},
        {"", ""},
    };
    for (const auto& [text, quoted] : rows) {
        EXPECT_EQ(CStringUtil::QuoteForLine(text), quoted) << text;
    }
}
