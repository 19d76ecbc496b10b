/*
 * Checks LevelCap::Apply and the VideoLevels table. The first test runs a table of video profiles
 * against a FakeSource whose frame size and frame rate vary by row. It applies the cap to a copy
 * of each profile and compares the resulting extra arguments and level text with the expected
 * ones. The second test queries the level table directly for the lowest fitting level and for
 * lookups by name.
 */
#include <gtest/gtest.h>

#include <string>

#include "contract/VideoLevels.h"
#include "engine/FakeSource.h"
#include "engine/LevelCap.h"
#include "profiles/ProfileParameters.h"

namespace {

// Builds a video-item profile with only the codec, frame size and extra arguments set; rows that
// need more, such as a named level or an audio item, change the returned copy.
ProfileParameters Video(const std::string& codec, const std::string& frameSize,
                        const std::string& additional) {
    ProfileParameters p;
    p.itemTypeName = "video";
    p.itemType = PROFILE_ITEM_VIDEO;
    p.videoCompression = codec;
    p.frameSize = frameSize;
    p.additionalArguments = additional;
    return p;
}

}  // namespace

// Each stream keeps to the rate and buffer of the level it marks, at the lowest level that takes
// its frame and frame rate, from 3.0 up.
TEST(LevelCap, CapsRateAndBufferToTheLevel) {
    // sourceWidth, sourceHeight and frameRate are set on the FakeSource; the profile is copied
    // before the cap, so each row's stored profile is left untouched.
    struct Row {
        const char* name;
        ProfileParameters profile;
        int sourceWidth;
        int sourceHeight;
        const char* frameRate;
        const char* additional;  // as the cap leaves them
        const char* level;
    };
    ProfileParameters named = Video("libx264", "1280*720", "-preset veryfast -crf 23");
    // The profile names level 4.1 itself, and its row expects 4.1's rate and buffer even though
    // 1280*720 at 25 frames per second matches 3.1 in another row.
    named.level = "4.1";
    // An audio item with video disabled; its row expects both the arguments and the level to stay
    // empty.
    ProfileParameters audio = Video("libx264", "", "");
    audio.itemType = PROFILE_ITEM_AUDIO;
    audio.itemTypeName = "audio";
    audio.disableVideo = 1;
    const Row rows[] = {
        {"1080p25 High: level 4.0, 25 Mbit/s", Video("libx264", "1920*1080", "-crf 22"), 640, 360,
         "25", "-crf 22 -maxrate 25000000 -bufsize 31250000", "4.0"},
        {"720p30 High: level 3.1", Video("libx264", "1280*720", "-crf 23"), 640, 360, "30",
         "-crf 23 -maxrate 17500000 -bufsize 17500000", "3.1"},
        {"a small source frame starts at 3.0", Video("libx264", "", "-crf 23"), 160, 120, "25",
         "-crf 23 -maxrate 12500000 -bufsize 12500000", "3.0"},
        {"Main keeps Main's limits", Video("libx264", "960*540", "-profile:v main"), 640, 360, "25",
         "-profile:v main -maxrate 14000000 -bufsize 14000000", "3.1"},
        {"1080p60 needs 4.2", Video("libx264", "1920*1080", ""), 640, 360, "60",
         "-maxrate 62500000 -bufsize 78125000", "4.2"},
        {"2048x1536 needs 5.0", Video("h264", "2048*1536", ""), 640, 360, "25",
         "-maxrate 168750000 -bufsize 168750000", "5.0"},
        {"a lower cap of the profile or plan stays, a higher one is lowered",
         Video("libx264", "1280*720", "-maxrate 2000000 -bufsize 40M"), 640, 360, "25",
         "-maxrate 2000000 -bufsize 17500000", "3.1"},
        {"the profile's level is kept and capped to", named, 640, 360, "25",
         "-preset veryfast -crf 23 -maxrate 62500000 -bufsize 78125000", "4.1"},
        {"HEVC 1080p: level 4, Main tier, its level left to x265",
         Video("libx265", "1920*1080", "-crf 25"), 640, 360, "25",
         "-crf 25 -maxrate 12000000 -bufsize 12000000", ""},
        {"other encoders are left alone", Video("libvpx-vp9", "1280*720", "-crf 32 -b:v 0"), 640,
         360, "25", "-crf 32 -b:v 0", ""},
        {"no picture, nothing to cap", audio, 640, 360, "25", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeSource source;
        source.width = row.sourceWidth;
        source.height = row.sourceHeight;
        source.frameRate = row.frameRate;
        // Apply edits the profile in place, so it works on a copy and the table row stays as
        // written for the trace and the next loop.
        ProfileParameters p = row.profile;
        LevelCap::Apply(source, p);
        EXPECT_EQ(p.additionalArguments, row.additional);
        EXPECT_EQ(p.level, row.level);
    }
}

TEST(LevelCap, LevelsTakeFramesByBlocksAndSides) {
    using Family = VideoLevels::Family;
    // 1920x1088 is 8160 blocks, within 4.0's 8192; a 4096x16 strip, 256 blocks across, needs
    // 4.0 for its side alone.
    EXPECT_STREQ(VideoLevels::LowestFor(Family::H264, 1920, 1080, 30.0)->name, "4.0");
    EXPECT_STREQ(VideoLevels::LowestFor(Family::H264, 4096, 16, 25.0)->name, "4.0");
    EXPECT_STREQ(VideoLevels::LowestFor(Family::H264, 176, 144, 15.0)->name, "1");
    EXPECT_STREQ(VideoLevels::LowestFor(Family::Hevc, 3840, 2160, 30.0)->name, "5");
    // A frame larger than any H.264 level allows gives nullptr rather than the top level.
    EXPECT_EQ(VideoLevels::LowestFor(Family::H264, 16384, 16384, 25.0), nullptr);
    // A level name written without its dot finds the same entry as the dotted one, and a name the
    // table lacks gives nullptr.
    EXPECT_EQ(VideoLevels::Find(Family::H264, "31"), VideoLevels::Find(Family::H264, "3.1"));
    EXPECT_EQ(VideoLevels::Find(Family::H264, "banana"), nullptr);
}
