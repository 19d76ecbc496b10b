/*
 * Pins the exact text that EncoderCommand::BuildCommandLine produces for each profile field and
 * source fact. It also tests the parsing and fitting helpers directly. Build and Middle cut off
 * the fixed head (quoted encoder path, -i, quoted source) and the fixed tail (-y and the quoted
 * output), so table cases show only the pieces in between. The expected strings rely on
 * FakeSource's defaults, which give 2 channels, 48000 Hz, an audio rate of 192000, a video rate of
 * 1500000, a frame rate of 25.000 and the path /clips/a.dat. The fitting cases trace the letterbox
 * and crop arithmetic with worked sizes, and the last test feeds extreme ints to show the fitting
 * options never overflow.
 */
#include "engine/EncoderCommand.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/FakeSource.h"
#include "engine/ReferenceProfile.h"
#include "mvutil/CAppUtil.h"

namespace {

// Build copies this into a mutable string because BuildCommandLine takes the output by non-const
// reference; the reference test checks it comes back unchanged.
const char* const kOutput = "/out/a.avi";

std::string Build(const SourceFacts& source, const ProfileParameters& p) {
    std::string output = kOutput;
    return EncoderCommand::BuildCommandLine(source, output, p);
}

// The pieces between the source and "-y", each still followed by its space.
std::string Middle(const SourceFacts& source, const ProfileParameters& p) {
    const std::string line = Build(source, p);
    const std::string head = "\"" + CAppUtil::GetAppPath() + "/convert\" -i \"/clips/a.dat\" ";
    const std::string tail = "-y \"/out/a.avi\"";
    // If the line does not have the expected head and tail, the failure is reported and the whole
    // line is returned, so the case's own comparison also fails and shows it.
    if (line.size() < head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
        ADD_FAILURE() << "unexpected frame: " << line;
        return line;
    }
    // Each piece keeps its trailing space, so every expected middle ends with a space.
    return line.substr(head.size(), line.size() - head.size() - tail.size());
}

// A video-only profile, so that a case shows only the video pieces.
ProfileParameters VideoOnly() {
    // Audio is disabled, so every video case starts with "-an ".
    ProfileParameters p;
    p.itemTypeName = "video";
    p.disableAudio = 1;
    return p;
}

// Video is disabled, so every audio case ends with "-vn ".
ProfileParameters AudioOnly() {
    ProfileParameters p;
    p.itemTypeName = "audio";
    p.disableVideo = 1;
    return p;
}

}  // namespace

TEST(EncoderCommandTest, ReferenceConversionGivesTheExactLine) {
    FakeSource source;
    std::string output = kOutput;
    const std::string line = EncoderCommand::BuildCommandLine(source, output, ReferenceProfile());
    // The reference order is: audio bit rate, channels, rate and codec, then video bit rate,
    // codec, frame rate, aspect and size, then format, -y and the output.
    EXPECT_EQ(line, "\"" + CAppUtil::GetAppPath() +
                        "/convert\" -i \"/clips/a.dat\" -ab 128000 -ac 2 -ar 44100 -acodec mp3 "
                        "-b 1000000 -vcodec mpeg4 -r 25 -aspect 4:3 -s 640*480 -f avi -y "
                        "\"/out/a.avi\"");
    EXPECT_EQ(output, kOutput);
    EXPECT_EQ(EncoderCommand::GetEncoderPath(), CAppUtil::GetAppPath() + "/convert");
}

TEST(EncoderCommandTest, OptionalPiecesKeepTheirOrder) {
    FakeSource source;
    ProfileParameters p;
    p.disableAudio = 1;
    p.disableVideo = 1;
    p.additionalArguments = "-threads 2  -map 0";
    p.videoTag = "XVID";
    p.pass = "1";
    p.format = "avi";
    p.coder = "ac";
    p.level = "30";
    // Extra arguments are copied verbatim, double space included. They come right after -an and
    // before -vtag and -pass, while -f, -coder and -level follow -vn.
    EXPECT_EQ(Middle(source, p),
              "-an -threads 2  -map 0 -vtag XVID -pass 1 -vn -f avi -coder ac -level 30 ");
}

