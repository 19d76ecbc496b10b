#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileItem.h"
#include "profiles/ProfileSearch.h"
#include "support/Fixtures.h"

namespace {

ProfileItem Item(const std::string& title, const std::string& id, const std::string& description) {
    ProfileItem item;
    item.title = title;
    item.name = id;
    item.description = description;
    return item;
}

}  // namespace

TEST(ProfileSearchTest, AnyWordOfTitleIdOrDescriptionFindsAProfile) {
    const ProfileItem hevc = Item("MP4 HEVC (H.265)/AAC - 1080p (1920x1080)", "mp4-hevc-1080p",
                                  "Full HD 16:9 HEVC/AAC MP4; other shapes get black bars.");
    using Match = ProfileSearch::Match;
    const struct {
        const char* typed;
        Match match;
    } cases[] = {
        {"MP4 HEVC", Match::TitleStart},   // the title's start, as typed
        {"mp4-hevc", Match::TitleStart},   // the id's start
        {"hevc", Match::TitleWords},       // a word inside the title
        {"HEVC 1080", Match::TitleWords},  // several words, any case, any order
        {"1080 hevc", Match::TitleWords},
        {"265", Match::TitleWords},  // "H.265" holds the word "265"
        {"shap", Match::AnyWords},   // the start of a word of the description only
        {"hd hevc", Match::AnyWords},
        {"evc", Match::None},       // words are found by their start
        {"hevc 720", Match::None},  // every word must be there
        {"", Match::None},
        {" - ", Match::None},  // no word at all
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ProfileSearch::Rank(hevc, row.typed), row.match) << row.typed;
    }
    // Letters beyond ASCII are parts of words, not breaks between them.
    EXPECT_EQ(ProfileSearch::Words("Qualität: hoch/HD"),
              (std::vector<std::string>{"qualität", "hoch", "hd"}));
}

TEST(ProfileSearchTest, TheShippedCatalogueAnswersWhatUsersType) {
    ProfileCatalogue catalogue;
    ASSERT_EQ(catalogue.Load(fixtures::BinDir() + "/config/pfile.cf"),
              ProfileCatalogue::LoadResult::Ok);
    const auto find = [&](const std::string& typed) {
        return ProfileSearch::Find(catalogue, typed);
    };
    EXPECT_EQ(find("hevc"),
              (std::vector<std::string>{"MP4 HEVC (H.265)/AAC - 1080p (1920x1080)",
                                        "MP4 HEVC (H.265)/AAC - Same size as source"}));
    // The phones by their title first, then whatever only mentions them.
    const std::vector<std::string> phone = find("phone");
    ASSERT_EQ(phone.size(), 2u);
    EXPECT_EQ(phone[0].rfind("Phone - ", 0), 0u);
    EXPECT_EQ(find("webm").size(), 3u);
    EXPECT_EQ(find("av1"), (std::vector<std::string>{"WebM AV1/Opus - Same size as source"}));
    EXPECT_EQ(find("webm 720"), (std::vector<std::string>{"WebM VP9/Opus - 720p (1280x720)"}));
    // A title's start comes before profiles that merely hold the word.
    const std::vector<std::string> mp3 = find("MP3");
    ASSERT_GE(mp3.size(), 4u);
    EXPECT_EQ(mp3[0], "MP3 - 128 kbit/s");
    EXPECT_EQ(mp3.back().rfind("AVI", 0), 0u) << mp3.back();
    EXPECT_TRUE(find("no such words").empty());
}
