/*
 * Tests MediaProbe::Probe on small clips that ffmpeg makes in a TempDir shared by the suite. It
 * checks what the probe writes into a MediaInfo record: stream counts, decoders, rates, sizes,
 * languages and default flags, plus the fallbacks and error codes for files it cannot read.
 * Fixture caches each clip's path by name in s_made, so the first test to ask makes the clip and
 * later ones reuse it; s_dir must exist before any Fixture call. Other tests check that a path is
 * never treated as a URL or pipe, that the library prints nothing to standard error, that each
 * probe clears the record, and that the probe object survives repeated initialise and release.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace {

// A 160x120 clip spec with the chosen streams and extra output options; other ClipSpec fields keep
// their defaults.
fixtures::ClipSpec Tiny(bool video, bool audio, const std::string& options) {
    fixtures::ClipSpec clip;
    clip.width = 160;
    clip.height = 120;
    clip.video = video;
    clip.audio = audio;
    clip.extraOutputOptions = options;
    return clip;
}

}  // namespace

// Clips are made on first use and shared by the rest of the suite, so a test run on its own
// makes only the clips it needs.
class MediaProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_dir = std::make_unique<TempDir>(); }
    // The cache is cleared before the directory goes, so no path outlives the directory it points
    // into.
    static void TearDownTestSuite() {
        s_made.clear();
        s_dir.reset();
    }

    // Returns the cached path for name, or makes the clip through make and caches it. A failed
    // make is only an EXPECT, so its path is cached and returned anyway, and the test that asked
    // fails later on the probe.
    static std::string Fixture(const std::string& name,
                               const std::function<bool(const std::string&)>& make) {
        const auto found = s_made.find(name);
        if (found != s_made.end()) {
            return found->second;
        }
        const std::string path = s_dir->File(name);
        EXPECT_TRUE(make(path)) << "ffmpeg could not make " << name;
        s_made[name] = path;
        return path;
    }

    // Mono 44.1 kHz MPEG audio at 128 kbit/s.
    static std::string AudioOnly() {
        return Fixture("tone.mp2", [](const std::string& path) {
            return fixtures::MakeClip(path, Tiny(false, true, "-c:a mp2 -b:a 128k"));
        });
    }
    // Matroska keeps no bit rate per stream.
    static std::string NtscVideoOnly() {
        return Fixture("ntsc.mkv", [](const std::string& path) {
            fixtures::ClipSpec clip = Tiny(true, false, "-c:v mpeg4");
            // 30000/1001 is the NTSC rate that GetFrameRateText shows as 29.970.
            clip.frameRate = "30000/1001";
            return fixtures::MakeClip(path, clip);
        });
    }
    static std::string Anamorphic() {
        return Fixture("anamorphic.mkv", [](const std::string& path) {
            // setsar=16/15 stamps the pixel aspect that AnamorphicPixelAspect reads back.
            return fixtures::MakeClip(path, Tiny(true, false, "-vf setsar=16/15 -c:v mpeg4"));
        });
    }
    // 160x120 at 25 fps and 400 kbit/s, then 96x64 at 10 fps and 40 kbit/s, then a tone.
    static std::string TwoVideoStreams() {
        return Fixture("two.mp4", [](const std::string& path) {
            // The maps keep the two video sources in order and put the tone third; -b:v:0 and
            // -b:v:1 give each video its own rate, and the path is single-quoted.
            return fixtures::RunFfmpeg(
                "-f lavfi -i testsrc=size=160x120:rate=25:duration=1"
                " -f lavfi -i testsrc=size=96x64:rate=10:duration=1 -f lavfi -i sine=duration=1"
                " -map 0 -map 1 -map 2 -c:v mpeg4 -b:v:0 400k -b:v:1 40k -c:a mp2 '" +
                path + "'");
        });
    }
    // A raw elementary stream: no container, so no duration.
    static std::string RawH264() {
        return Fixture("raw.h264", [](const std::string& path) {
            return fixtures::MakeClip(path, Tiny(true, false, "-c:v libx264"));
        });
    }
    // The first half of a file: an MP4 whose index was at its end, and a Matroska file whose
    // header survives.
    static std::string Truncated(const std::string& name) {
        // Cached as cut-<name>; the whole clip is made under name itself, outside the cache, then
        // halved.
        return Fixture("cut-" + name, [name](const std::string& path) {
            const std::string whole = s_dir->File(name);
            if (!fixtures::MakeClip(whole, Tiny(true, false, "-c:v mpeg4"))) {
                return false;
            }
            const std::string content = ReadFile(whole);
            // Write takes a name inside s_dir, so only the file name of path is passed; the first
            // half of the bytes is kept, so 10000 bytes keep bytes 0 to 4999.
            s_dir->Write(std::filesystem::path(path).filename().string(),
                         content.substr(0, content.size() / 2));
            return true;
        });
    }

    // Video, then French and English (default) sound between a picture subtitle and two text
    // ones (SubRip in English, ASS without a language, marked default).
    static std::string Tracks() {
        // The tone is mapped twice, giving two audio streams (a:0 French, a:1 English, default),
        // and the SRT twice, giving s:1 and s:2. Stream copy keeps s:0 as the picture subtitle and
        // s:1 as SubRip, while -c:s:2 re-encodes s:2 as ASS; s:2 gets no language tag.
        return Fixture("tracks.mkv", [](const std::string& path) {
            const std::string srt =
                s_dir->Write("tracks.srt", "1\n00:00:00,100 --> 00:00:00,500\nHi\n");
            const std::string sup = s_dir->Write("tracks.sup", fixtures::PictureSubtitle());
            return fixtures::RunFfmpeg(
                "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i sine=duration=1"
                " -i '" +
                sup + "' -i '" + srt +
                "'"
                " -map 0 -map 1 -map 2 -map 1 -map 3 -map 3 -c:v mpeg4 -c:a mp2 -c:s copy -c:s:2 "
                "ass"
                " -metadata:s:a:0 language=fra -metadata:s:a:1 language=eng"
                " -metadata:s:s:0 language=ger -metadata:s:s:1 language=eng"
                " -disposition:a:0 0 -disposition:a:1 default -disposition:s:2 default '" +
                path + "'");
        });
    }

    static std::unique_ptr<TempDir> s_dir;
    // Clip name to its path in s_dir.
    static std::map<std::string, std::string> s_made;
};

std::unique_ptr<TempDir> MediaProbeTest::s_dir;
std::map<std::string, std::string> MediaProbeTest::s_made;

// The mp2 tone at 128k, mono, 44.1 kHz must give one audio stream with those texts and no video;
// the size is the file's bytes floored to KiB.
TEST_F(MediaProbeTest, AudioOnlyFileHasNoPictureOrVideoStream) {
    const std::string path = AudioOnly();
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(path, info), 0);
    EXPECT_EQ(info.GetPath(), path);
    EXPECT_EQ(info.GetWidth(), 0);
    EXPECT_EQ(info.GetHeight(), 0);
    EXPECT_EQ(info.GetFrameSizeText(), "");
    EXPECT_EQ(info.GetVideoStreamCount(), 0);
    EXPECT_EQ(info.HasVideoDecoder(0), 0);
    EXPECT_EQ(info.GetVideoBitRateText(0), "");
    EXPECT_EQ(info.GetFrameRateText(0), "");

    EXPECT_EQ(info.GetAudioStreamCount(), 1);
    EXPECT_EQ(info.HasAudioDecoder(0), 1);
    EXPECT_EQ(info.GetAudioBitRateText(0), "128000");
    EXPECT_EQ(info.GetSampleRateText(0), "44100");
    EXPECT_EQ(info.GetChannelsText(0), "1");
    EXPECT_EQ(info.GetAudioBitRateText(1), "");
    EXPECT_EQ(info.HasAudioDecoder(1), 0);

    EXPECT_NEAR(info.GetDuration(), 1.0, 0.1);
    EXPECT_EQ(info.GetFileSize(), static_cast<int>(std::filesystem::file_size(path) / 1024));
}

TEST_F(MediaProbeTest, VideoOnlyFileAtNtscRate) {
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(NtscVideoOnly(), info), 0);
    EXPECT_EQ(info.GetVideoStreamCount(), 1);
    EXPECT_EQ(info.GetAudioStreamCount(), 0);
    EXPECT_EQ(info.HasVideoDecoder(0), 1);
    EXPECT_EQ(info.HasAudioDecoder(0), 0);
    EXPECT_EQ(info.GetAudioBitRateText(0), "");
    EXPECT_EQ(info.GetChannelsText(0), "");
    EXPECT_EQ(info.GetSampleRateText(0), "");
    EXPECT_EQ(info.GetFrameSizeText(), "160*120");
    EXPECT_EQ(info.GetFrameRateText(0), "29.970");
    EXPECT_EQ(info.GetPixelAspectNum(), 1);
    EXPECT_EQ(info.GetPixelAspectDen(), 1);
}

// The video's rate text must equal the container's rate, which must be above the 0 and 1 that
// count as missing.
TEST_F(MediaProbeTest, VideoStreamWithoutItsOwnBitRateReportsTheContainers) {
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(NtscVideoOnly(), info), 0);
    EXPECT_GT(info.GetBitRate(), 1);
    EXPECT_EQ(info.GetVideoBitRateText(0), std::to_string(info.GetBitRate()));
}

TEST_F(MediaProbeTest, AnamorphicPixelAspect) {
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(Anamorphic(), info), 0);
    EXPECT_EQ(info.GetPixelAspectNum(), 16);
    EXPECT_EQ(info.GetPixelAspectDen(), 15);
    EXPECT_EQ(info.GetFrameSizeText(), "160*120");
}

// Width and height come from the last video stream (96x64), while number 0 is the first: 25 fps at
// 400 kbit/s, more than twice stream 1's 40 kbit/s.
TEST_F(MediaProbeTest, TwoVideoStreamsGiveTheLastPictureAndNumberZeroIsTheFirst) {
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(TwoVideoStreams(), info), 0);
    EXPECT_EQ(info.GetVideoStreamCount(), 2);
    EXPECT_EQ(info.GetWidth(), 96);
    EXPECT_EQ(info.GetHeight(), 64);
    EXPECT_EQ(info.GetFrameRateText(0), "25.000");
    EXPECT_EQ(info.GetFrameRateText(1), "10.000");
    EXPECT_GT(std::stoi(info.GetVideoBitRateText(0)), 2 * std::stoi(info.GetVideoBitRateText(1)));
    // The tone is the file's third stream and its first audio stream.
    EXPECT_EQ(info.GetAudioStreamCount(), 1);
    EXPECT_EQ(info.GetAudioStreams().begin()->first, 0);
    EXPECT_EQ(info.GetSampleRateText(0), "44100");
}

// With no container duration the record keeps the fallback of 300.0.
TEST_F(MediaProbeTest, RawStreamWithoutDurationGivesTheFallback) {
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(RawH264(), info), 0);
    EXPECT_EQ(info.GetDuration(), 300.0);
    EXPECT_EQ(info.GetFrameSizeText(), "160*120");
}

// Each failing path is probed into a record just filled from the tone clip, so the checks show a
// failure resets it: the path is set, the duration falls back, there are no streams and the size
// is 0. A missing file gives -ENOENT; the others give some other library code, never the probe's
// own kReadFault or kNoStreamInfo.
TEST_F(MediaProbeTest, FilesThatCannotBeOpenedGiveTheLibrarysCodeAndAnEmptyRecord) {
    const std::string missing = s_dir->File("missing.avi");
    const std::string text = s_dir->Write("notes.avi", "This is a text file, not a video.\n");
    const std::string empty = s_dir->Write("empty.avi", "");
    // Half an MP4 whose index was at its end, which cannot be opened.
    const std::string cut = Truncated("whole.mp4");
    for (const std::string& path : {missing, text, empty, cut}) {
        SCOPED_TRACE(path);
        // A record filled before must not keep the earlier file's facts.
        MediaInfo info;
        ASSERT_EQ(MediaProbe::Probe(AudioOnly(), info), 0);

        const int result = MediaProbe::Probe(path, info);
        EXPECT_LT(result, 0);
        if (path == missing) {
            EXPECT_EQ(result, -ENOENT);
        } else {
            EXPECT_NE(result, MediaProbe::kReadFault);
            EXPECT_NE(result, MediaProbe::kNoStreamInfo);
        }
        EXPECT_EQ(info.GetPath(), path);
        EXPECT_EQ(info.GetDuration(), 300.0);
        EXPECT_EQ(info.GetVideoStreamCount(), 0);
        EXPECT_EQ(info.GetAudioStreamCount(), 0);
        EXPECT_EQ(info.GetAudioBitRateText(0), "");
        EXPECT_EQ(info.GetFileSize(), 0);
    }
}

// Half of a Matroska file still holds its header, so the probe succeeds and finds the video.
TEST_F(MediaProbeTest, TruncatedFileWithItsHeaderIsProbed) {
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(Truncated("whole.mkv"), info), 0);
    EXPECT_EQ(info.GetVideoStreamCount(), 1);
    EXPECT_EQ(info.GetFrameSizeText(), "160*120");
}

// Without care these would read standard input, or another file through a protocol.
TEST_F(MediaProbeTest, PathIsAlwaysALocalFileNeverAUrl) {
    // pipe:0 names standard input and the subfile form names part of the tone clip; both must be
    // taken as plain file names that do not exist, giving -ENOENT and no audio stream.
    for (const std::string& path :
         {std::string("pipe:0"), "subfile,,start,0,end,0,,:" + AudioOnly()}) {
        SCOPED_TRACE(path);
        MediaInfo info;
        EXPECT_EQ(MediaProbe::Probe(path, info), -ENOENT);
        EXPECT_EQ(info.GetAudioStreamCount(), 0);
    }
}

// The library normally logs errors when it meets junk or a cut MP4; standard error captured across
// both probes must stay empty.
TEST_F(MediaProbeTest, LibraryWritesNothingToStandardError) {
    const std::string text = s_dir->Write("garbage.mkv", std::string(4096, '\x1a'));
    const std::string cut = Truncated("whole.mp4");
    MediaInfo info;
    testing::internal::CaptureStderr();
    MediaProbe::Probe(text, info);
    MediaProbe::Probe(cut, info);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Audio and subtitle streams are numbered from 0 within their own kind, with language tags and
// default flags copied per stream, and subtitles split into picture and text kinds.
TEST_F(MediaProbeTest, SubtitleStreamsAndLanguagesAreNumberedAmongTheirKind) {
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(Tracks(), info), 0);
    EXPECT_EQ(info.GetVideoStreamCount(), 1);
    ASSERT_EQ(info.GetAudioStreamCount(), 2);
    const std::map<int, AudioStreamInfo>& audio = info.GetAudioStreams();
    EXPECT_EQ(audio.at(0).language, "fra");
    EXPECT_EQ(audio.at(0).isDefault, 0);
    EXPECT_EQ(audio.at(1).language, "eng");
    EXPECT_EQ(audio.at(1).isDefault, 1);
    // The English track is the same mono tone mapped a second time, hence one channel.
    EXPECT_EQ(info.GetChannelsText(1), "1");

    struct Expected {
        const char* codec;
        int kind;
        const char* language;
        int isDefault;
    };
    const Expected expected[] = {
        {"hdmv_pgs_subtitle", SubtitleStreamInfo::kPicture, "ger", 0},
        {"subrip", SubtitleStreamInfo::kText, "eng", 0},
        {"ass", SubtitleStreamInfo::kText, "", 1},
    };
    const std::map<int, SubtitleStreamInfo>& subtitles = info.GetSubtitleStreams();
    ASSERT_EQ(subtitles.size(), 3u);
    for (int number = 0; number < 3; ++number) {
        SCOPED_TRACE(number);
        const SubtitleStreamInfo& stream = subtitles.at(number);
        EXPECT_EQ(stream.streamNumber, number);
        EXPECT_EQ(stream.codecName, expected[number].codec);
        EXPECT_EQ(stream.kind, expected[number].kind);
        EXPECT_EQ(stream.language, expected[number].language);
        EXPECT_EQ(stream.isDefault, expected[number].isDefault);
        // Every subtitle codec here has a decoder.
        EXPECT_EQ(stream.decoderPresent, 1);
    }
    // A second probe into the same record starts afresh.
    ASSERT_EQ(MediaProbe::Probe(AudioOnly(), info), 0);
    EXPECT_TRUE(info.GetSubtitleStreams().empty());
    EXPECT_EQ(info.GetAudioStreams().at(0).language, "");
}

// GetInstance returns the same object until Release; calling Initialise twice and Release twice in
// a row is allowed, and a later GetInstance still yields an object that initialises.
TEST(MediaProbeSupportTest, OneObjectUntilReleasedAndInitialiseIsRepeatable) {
    MediaProbe* first = MediaProbe::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MediaProbe::GetInstance(), first);
    first->Initialise();
    first->Initialise();
    MediaProbe::Release();
    MediaProbe::Release();
    MediaProbe* second = MediaProbe::GetInstance();
    ASSERT_NE(second, nullptr);
    second->Initialise();
    MediaProbe::Release();
}
