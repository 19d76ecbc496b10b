/*
 * Tests FillProfileParameters, which turns an item's type and its name/value parameter list into a
 * ProfileParameters record, and LookupProfileParameter. Text fields are copied as given, with keys
 * matched in any letter case and the first of duplicate keys winning. The four flags become 1 only
 * for true or TRUE, the useavisynth value picks a source filter, and an audio item forces video
 * off. Fields the filler does not own, such as the rename settings, keep whatever the caller put
 * there.
 */
#include <gtest/gtest.h>

#include "profiles/ProfileParameters.h"

namespace {

ProfileParameters Fill(const std::string& typeName, ProfileItemType type,
                       const ProfileParameterList& parameters) {
    // The record starts from its defaults, so any field the list does not set shows its default.
    ProfileParameters record;
    FillProfileParameters(typeName, type, parameters, record);
    return record;
}

}  // namespace

TEST(ProfileParametersTest, TextFieldsAreCopiedVerbatimAndMissingKeysAreEmpty) {
    // Key case is ignored and values keep their spaces, as " Original " shows, while keys not
    // given leave their fields empty.
    const ProfileParameters record = Fill("video", PROFILE_ITEM_VIDEO,
                                          {{"Extension", "mp4"},
                                           {"VIDEOBITRATE", " Original "},
                                           {"framesize", "640*480"},
                                           {"additional", "-preset fast -crf 23"},
                                           {"vtag", "xvid"},
                                           {"avisynth_fps", "25"}});
    EXPECT_EQ(record.itemTypeName, "video");
    EXPECT_EQ(record.itemType, PROFILE_ITEM_VIDEO);
    EXPECT_EQ(record.extension, "mp4");
    EXPECT_EQ(record.videoBitrate, " Original ");
    EXPECT_EQ(record.frameSize, "640*480");
    EXPECT_EQ(record.additionalArguments, "-preset fast -crf 23");
    EXPECT_EQ(record.videoTag, "xvid");
    EXPECT_EQ(record.scriptFrameRate, "25");
    EXPECT_EQ(record.audioFormat, "");
    EXPECT_EQ(record.level, "");
}

// Each catalogue key fills its own field: with every key given a value of its own, a swapped or
// misspelt key shows as a field holding another key's value or none.
TEST(ProfileParametersTest, EachKeyFillsItsOwnField) {
    using Text = std::string ProfileParameters::*;
    struct TextKey {
        const char* key;
        Text field;
    };
    // Each catalogue key is paired with the member it must fill, so one loop can check all twenty
    // through member pointers.
    const TextKey textKeys[] = {
        {"extension", &ProfileParameters::extension},
        {"audioformat", &ProfileParameters::audioFormat},
        {"audiobitrate", &ProfileParameters::audioBitrate},
        {"audiofrequency", &ProfileParameters::audioFrequency},
        {"audiochannels", &ProfileParameters::audioChannels},
        {"audiovolume", &ProfileParameters::audioVolume},
        {"videocompression", &ProfileParameters::videoCompression},
        {"videobitrate", &ProfileParameters::videoBitrate},
        {"framerate", &ProfileParameters::frameRate},
        {"aspect", &ProfileParameters::aspect},
        {"framesize", &ProfileParameters::frameSize},
        {"resizemethod", &ProfileParameters::resizeMethod},
        {"level", &ProfileParameters::level},
        {"coder", &ProfileParameters::coder},
        {"format", &ProfileParameters::format},
        {"interlace", &ProfileParameters::interlace},
        {"vtag", &ProfileParameters::videoTag},
        {"pass", &ProfileParameters::pass},
        {"additional", &ProfileParameters::additionalArguments},
        {"avisynth_fps", &ProfileParameters::scriptFrameRate},
    };
    ProfileParameterList all;
    for (const TextKey& k : textKeys) {
        all.push_back({k.key, std::string("value of ") + k.key});
    }
    const ProfileParameters record = Fill("video", PROFILE_ITEM_VIDEO, all);
    for (const TextKey& k : textKeys) {
        EXPECT_EQ(record.*k.field, std::string("value of ") + k.key) << k.key;
    }
    // renamePostfix belongs to no catalogue key, so it stays empty even with every key set.
    EXPECT_EQ(record.renamePostfix, "");

    struct FlagKey {
        const char* key;
        int ProfileParameters::*field;
    };
    const FlagKey flagKeys[] = {
        {"isdisableaudio", &ProfileParameters::disableAudio},
        {"isdisablevideo", &ProfileParameters::disableVideo},
        {"isameq", &ProfileParameters::sameQuality},
        {"avisynth_convertfps", &ProfileParameters::frameRateConversion},
    };
    // Flags are set one at a time, so a swapped pair shows as the wrong field turning 1. With all
    // four set at once a swap would go unseen.
    for (const FlagKey& set : flagKeys) {
        const ProfileParameters flagged = Fill("video", PROFILE_ITEM_VIDEO, {{set.key, "true"}});
        for (const FlagKey& k : flagKeys) {
            EXPECT_EQ(flagged.*k.field, k.field == set.field ? 1 : 0)
                << set.key << " set, " << k.key << " read";
        }
    }
    EXPECT_EQ(Fill("video", PROFILE_ITEM_VIDEO, {{"useavisynth", "FFmpegSource"}}).sourceFilter,
              SOURCE_FILTER_FFMPEGSOURCE);
}

