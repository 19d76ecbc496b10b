#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ConversionProgress.h"
#include "engine/EncoderCommand.h"
#include "engine/ReferenceProfile.h"
#include "media/MediaInfo.h"
#include "support/CommaLocale.h"

// The window's toolkit switches the process to the user's locale at start-up. Frame rates,
// decimal aspects and progress times must read and print as they do in the C locale, or the
// window fits frames differently from the command line tool (and "-r 29,970" stops the encoder).
namespace {

// A 320x240 NTSC-rate source with sound, as the probe records it.
MediaInfo NtscSource() {
    MediaInfo info;
    info.Reset("/clips/ntsc.mkv");
    info.SetContainer(1 << 20, 900000, 2000000);
    info.AddVideoStream(1, 800000, 30000, 1001);
    info.SetPicture(320, 240, 1, 1);
    info.AddAudioStream(1, 128000, 48000, 2);
    return info;
}

struct Profile {
    const char* aspect;
    const char* resizeMethod;
};

std::vector<std::string> BuildAll(const MediaInfo& source, const std::vector<Profile>& profiles) {
    std::vector<std::string> lines;
    for (const Profile& profile : profiles) {
        ProfileParameters p = ReferenceProfile();
        p.frameRate = "original";
        p.frameSize = "1280*720";
        p.aspect = profile.aspect;
        p.resizeMethod = profile.resizeMethod;
        std::string output = "/out/a.avi";
        lines.push_back(EncoderCommand::BuildCommandLine(source, output, p));
    }
    return lines;
}

}  // namespace

TEST(CommaLocaleCommandTest, CommandLinesAreTheSameAsInTheCLocale) {
    const MediaInfo source = NtscSource();
    const std::vector<Profile> profiles = {
        {"1.85", ""}, {"2.35", "3"}, {"1.5", "1"}, {"16:9", "2"}, {"default", ""}};
    const std::vector<std::string> plain = BuildAll(source, profiles);
    // 320x240 into 1280*720 shown at 1.85: the target's pixels are not square, so the source
    // is narrowed to 307 before it is letterboxed.
    EXPECT_NE(plain[0].find(" -r 29.970 "), std::string::npos) << plain[0];
    EXPECT_NE(plain[0].find(" -aspect 1.85 -s 922*720 -padtop 0 -padbottom 0 -padleft 178 "
                            "-padright 180 -padcolor 000000 "),
              std::string::npos)
        << plain[0];

    const ScopedCommaLocale comma;
    ASSERT_TRUE(comma.Active());
    EXPECT_FLOAT_EQ(EncoderCommand::ParseAspect("1.85"), 1.85f);
    EXPECT_FALSE(EncoderCommand::AspectAgrees("1280*720", "1.85"));
    EXPECT_TRUE(EncoderCommand::AspectAgrees("1280*720", "1.8"));
    const std::vector<std::string> underComma = BuildAll(source, profiles);
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        EXPECT_EQ(underComma[i], plain[i]) << "aspect " << profiles[i].aspect;
    }
}

TEST(CommaLocaleCommandTest, ProgressTimesReadWithADecimalPoint) {
    const ScopedCommaLocale comma;
    ASSERT_TRUE(comma.Active());
    ConversionProgress progress;
    ASSERT_EQ(progress.ParseProgressLine("frame=75 size=312kB time=3.25 bitrate=851.2kbits/s"), 0);
    EXPECT_DOUBLE_EQ(progress.GetTime(), 3.25);
}
