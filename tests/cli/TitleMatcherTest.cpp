/*
 * Checks TitleMatcher's two distances and the three ways they are used: ranking titles nearest a
 * query, resolving a query to one or several candidates by title, id or beginning, and suggesting
 * a near word only when one is close.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/TitleMatcher.h"

TEST(TitleMatcherTest, Distances) {
    // Two substitutions (k to s, e to i) and one added g make three edits.
    EXPECT_EQ(TitleMatcher::EditDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(TitleMatcher::EditDistance("", "abc"), 3u);
    EXPECT_EQ(TitleMatcher::EditDistance("abc", "abc"), 0u);
    // The query is measured against the best-fitting part of the text: "720x" is one edit from
    // "720p", an empty query fits anywhere at no cost, and against empty text every character of
    // the query counts.
    EXPECT_EQ(TitleMatcher::SubstringDistance("720p", "mp4 - 720p (1280x720)"), 0u);
    EXPECT_EQ(TitleMatcher::SubstringDistance("720x", "mp4 - 720p"), 1u);
    EXPECT_EQ(TitleMatcher::SubstringDistance("", "anything"), 0u);
    EXPECT_EQ(TitleMatcher::SubstringDistance("long query", ""), 10u);
}

TEST(TitleMatcherTest, NearestTitlesComeFirst) {
    const std::vector<std::string> titles = {
        "AAC (M4A) - 192 kbit/s",
        "DVD PAL 4:3 (MPEG-2, 720x576)",
        "MP3 - 128 kbit/s",
        "MP3 - 320 kbit/s",
        "MP4 H.264/AAC - 720p (1280x720)",
        "Phone - MP4 H.264 (960x540)",
        "WebM VP9/Opus - 720p (1280x720)",
    };
    const struct {
        std::string query;
        std::string first;
    } cases[] = {
        {"mp4 720", "MP4 H.264/AAC - 720p (1280x720)"},
        {"720 MP4", "MP4 H.264/AAC - 720p (1280x720)"},
        {"mp4 h264 720p", "MP4 H.264/AAC - 720p (1280x720)"},
        {"MP3 - 320 kbits", "MP3 - 320 kbit/s"},
        {"webm", "WebM VP9/Opus - 720p (1280x720)"},
        {"phnoe", "Phone - MP4 H.264 (960x540)"},
        {"dvd", "DVD PAL 4:3 (MPEG-2, 720x576)"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> nearest = TitleMatcher::FindNearest(c.query, titles, 3);
        // Asking for three gives three even when the rest match poorly; a count past the list's
        // size gives the whole list, and an empty list gives none.
        ASSERT_EQ(nearest.size(), 3u);
        EXPECT_EQ(nearest[0], c.first) << c.query;
    }
    EXPECT_EQ(TitleMatcher::FindNearest("x", titles, 100).size(), titles.size());
    EXPECT_TRUE(TitleMatcher::FindNearest("x", {}, 5).empty());
}

TEST(TitleMatcherTest, ResolveByTitleIdOrBeginning) {
    // The last candidate has no id and differs from another title only in letter case, so the
    // cases can tell an exact spelling apart from a case-blind match.
    const std::vector<TitleMatcher::Candidate> candidates = {
        {"MP3 - 128 kbit/s", "mp3-128"},
        {"MP3 - 192 kbit/s", "mp3-192"},
        {"MP4 H.264/AAC - 720p (1280x720)", "mp4-h264-720p"},
        {"MP4 H.264/AAC - 720p, fill the frame (crop)", "mp4-h264-720p-crop"},
        {"FLAC - Lossless", "flac"},
        {"Flac", ""},
    };
    const struct {
        std::string query;
        int result;
        std::vector<std::string> matches;
    } cases[] = {
        {"MP3 - 192 kbit/s", TitleMatcher::ONE_MATCH, {"MP3 - 192 kbit/s"}},
        {"mp3 - 192 KBIT/S", TitleMatcher::ONE_MATCH, {"MP3 - 192 kbit/s"}},
        {"MP3-192", TitleMatcher::ONE_MATCH, {"MP3 - 192 kbit/s"}},
        // A whole id wins over a longer id it begins.
        {"mp4-h264-720p", TitleMatcher::ONE_MATCH, {"MP4 H.264/AAC - 720p (1280x720)"}},
        {"mp4 h.264/aac - 720p,",
         TitleMatcher::ONE_MATCH,
         {"MP4 H.264/AAC - 720p, fill the frame (crop)"}},
        {"mp3", TitleMatcher::SEVERAL_MATCHES, {"MP3 - 128 kbit/s", "MP3 - 192 kbit/s"}},
        // The exact spelling tells two titles apart that differ only in case; "flac" is also
        // the id of the other, so it names both.
        {"Flac", TitleMatcher::ONE_MATCH, {"Flac"}},
        {"flac", TitleMatcher::SEVERAL_MATCHES, {"FLAC - Lossless", "Flac"}},
        {"ogg", TitleMatcher::NO_MATCH, {}},
        {"", TitleMatcher::NO_MATCH, {}},
    };
    for (const auto& c : cases) {
        // The vector starts with a stale entry, so each case also checks that Resolve replaces
        // what was there, leaving it empty when nothing matches.
        std::vector<std::string> matches = {"stale"};
        EXPECT_EQ(TitleMatcher::Resolve(c.query, candidates, matches), c.result) << c.query;
        EXPECT_EQ(matches, c.matches) << c.query;
    }
}

TEST(TitleMatcherTest, NearestWordOnlyWhenClose) {
    const std::vector<std::string> words = {"--profile", "--output", "--overwrite",
                                            "convert",   "command",  "profiles"};
    EXPECT_EQ(TitleMatcher::FindNearestWord("--profle", words), "--profile");
    EXPECT_EQ(TitleMatcher::FindNearestWord("--overwirte", words), "--overwrite");
    EXPECT_EQ(TitleMatcher::FindNearestWord("convrt", words), "convert");
    // "foo" is far from every word, so nothing is suggested rather than the least bad one; an
    // empty list also gives an empty string.
    EXPECT_EQ(TitleMatcher::FindNearestWord("foo", words), "");
    EXPECT_EQ(TitleMatcher::FindNearestWord("x", {}), "");
}
