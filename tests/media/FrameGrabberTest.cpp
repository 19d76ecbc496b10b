/*
 * Tests the frame grabber on clips and pictures that ffmpeg makes in each test's own TempDir. The
 * red-then-blue clip changes colour at 0.1 s, so the middle pixel shows which moment a picture
 * came from, and its pixel aspect shows how the picture is shaped and fitted into a box. Each test
 * calls FrameGrabber::Grab with a path, a share of the length, a box width and height, an output
 * Picture and, optionally, a cancel flag. It then checks the Result and the picture's size and
 * colour. Failed grabs must leave the picture empty, and names that look like patterns or
 * playlists must be read only as themselves.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "media/FrameGrabber.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace {

// A 2-s clip that is red for its first 0.1 s and blue afterwards, so the picture tells where in
// the file it was taken. The frames are pixelAspect wide.
bool MakeRedThenBlue(const std::string& path, int width, int height,
                     const std::string& pixelAspect) {
    // Both colour sources use the same size string, so concat joins inputs of equal dimensions;
    // 320 and 240 give "320x240".
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Red for 0.1 s then blue for 1.9 s at 25 fps gives 2 s in all; setsar stamps the pixel aspect
    // on the joined video, -g 10 makes every tenth frame (every 0.4 s) a keyframe, and the path is
    // single-quoted because test names contain spaces.
    return fixtures::RunFfmpeg(
        "-f lavfi -i color=c=red:s=" + size + ":r=25:d=0.1 -f lavfi -i color=c=blue:s=" + size +
        ":r=25:d=1.9 -filter_complex \"[0:v][1:v]concat=n=2,setsar=" + pixelAspect +
        "\" -c:v libx264 -g 10 -pix_fmt yuv420p '" + path + "'");
}

// The middle pixel's colour, as (red, green, blue).
std::array<int, 3> Middle(const FrameGrabber::Picture& picture) {
    // Byte offset of the middle pixel in tightly packed RGB, three bytes a pixel: for 120x90, row
    // 45 times 120 plus column 60 is 5460, times 3 is byte 16380; the cast makes the product in
    // size_t rather than int.
    const std::size_t at =
        (static_cast<std::size_t>(picture.height / 2) * picture.width + picture.width / 2) * 3;
    return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// Loose thresholds rather than exact 0 and 255, since the clip passes through yuv420p, libx264 and
// scaling: a channel counts as strong above 200 and weak below 60.
bool IsBlue(const std::array<int, 3>& colour) {
    return colour[2] > 200 && colour[0] < 60 && colour[1] < 60;
}
bool IsRed(const std::array<int, 3>& colour) {
    return colour[0] > 200 && colour[1] < 60 && colour[2] < 60;
}

}  // namespace

// Share 0.1 of the 2-s clip falls at 0.2 s, past the red first 0.1 s, so the middle is blue; share
// 0.0 lands on the first frame, which is red.
TEST(FrameGrabberTest, TakesThePictureAtTheShareOfTheLengthInTheShapeAPlayerShows) {
    const TempDir dir;
    const std::string clip = dir.File("red then blue.mp4");
    ASSERT_TRUE(MakeRedThenBlue(clip, 320, 240, "1"));

    FrameGrabber::Picture picture;
    // A 320x240 picture fitted into 160x90 scales by 90/240, giving 120 wide, which fits in 160.
    ASSERT_EQ(FrameGrabber::Grab(clip, 0.1, 160, 90, picture), FrameGrabber::Result::Ok);
    // 4:3 in a 16:9 box: the height decides.
    EXPECT_EQ(picture.width, 120);
    EXPECT_EQ(picture.height, 90);
    // Three bytes a pixel with no row padding, which Middle relies on.
    ASSERT_EQ(picture.rgb.size(), 120u * 90u * 3u);
    EXPECT_TRUE(IsBlue(Middle(picture)));

    // The same Picture is reused; a red middle proves the second grab wrote over the first one's
    // pixels.
    ASSERT_EQ(FrameGrabber::Grab(clip, 0.0, 160, 90, picture), FrameGrabber::Result::Ok);
    EXPECT_TRUE(IsRed(Middle(picture)));

    // Wide pixels are shown wide; a picture is never scaled up.
    const std::string wide = dir.File("wide.mkv");
    // 160x120 with pixel aspect 2 is shown as 320x120; the 1000x1000 box is larger, so the picture
    // keeps its shown size instead of growing.
    ASSERT_TRUE(MakeRedThenBlue(wide, 160, 120, "2"));
    ASSERT_EQ(FrameGrabber::Grab(wide, 0.1, 1000, 1000, picture), FrameGrabber::Result::Ok);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 120);
}

// A sound-only file gives NoPicture, while noise under a video name, a missing path and a
// directory all give Unreadable.
TEST(FrameGrabberTest, SaysWhyThereIsNoPicture) {
    const TempDir dir;
    fixtures::ClipSpec sound;
    sound.video = false;
    const std::string wav = dir.File("tone.wav");
    ASSERT_TRUE(fixtures::MakeClip(wav, sound));
    const std::string noise = fixtures::Noise(64 * 1024, 25);
    const struct {
        std::string path;
        FrameGrabber::Result result;
    } cases[] = {
        {wav, FrameGrabber::Result::NoPicture},
        {dir.Write("broken.mp4", noise), FrameGrabber::Result::Unreadable},
        {dir.File("missing.mp4"), FrameGrabber::Result::Unreadable},
        {dir.Str(), FrameGrabber::Result::Unreadable},
    };
    for (const auto& c : cases) {
        FrameGrabber::Picture picture;
        // A non-zero width set beforehand, so the check below proves a failed grab clears the
        // picture rather than leaving it as it was.
        picture.width = 7;
        EXPECT_EQ(FrameGrabber::Grab(c.path, 0.1, 160, 90, picture), c.result) << c.path;
        EXPECT_EQ(picture.width, 0) << c.path;
        EXPECT_TRUE(picture.rgb.empty()) << c.path;
    }
}

TEST(FrameGrabberTest, ARaisedFlagEndsTheGrab) {
    const TempDir dir;
    const std::string clip = dir.File("clip.mp4");
    ASSERT_TRUE(MakeRedThenBlue(clip, 320, 240, "1"));
    // The flag is raised before the call, so Grab must notice it and return Cancelled instead of
    // Ok.
    const std::atomic<bool> cancelled(true);
    FrameGrabber::Picture picture;
    EXPECT_EQ(FrameGrabber::Grab(clip, 0.1, 160, 90, picture, &cancelled),
              FrameGrabber::Result::Cancelled);
}

TEST(FrameGrabberTest, ReadsOnlyTheNamedFile) {
    const TempDir dir;
    // A picture literally named with a sequence pattern, beside the sequence's first picture.
    const std::string named = dir.File("frame%d.png");
    ASSERT_TRUE(fixtures::RunFfmpeg("-f lavfi -i color=c=red:s=64x48 -frames:v 1 -update 1 '" +
                                    dir.File("red.png") + "'"));
    // The red picture is made under a plain name and renamed, so a file literally called
    // frame%d.png exists on disk.
    std::filesystem::rename(dir.File("red.png"), named);
    // frame1.png is what the pattern would expand to first; being blue, it would show if Grab read
    // the sequence instead of the named file.
    ASSERT_TRUE(fixtures::RunFfmpeg("-f lavfi -i color=c=blue:s=64x48 -frames:v 1 -update 1 '" +
                                    dir.File("frame1.png") + "'"));
    FrameGrabber::Picture picture;
    ASSERT_EQ(FrameGrabber::Grab(named, 0.1, 160, 90, picture), FrameGrabber::Result::Ok);
    EXPECT_TRUE(IsRed(Middle(picture)));

    // A playlist under a video's name that names another file is not followed.
    const std::string other = dir.File("other.mp4");
    ASSERT_TRUE(MakeRedThenBlue(other, 160, 120, "1"));
    // HLS playlist text saved under an .mp4 name, pointing at other.mp4 beside it; following it
    // would yield other.mp4's picture instead of Unreadable.
    const std::string playlist =
        dir.Write("holiday.mp4",
                  "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nother.mp4\n#EXT-X-ENDLIST\n");
    EXPECT_EQ(FrameGrabber::Grab(playlist, 0.1, 160, 90, picture),
              FrameGrabber::Result::Unreadable);
    EXPECT_TRUE(picture.rgb.empty());
}
