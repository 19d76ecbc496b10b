#include <gtest/gtest.h>

#include "profiles/ProfileParameters.h"

namespace {

ProfileParameters Fill(const std::string& typeName, ProfileItemType type,
                       const ProfileParameterList& parameters) {
    ProfileParameters record;
    FillProfileParameters(typeName, type, parameters, record);
    return record;
}

}  // namespace

TEST(ProfileParametersTest, TextFieldsAreCopiedVerbatimAndMissingKeysAreEmpty) {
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

TEST(ProfileParametersTest, FirstOfDuplicateNamesWins) {
    const ProfileParameterList parameters = {{"videobitrate", "1000000"},
                                             {"VideoBitrate", "2000000"}};
    EXPECT_EQ(LookupProfileParameter(parameters, "VIDEOBITRATE"), "1000000");
    EXPECT_EQ(Fill("video", PROFILE_ITEM_VIDEO, parameters).videoBitrate, "1000000");
}

TEST(ProfileParametersTest, FlagsFollowTheBoolRule) {
    struct Case {
        const char* value;
        int expected;
    };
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
    const auto absent = Fill("video", PROFILE_ITEM_VIDEO, {});
    EXPECT_EQ(absent.disableAudio, 0);
    EXPECT_EQ(absent.disableVideo, 0);
}

TEST(ProfileParametersTest, AudioItemAlwaysDisablesVideo) {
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
    FillProfileParameters("video", PROFILE_ITEM_VIDEO, {{"renamepostfix", "x"}}, record);
    EXPECT_EQ(record.renamePostfix, "_new");
    EXPECT_EQ(record.renameIfExists, 1);
}