// Each case edits a fresh FakeSource and an audio-only profile through a captureless lambda, which
// converts to the function pointer in Case.
TEST(EncoderCommandTest, AudioPieces) {
    struct Case {
        const char* name;
        void (*edit)(FakeSource&, ProfileParameters&);
        const char* expected;
    };
    const Case cases[] = {
        {"source facts fill empty channels and rate; empty bit rate adds nothing",
         [](FakeSource&, ProfileParameters&) {}, "-ac 2 -ar 48000 -vn "},
        {"disabled audio ignores a named codec",
         [](FakeSource&, ProfileParameters& p) {
             p.disableAudio = 1;
             p.audioFormat = "mp3";
             p.audioBitrate = "128000";
         },
         "-an -vn "},
        {"no audio stream",
         [](FakeSource& s, ProfileParameters& p) {
             // A source without an audio stream gets -an even when a codec is named.
             s.audioStreams = 0;
             p.audioFormat = "mp3";
         },
         "-an -vn "},
        {"bit rate default", [](FakeSource&, ProfileParameters& p) { p.audioBitrate = "default"; },
         "-ac 2 -ar 48000 -vn "},
        {"bit rate original takes the source's",
         [](FakeSource&, ProfileParameters& p) { p.audioBitrate = "original"; },
         "-ab 192000 -ac 2 -ar 48000 -vn "},
        {"bit rate original with no known source rate",
         [](FakeSource& s, ProfileParameters& p) {
             s.audioBitRate = "";
             p.audioBitrate = "original";
         },
         "-ac 2 -ar 48000 -vn "},
        {"special words compare exactly",
         [](FakeSource&, ProfileParameters& p) {
             // For audio, "default" and "original" are recognised only in lower case; any other
             // spelling is passed on as a literal value.
             p.audioBitrate = "Default";
             p.audioChannels = "ORIGINAL";
             p.audioFrequency = "Original";
             p.audioVolume = "Original";
         },
         "-ab Default -ac ORIGINAL -ar Original -vol Original -vn "},
        {"values override the source",
         [](FakeSource&, ProfileParameters& p) {
             p.audioChannels = "1";
             p.audioFrequency = "22050";
             p.audioFormat = "aac";
             p.audioVolume = "512";
         },
         "-ac 1 -ar 22050 -acodec aac -vol 512 -vn "},
        {"original channels and rate with nothing known",
         [](FakeSource& s, ProfileParameters& p) {
             // When the source knows no channels or rate, "original" writes nothing for those
             // fields. "original" volume also writes nothing.
             s.channels = "";
             s.sampleRate = "";
             p.audioChannels = "original";
             p.audioFrequency = "original";
             p.audioVolume = "original";
         },
         "-vn "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource source;
        ProfileParameters p = AudioOnly();
        c.edit(source, p);
        EXPECT_EQ(Middle(source, p), c.expected);
    }
}

TEST(EncoderCommandTest, VideoPieces) {
    struct Case {
        const char* name;
        void (*edit)(FakeSource&, ProfileParameters&);
        const char* expected;
    };
    const Case cases[] = {
        {"no video stream drops every video option",
         [](FakeSource& s, ProfileParameters& p) {
             s.videoStreams = 0;
             p.videoBitrate = "900k";
             p.videoCompression = "mpeg4";
             p.frameRate = "25";
             p.aspect = "4:3";
             p.frameSize = "320*240";
         },
         "-an -vn "},
        {"disabled video",
         [](FakeSource&, ProfileParameters& p) {
             p.disableVideo = 1;
             p.videoCompression = "mpeg4";
         },
         "-an -vn "},
        {"sameq in any case", [](FakeSource&, ProfileParameters& p) { p.videoBitrate = "SameQ"; },
         "-an -sameq "},
        {"bit rate default in any case",
         [](FakeSource&, ProfileParameters& p) { p.videoBitrate = "DEFAULT"; }, "-an "},
        {"bit rate original takes the source's",
         [](FakeSource&, ProfileParameters& p) { p.videoBitrate = "Original"; }, "-an -b 1500000 "},
        {"bit rate original with a source rate of 0",
         [](FakeSource& s, ProfileParameters& p) {
             // A source video rate of "0" counts as unknown, so no -b is written.
             s.videoBitRate = "0";
             p.videoBitrate = "original";
         },
         "-an "},
        {"bit rate original with no known source rate",
         [](FakeSource& s, ProfileParameters& p) {
             s.videoBitRate = "";
             p.videoBitrate = "original";
         },
         "-an "},
        {"codec and frame rate values",
         [](FakeSource&, ProfileParameters& p) {
             p.videoBitrate = "900k";
             p.videoCompression = "libx264";
             p.frameRate = "29.97";
         },
         "-an -b 900k -vcodec libx264 -r 29.97 "},
        {"frame rate original takes the source's",
         [](FakeSource&, ProfileParameters& p) { p.frameRate = "ORIGINAL"; }, "-an -r 25.000 "},
        {"frame rate original with no known source rate",
         [](FakeSource& s, ProfileParameters& p) {
             s.frameRate = "";
             p.frameRate = "original";
         },
         "-an "},
        {"aspect without a frame size",
         [](FakeSource&, ProfileParameters& p) { p.aspect = "16:9"; }, "-an -aspect 16:9 "},
        {"default aspect of the original size is the source's, unreduced",
         [](FakeSource& s, ProfileParameters& p) {
             // With the exact word "original", a default aspect is the source's width:height
             // without reduction, giving 720:576 rather than 5:4.
             s.width = 720;
             s.height = 576;
             p.aspect = "default";
             p.frameSize = "original";
         },
         "-an -aspect 720:576 -s 720*576 "},
        {"default aspect of a given size, unreduced",
         [](FakeSource&, ProfileParameters& p) {
             p.aspect = "Default";
             p.frameSize = "320*240";
         },
         "-an -aspect 320:240 -s 320*240 "},
        {"only the exact word original names the source size for the aspect",
         [](FakeSource& s, ProfileParameters& p) {
             s.width = 720;
             s.height = 576;
             p.aspect = "default";
             // "Original" still selects the source size for -s, but the default aspect is then
             // dropped, because only the exact lower-case word names the source's shape.
             p.frameSize = "Original";
         },
         "-an -s 720*576 "},
        {"original size of a source of unknown size",
         [](FakeSource& s, ProfileParameters& p) {
             // With an unknown source size there is no size to give, so -s and the interlace
             // option both disappear.
             s.width = 0;
             s.height = 0;
             p.aspect = "default";
             p.frameSize = "original";
             p.interlace = "1";
         },
         "-an "},
        {"given size on a source of unknown size skips interlace",
         [](FakeSource& s, ProfileParameters& p) {
             // A known target size is written as is on an unknown source; no resize pieces and no
             // interlace option follow.
             s.width = 0;
             s.height = 0;
             p.frameSize = "320*240";
             p.resizeMethod = "3";
             p.interlace = "1";
         },
         "-an -s 320*240 "},
        {"interlace 1",
         [](FakeSource&, ProfileParameters& p) {
             p.frameSize = "320*240";
             p.interlace = "1";
         },
         "-an -s 320*240 -ilme "},
        {"interlace 2",
         [](FakeSource&, ProfileParameters& p) {
             p.frameSize = "320*240";
             p.interlace = "2";
         },
         "-an -s 320*240 -deinterlace "},
        {"interlace other values",
         [](FakeSource&, ProfileParameters& p) {
             // Only interlace "1" (-ilme) and "2" (-deinterlace) write anything, and both need a
             // frame size.
             p.frameSize = "320*240";
             p.interlace = "3";
         },
         "-an -s 320*240 "},
        {"interlace without a frame size",
         [](FakeSource&, ProfileParameters& p) { p.interlace = "2"; }, "-an "},
        {"an unfittable size is an empty piece that keeps its space",
         [](FakeSource&, ProfileParameters& p) {
             // A 0:0 aspect cannot be fitted, so the size piece is empty. Its separating space
             // stays, which leaves a double space before -deinterlace.
             p.aspect = "0:0";
             p.frameSize = "320*240";
             p.interlace = "2";
         },
         "-an -aspect 0:0  -deinterlace "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource source;
        ProfileParameters p = VideoOnly();
        c.edit(source, p);
        EXPECT_EQ(Middle(source, p), c.expected);
    }
}

// Worked example for the first row: a 1280x720 source with a 4:3 aspect on 640*480 has square
// target pixels. Its width of 640 gives a height of 640*720/1280 = 360, padded by (480-360)/2 = 60
// on each side. Cropping keeps the height of 480 and widens to 480*1280/720, about 853.3, shown as
// 854. The difference of 214 halves to an odd 107 and is split 108/106.
TEST(EncoderCommandTest, FrameFitting) {
    struct Case {
        int width;
        int height;
        int pixelNum;
        int pixelDen;
        const char* frameSize;
        const char* aspect;
        const char* resizeMethod;
        const char* expected;
    };
    const Case cases[] = {
        {1280, 720, 0, 0, "640*480", "4:3", "",
         "-s 640*360 -padtop 60 -padbottom 60 -padleft 0 -padright 0 -padcolor 000000"},
        {1280, 720, 0, 0, "640*480", "4:3", "3",
         "-s 854*480 -croptop 0 -cropbottom 0 -cropleft 108 -cropright 106"},
        // Non-square target pixels: the source narrows to 640 x 1.5 / 1.7777778 = 539.
        {640, 480, 0, 0, "720*480", "16:9", "2",
         "-s 540*480 -padtop 0 -padbottom 0 -padleft 90 -padright 90 -padcolor 000000"},
        // Cropping shows the precision: 539 (not 540) gives the uneven 642.
        {640, 480, 0, 0, "720*480", "16:9", "3",
         "-s 720*642 -croptop 80 -cropbottom 82 -cropleft 0 -cropright 0"},
        {640, 480, 0, 0, "320*240", "4:3", "2", "-s 320*240"},
        {640, 480, 0, 0, "320*240", "4:3", "1", "-s 320*240"},
        // Odd half-differences move one line to the second band (the first, cropping
        // sideways).
        {640, 480, 0, 0, "720*400", "default", "",
         "-s 534*400 -padtop 0 -padbottom 0 -padleft 92 -padright 94 -padcolor 000000"},
        {1280, 720, 0, 0, "640*502", "default", "2",
         "-s 640*360 -padtop 70 -padbottom 72 -padleft 0 -padright 0 -padcolor 000000"},
        {640, 480, 0, 0, "720*402", "default", "3",
         "-s 720*540 -croptop 68 -cropbottom 70 -cropleft 0 -cropright 0"},
        // Stretch ignores the shapes.
        {1280, 720, 0, 0, "640*480", "4:3", "stretch", "-s 640*480"},
        // A 720x576 picture with 64:45 pixels is shown 16:9.
        {720, 576, 64, 45, "640*480", "4:3", "",
         "-s 640*360 -padtop 60 -padbottom 60 -padleft 0 -padright 0 -padcolor 000000"},
        // An unknown pixel shape counts as square.
        {720, 576, 64, 0, "640*480", "4:3", "",
         "-s 600*480 -padtop 0 -padbottom 0 -padleft 20 -padright 20 -padcolor 000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.frameSize +
                     " " + c.aspect + " " + c.resizeMethod);
        FakeSource source;
        source.width = c.width;
        source.height = c.height;
        source.pixelAspectNum = c.pixelNum;
        source.pixelAspectDen = c.pixelDen;
        ProfileParameters p = VideoOnly();
        p.frameSize = c.frameSize;
        p.aspect = c.aspect;
        p.resizeMethod = c.resizeMethod;
        // The builder writes a default aspect as the target size with '*' replaced by ':',
        // unreduced, and the expectation rebuilds it the same way.
        std::string aspect = c.aspect;
        if (aspect == "default") {
            aspect = c.frameSize;
            aspect[aspect.find('*')] = ':';
        }
        EXPECT_EQ(Middle(source, p), "-an -aspect " + aspect + " " + c.expected + " ");
    }
}

// Sizes with no positive area are tried against every resize method and both known and unknown
// sources. They never write -s or an interlace option. A default aspect then writes nothing, while
// an explicit one survives alone.
TEST(EncoderCommandTest, FrameSizeWithoutAreaIsAbsent) {
    for (const char* frameSize : {"640x480", "*480", "0*480", "640*0", "-640*480", "640*-480",
                                  "abc*def", "640*", "*", "x"}) {
        SCOPED_TRACE(frameSize);
        for (const char* method : {"", "1", "2", "3"}) {
            for (int knownSize : {1, 0}) {
                FakeSource source;
                if (knownSize == 0) {
                    source.width = 0;
                    source.height = 0;
                }
                ProfileParameters p = VideoOnly();
                p.frameSize = frameSize;
                p.resizeMethod = method;
                p.interlace = "1";
                p.aspect = "default";
                EXPECT_EQ(Middle(source, p), "-an ");
                p.aspect = "4:3";
                EXPECT_EQ(Middle(source, p), "-an -aspect 4:3 ");
            }
        }
    }
}

TEST(EncoderCommandTest, ParsingRules) {
    int width = -1;
    int height = -1;
    EXPECT_TRUE(EncoderCommand::ParseFrameSize("640*480", width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // Spaces around the numbers are accepted.
    EXPECT_TRUE(EncoderCommand::ParseFrameSize(" 720 * 576 ", width, height));
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 576);
    // "640*" still parses with a height of 0, so success does not mean the size has area.
    EXPECT_TRUE(EncoderCommand::ParseFrameSize("640*", width, height));
    EXPECT_EQ(height, 0);
    for (const char* bad : {"640x480", "*480", "", "*"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(EncoderCommand::ParseFrameSize(bad, width, height));
        // A failed parse resets both outputs to 0 rather than leaving the last values.
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }

    struct AspectCase {
        const char* text;
        float expected;
    };
    // An aspect is either "w:h" or a plain decimal. A zero or missing part, text that is not a
    // number, or a value beyond float range gives 0, but a negative ratio passes through.
    for (const AspectCase& c :
         {AspectCase{"16:9", 16.0f / 9.0f}, AspectCase{"1.85", 1.85f},
          AspectCase{"4:3", 4.0f / 3.0f}, AspectCase{"-4:3", -4.0f / 3.0f}, AspectCase{"4:0", 0.0f},
          AspectCase{"0:0", 0.0f}, AspectCase{":9", 0.0f}, AspectCase{"abc", 0.0f},
          AspectCase{"1e40", 0.0f}, AspectCase{"", 0.0f}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EncoderCommand::ParseAspect(c.text), c.expected);
    }

    struct AgreeCase {
        const char* frameSize;
        const char* aspect;
        bool expected;
    };
    // 720*576 is 1.25, so 1.28 agrees and 1.35 does not; an exact 4:3 agrees. Missing, unparsable
    // or zero-height input counts as agreeing.
    for (const AgreeCase& c :
         {AgreeCase{"640*480", "4:3", true}, AgreeCase{"720*480", "16:9", false},
          AgreeCase{"720*576", "1.28", true}, AgreeCase{"720*576", "1.35", false},
          AgreeCase{"", "16:9", true}, AgreeCase{"720*480", "", true},
          AgreeCase{"720x480", "16:9", true}, AgreeCase{"720*0", "16:9", true}}) {
        SCOPED_TRACE(std::string(c.frameSize) + " " + c.aspect);
        EXPECT_EQ(EncoderCommand::AspectAgrees(c.frameSize, c.aspect), c.expected);
    }

    EXPECT_EQ(EncoderCommand::GreatestCommonDivisor(640, 480), 160);
    // A zero operand yields the other; two zeros yield 0.
    EXPECT_EQ(EncoderCommand::GreatestCommonDivisor(0, 5), 5);
    EXPECT_EQ(EncoderCommand::GreatestCommonDivisor(5, 0), 5);
    EXPECT_EQ(EncoderCommand::GreatestCommonDivisor(0, 0), 0);
    // The pair (-1, INT_MIN) returns -1 without overflowing.
    EXPECT_EQ(EncoderCommand::GreatestCommonDivisor(-1, INT_MIN), -1);
}

// Calls LetterboxSizeOption and CropSizeOption directly with sizes and pixel shapes near the int
// limits. Each case gives the expected letterbox text and crop text, with empty text meaning no
// option.
TEST(EncoderCommandTest, FittingNeverOverflows) {
    struct Case {
        int width;
        int height;
        int pixelNum;
        int pixelDen;
        const char* frameSize;
        const char* aspect;
        const char* letterbox;
        const char* crop;
    };
    const Case cases[] = {
        // A source of unknown size keeps the target size, whatever it is.
        {0, 480, 0, 0, "640*0", "", "-s 640*0", "-s 640*0"},
        {0, 480, 0, 0, "640x480", "", "", ""},
        {640, 480, 0, 0, "640*0", "", "", ""},
        {640, 480, 0, 0, "0*0", "4:3", "", ""},
        // Aspects that give no usable ratio, or one so small the width overflows.
        {640, 480, 0, 0, "720*480", "0:0", "", ""},
        {640, 480, 0, 0, "720*480", "16:0", "", ""},
        {640, 480, 0, 0, "720*480", "1e-45", "", ""},
        {640, 480, 0, 0, "720*480", "-16:9", "", ""},
        // Shapes whose products leave 32 bits.
        {1920, 1080, INT_MAX, 1, "640*480", "", "", ""},
        {1920, 1080, 1, INT_MAX, "640*480", "", "", ""},
        {INT_MAX, 1, 0, 0, "640*480", "",
         "-s 640*0 -padtop 240 -padbottom 240 -padleft 0 -padright 0 -padcolor 000000", ""},
        {1, INT_MAX, 0, 0, "640*480", "",
         "-s 0*480 -padtop 0 -padbottom 0 -padleft 320 -padright 320 -padcolor 000000", ""},
        {INT_MAX, INT_MAX - 1, 0, 0, "2147483647*2147483646", "", "-s 2147483647*2147483646",
         "-s 2147483647*2147483646"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.frameSize +
                     " " + c.aspect);
        FakeSource source;
        source.width = c.width;
        source.height = c.height;
        source.pixelAspectNum = c.pixelNum;
        source.pixelAspectDen = c.pixelDen;
        EXPECT_EQ(EncoderCommand::LetterboxSizeOption(source, c.frameSize, c.aspect), c.letterbox);
        EXPECT_EQ(EncoderCommand::CropSizeOption(source, c.frameSize, c.aspect), c.crop);
    }
}
