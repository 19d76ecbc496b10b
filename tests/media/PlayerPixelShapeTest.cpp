#include <gtest/gtest.h>

#include <string>

#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace {

// 320x180 with square pixels in the picture itself, so only the container can say otherwise.
bool MakeSquarePixelClip(const std::string& path) {
    fixtures::ClipSpec clip;
    clip.width = 320;
    clip.height = 180;
    clip.audio = false;
    clip.extraOutputOptions = "-c:v mpeg4";
    return fixtures::MakeClip(path, clip);
}

}  // namespace

// A player shows the pixel shape the container states (an MP4 "pasp" box, a Matroska display
// size) over the picture's own; the probe reports the same, or a 4:3 source shown from a 16:9
// frame would be fitted as if it were 16:9.
TEST(PlayerPixelShapeTest, TheContainersPixelShapeWinsOverThePictures) {
    const TempDir dir;
    const std::string square = dir.File("square.mp4");
    ASSERT_TRUE(MakeSquarePixelClip(square));
    struct Case {
        const char* name;
        const char* options;
        int num;
        int den;
    };
    // 320x180 shown at 4:3 has pixels of 3:4.
    for (const Case& c : {Case{"remuxed.mp4", "-c copy -aspect 4:3", 3, 4},
                          Case{"remuxed.mkv", "-c copy -aspect 4:3", 3, 4},
                          Case{"encoded.mp4", "-c:v mpeg4 -aspect 4:3", 3, 4},
                          Case{"plain.mkv", "-c copy", 1, 1}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        ASSERT_TRUE(fixtures::RunFfmpeg("-i '" + square + "' " + c.options + " '" + path + "'"));
        MediaInfo info;
        ASSERT_EQ(MediaProbe::Probe(path, info), 0);
        EXPECT_EQ(info.GetPixelAspectNum(), c.num);
        EXPECT_EQ(info.GetPixelAspectDen(), c.den);
        EXPECT_EQ(info.GetFrameSizeText(), "320*180");
    }
}