TEST(ProfileParametersTest, FirstOfDuplicateNamesWins) {
    const ProfileParameterList parameters = {{"videobitrate", "1000000"},
                                             {"VideoBitrate", "2000000"}};
    // The first of two names differing only in case wins, both in the lookup and in the fill.
    EXPECT_EQ(LookupProfileParameter(parameters, "VIDEOBITRATE"), "1000000");
    EXPECT_EQ(Fill("video", PROFILE_ITEM_VIDEO, parameters).videoBitrate, "1000000");
}

TEST(ProfileParametersTest, FlagsFollowTheBoolRule) {
    struct Case {
        const char* value;
        int expected;
    };
    // Only true or TRUE counts as set, while yes, 1, a leading space and false all give 0.
    for (const Case& c : {Case{"TRUE", 1}, Case{"true", 1}, Case{"yes", 0}, Case{"1", 0},
                          Case{" true", 0}, Case{"false", 0}}) {
        const auto record = Fill("video", PROFILE_ITEM_VIDEO,
                                 {{"isdisableaudio", c.value},
                                  {"isameq", c.value},
                                  {"avisynth_convertfps", c.value},
                                  {"isdisablevideo", c.value}});
        SCOPED_TRACE(c.value);
        EXPECT_EQ(record.disableAudio, c.expected);
        EXPECT_EQ(record.sameQuality, c.expected);
        EXPECT_EQ(record.frameRateConversion, c.expected);
        EXPECT_EQ(record.disableVideo, c.expected);
    }
    // With no flag keys at all, both disable flags default to 0.
    const auto absent = Fill("video", PROFILE_ITEM_VIDEO, {});
    EXPECT_EQ(absent.disableAudio, 0);
    EXPECT_EQ(absent.disableVideo, 0);
}

TEST(ProfileParametersTest, AudioItemAlwaysDisablesVideo) {
    // For each tested spelling of the audio type name, an audio item disables video even when its
    // parameters say false. A videoonly item with no key keeps it 0.
    for (const char* typeName : {"audio", "AUDIO", "Audio"}) {
        EXPECT_EQ(Fill(typeName, PROFILE_ITEM_AUDIO, {{"isdisablevideo", "false"}}).disableVideo, 1)
            << typeName;
    }
    EXPECT_EQ(Fill("videoonly", PROFILE_ITEM_VIDEOONLY, {}).disableVideo, 0);
}

TEST(ProfileParametersTest, SourceFilterMapping) {
    struct Case {
        const char* value;
        SourceFilterType expected;
    };
    // Filter names match in any case and Default gives SOURCE_FILTER_DEFAULT. An unknown, empty or
    // absent value gives SOURCE_FILTER_OTHER.
    for (const Case& c : {Case{"FFmpegSource", SOURCE_FILTER_FFMPEGSOURCE},
                          Case{"DIRECTSHOWSOURCE", SOURCE_FILTER_DIRECTSHOWSOURCE},
                          Case{"Default", SOURCE_FILTER_DEFAULT},
                          Case{"avisource", SOURCE_FILTER_OTHER}, Case{"", SOURCE_FILTER_OTHER}}) {
        EXPECT_EQ(Fill("video", PROFILE_ITEM_VIDEO, {{"useavisynth", c.value}}).sourceFilter,
                  c.expected)
            << c.value;
    }
    EXPECT_EQ(Fill("video", PROFILE_ITEM_VIDEO, {}).sourceFilter, SOURCE_FILTER_OTHER);
}

TEST(ProfileParametersTest, ControllerFieldsAreNeverTouched) {
    ProfileParameters record;
    record.renamePostfix = "_new";
    record.renameIfExists = 1;
    // A renamepostfix key in the list is not read, so the caller's rename settings stay as they
    // were.
    FillProfileParameters("video", PROFILE_ITEM_VIDEO, {{"renamepostfix", "x"}}, record);
    EXPECT_EQ(record.renamePostfix, "_new");
    EXPECT_EQ(record.renameIfExists, 1);
}
