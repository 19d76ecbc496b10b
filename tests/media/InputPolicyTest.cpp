/*
 * Tests the input policy that decides which demuxers the converter may read, and the probe results
 * that report refusals. One TempDir serves the whole suite and holds the hostile sources that
 * hostile::Make builds once. Tests that use those sources first assert that building them worked.
 * Everyday formats must still probe with the expected decoders, lists that name other files must
 * be refused with a fixed sentence, and demuxer names must map to refusal kinds. The argument list
 * given to ffmpeg and the probe's bounds are checked too: a deadline, a cancel flag, a FIFO and a
 * stream count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "media/InputPolicy.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "support/Fixtures.h"
#include "support/HostileMedia.h"
#include "support/TempDir.h"

using testing::HasSubstr;

namespace {

// The sources a desktop converter is handed every day, as ffmpeg writes them.
struct Everyday {
    // File name; its extension picks ffmpeg's output format unless the options name one with -f.
    const char* name;
    const char* options;  // ffmpeg's output options for it
    // Which lavfi sources feed the file, and so what HasVideoDecoder(0) and HasAudioDecoder(0)
    // must report.
    bool video;
    bool audio;
};

// Entries with options need more than their extension: .m2ts and .vob name their muxer with -f,
// .3gp uses H.263 at 176x144 with mono 22.05 kHz AAC, raw and still formats fix a codec or pixel
// format, and stills take one frame.
const Everyday kEveryday[] = {
    {"clip.mp4", "", true, true},
    {"clip.mkv", "", true, true},
    {"clip.webm", "-c:v libvpx -deadline realtime -c:a libvorbis", true, true},
    {"clip.avi", "", true, true},
    {"clip.mov", "", true, true},
    {"clip.flv", "", true, true},
    {"clip.ts", "", true, true},
    {"clip.mpg", "", true, true},
    {"clip.ogv", "", true, true},
    {"clip.wmv", "", true, true},
    {"clip.3gp", "-s 176x144 -c:v h263 -c:a aac -ar 22050 -ac 1", true, true},
    {"clip.m2ts", "-f mpegts", true, true},
    {"clip.vob", "-f vob", true, true},
    {"clip.dv", "-s 720x576 -r 25 -pix_fmt yuv420p -ar 48000 -ac 2", true, true},
    {"clip.h264", "-c:v libx264", true, false},
    {"clip.y4m", "-pix_fmt yuv420p", true, false},
    {"clip.ivf", "-c:v libvpx -deadline realtime", true, false},
    {"tone.mp3", "", false, true},
    {"tone.wav", "", false, true},
    {"tone.flac", "", false, true},
    {"tone.m4a", "", false, true},
    {"tone.aac", "", false, true},
    {"tone.ogg", "", false, true},
    {"tone.opus", "", false, true},
    {"tone.wma", "", false, true},
    {"tone.ac3", "", false, true},
    {"tone.aiff", "", false, true},
    {"tone.au", "", false, true},
    {"tone.mka", "", false, true},
    {"tone.wv", "", false, true},
    {"tone.caf", "", false, true},
    {"still.png", "-frames:v 1", true, false},
    {"still.jpg", "-frames:v 1", true, false},
    {"still.bmp", "-frames:v 1", true, false},
    {"still.gif", "-frames:v 1", true, false},
    {"still.tiff", "-frames:v 1", true, false},
    {"still.webp", "-frames:v 1", true, false},
    {"still.tga", "-frames:v 1", true, false},
    {"anim.gif", "", true, false},
};

class InputPolicyTest : public ::testing::Test {
protected:
    // Built once for the whole suite; a failure is kept in s_made instead of stopping setup, and
    // each test that needs the sources asserts it.
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        s_made = hostile::Make(*s_dir, s_hostile);
    }
    // Frees the directory after the last test and nulls the pointer so nothing later sees a freed
    // object.
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static TempDir* s_dir;
    // Paths of the hostile sources, filled by hostile::Make.
    static hostile::Sources s_hostile;
    static bool s_made;
};

TempDir* InputPolicyTest::s_dir = nullptr;
hostile::Sources InputPolicyTest::s_hostile;
bool InputPolicyTest::s_made = false;

}  // namespace

TEST_F(InputPolicyTest, EverydaySourcesStillOpen) {
    for (const Everyday& source : kEveryday) {
        SCOPED_TRACE(source.name);
        std::string inputs;
        // testsrc and sine are lavfi generators, so each source is made from one-second inputs
        // with no files needed.
        if (source.video) {
            inputs += "-f lavfi -i testsrc=s=160x120:d=1:r=25 ";
        }
        if (source.audio) {
            inputs += "-f lavfi -i sine=d=1:sample_rate=44100 ";
        }
        const std::string path = s_dir->File(source.name);
        ASSERT_TRUE(fixtures::RunFfmpeg(inputs + source.options + " " + path));
        MediaInfo info;
        // On failure the message shows which demuxer the probe recorded.
        ASSERT_EQ(MediaProbe::Probe(path, info), 0) << info.GetFormatName();
        // The policy is checked against the demuxer name the probe recorded, a comma list such as
        // "mov,mp4,m4a,3gp,3g2,mj2".
        EXPECT_TRUE(InputPolicy::IsAllowed(info.GetFormatName()));
        EXPECT_EQ(info.HasVideoDecoder(0), source.video ? 1 : 0);
        EXPECT_EQ(info.HasAudioDecoder(0), source.audio ? 1 : 0);
    }
}

TEST_F(InputPolicyTest, ListsThatNameOtherFilesAreRefusedWithASentence) {
    ASSERT_TRUE(s_made);
    // hostile::Lists yields description and path pairs; each must be refused with
    // kRefusedPlaylist, a fixed sentence, and no video streams left in the record.
    for (const auto& [what, path] : hostile::Lists(s_hostile)) {
        SCOPED_TRACE(what);
        MediaInfo info;
        const int result = MediaProbe::Probe(path, info);
        EXPECT_EQ(result, MediaProbe::kRefusedPlaylist) << info.GetFormatName();
        EXPECT_EQ(MediaProbe::DescribeResult(result),
                  "a playlist that names other files; Morvane converts only the file itself");
        EXPECT_EQ(info.GetVideoStreamCount(), 0);
    }
}

// The pattern source is named like an image sequence; its own 32x24 size proves the probe read
// that file alone and not the 64x48 sequence pictures.
TEST_F(InputPolicyTest, APictureNamedLikeASequenceIsThatOneFile) {
    ASSERT_TRUE(s_made);
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(s_hostile.pattern, info), 0);
    // frame1.png and its copies are 64x48; the file of that very name is 32x24.
    EXPECT_EQ(info.GetWidth(), 32);
    EXPECT_EQ(info.GetHeight(), 24);
}

// Classify takes the demuxer's whole comma list; a known container family gives None, while
// playlists, capture devices including lavfi, network descriptions and unlisted names each get
// their own refusal.
TEST_F(InputPolicyTest, KindsAreClassifiedByEveryNameOfTheDemuxer) {
    EXPECT_EQ(InputPolicy::Classify("mov,mp4,m4a,3gp,3g2,mj2"), InputPolicy::Refusal::None);
    EXPECT_EQ(InputPolicy::Classify("matroska,webm"), InputPolicy::Refusal::None);
    EXPECT_EQ(InputPolicy::Classify("hls"), InputPolicy::Refusal::Playlist);
    EXPECT_EQ(InputPolicy::Classify("concat"), InputPolicy::Refusal::Playlist);
    EXPECT_EQ(InputPolicy::Classify("video4linux2,v4l2"), InputPolicy::Refusal::Device);
    EXPECT_EQ(InputPolicy::Classify("lavfi"), InputPolicy::Refusal::Device);
    EXPECT_EQ(InputPolicy::Classify("sdp"), InputPolicy::Refusal::Network);
    EXPECT_EQ(InputPolicy::Classify("tty"), InputPolicy::Refusal::Unknown);
    // A name that merely contains an allowed one is not it.
    EXPECT_EQ(InputPolicy::Classify("movx"), InputPolicy::Refusal::Unknown);
}

// FfmpegInputOptions yields arguments placed before ffmpeg's input: the protocol whitelist first,
// the forced demuxer last.
TEST_F(InputPolicyTest, FfmpegGetsThePolicyAndTheProbedDemuxer) {
    const std::vector<std::string> probed = InputPolicy::FfmpegInputOptions("mov,mp4,m4a");
    // The whitelist pair must open the list, so only the first two items are compared.
    const std::vector<std::string> head(probed.begin(), probed.begin() + 2);
    EXPECT_EQ(head, (std::vector<std::string>{"-protocol_whitelist", "file"}));
    EXPECT_EQ(probed.end()[-2], "-f");
    // Only the first name of the probed list is forced: "mov,mp4,m4a" gives -f mov.
    EXPECT_EQ(probed.back(), "mov");
    const std::vector<std::string> picture = InputPolicy::FfmpegInputOptions("image2");
    // For an image2 probe the list ends in "none" rather than a demuxer name.
    EXPECT_EQ(picture.back(), "none");
    // Unprobed (a pipe): ffmpeg picks, but never the demuxer that reads sequences.
    const std::vector<std::string> unprobed = InputPolicy::FfmpegInputOptions("");
    // With no probed name there are four items, the fourth listing the formats ffmpeg may choose
    // among: mov is in it, image2 is not.
    ASSERT_EQ(unprobed.size(), 4u);
    EXPECT_THAT(unprobed[3], HasSubstr("mov"));
    EXPECT_THAT(unprobed[3], testing::Not(HasSubstr("image2")));
}

TEST_F(InputPolicyTest, AProbeEndsAtItsBounds) {
    const std::string clip = s_dir->File("bounded.mkv");
    ASSERT_TRUE(fixtures::RunFfmpeg("-f lavfi -i testsrc=s=64x48:d=1 " + clip));
    MediaInfo info;
    MediaProbe::Limits limits;
    // A 0 ms deadline expires before anything is read, so the probe returns kTimedOut and the
    // record keeps the fallback duration.
    limits.deadlineMs = 0;
    EXPECT_EQ(MediaProbe::Probe(clip, info, limits), MediaProbe::kTimedOut);
    EXPECT_EQ(info.GetDuration(), MediaInfo::kFallbackDuration);
    EXPECT_THAT(MediaProbe::DescribeResult(MediaProbe::kTimedOut), HasSubstr("time limit"));

    const std::atomic<bool> cancelled{true};
    // With a minute to spare, only the raised flag can end this probe.
    limits.deadlineMs = 60000;
    limits.cancel = &cancelled;
    EXPECT_EQ(MediaProbe::Probe(clip, info, limits), MediaProbe::kCancelled);

    const std::atomic<bool> goOn{false};
    limits.cancel = &goOn;
    // The same limits with a lowered flag finish with 0, so the flag alone caused kCancelled.
    EXPECT_EQ(MediaProbe::Probe(clip, info, limits), 0);

    // A FIFO nobody writes to is never opened, so nothing waits for a writer.
    EXPECT_EQ(MediaProbe::Probe(s_dir->Fifo("silent"), info), MediaProbe::kNotAFile);
}

TEST_F(InputPolicyTest, AFileWithMoreStreamsThanTheBoundIsRefused) {
    std::string inputs;
    std::string maps;
    // One stream past the bound, all mapped from the single sine input; the refusal text states
    // the limit as 100.
    const int streams = MediaProbe::kMaxStreams + 1;
    for (int i = 0; i < streams; ++i) {
        maps += " -map 0:a";
    }
    const std::string path = s_dir->File("many.mka");
    ASSERT_TRUE(fixtures::RunFfmpeg("-f lavfi -i sine=d=0.1" + maps + " -c:a pcm_s16le " + path));
    MediaInfo info;
    const int result = MediaProbe::Probe(path, info);
    EXPECT_EQ(result, MediaProbe::kTooLarge);
    EXPECT_THAT(MediaProbe::DescribeResult(result), HasSubstr("more than 100 streams"));
}
