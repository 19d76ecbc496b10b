#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "contract/Codecs.h"
#include "contract/Containers.h"
#include "contract/EncoderWordCheck.h"
#include "contract/OutputFormats.h"
#include "media/FfmpegNames.h"
#include "media/InputPolicy.h"
#include "media/MuxerGuess.h"
#include "mvutil/CCommandLineUtil.h"

namespace {

std::vector<std::string> Names(std::string_view list) {
    std::vector<std::string> names;
    CCommandLineUtil::SplitArguments(std::string(list), names);
    return names;
}

}  // namespace

// Every row names what the installed libavformat has, and every ending libavformat knows stands
// in the row of the muxer it picks for that ending: the output check, the stream mapping, the
// translator and the planner then judge a name as a run of ffmpeg writes it.
TEST(VocabularyTest, EveryContainerRowIsWhatLibavformatHas) {
    const std::vector<std::string> known = MuxerGuess::ListExtensions();
    ASSERT_GT(known.size(), 100u);
    for (const Containers::Container& row : Containers::All()) {
        SCOPED_TRACE(std::string(row.muxer) + " / " + std::string(row.demuxers));
        EXPECT_EQ(row.muxer.empty(), row.output == Containers::Output::None);
        if (!row.muxer.empty()) {
            EXPECT_TRUE(FfmpegNames::IsMuxer(std::string(row.muxer)));
        }
        for (const std::string& extension : Names(row.extensions)) {
            EXPECT_NE(std::find(known.begin(), known.end(), extension), known.end()) << extension;
        }
        // Devices are libavdevice's, which the probe never registers.
        if (row.input != Containers::Input::Device) {
            for (const std::string& demuxer : Names(row.demuxers)) {
                EXPECT_TRUE(FfmpegNames::IsDemuxer(demuxer)) << demuxer;
            }
        }
        EXPECT_EQ(row.demuxers.empty(), row.input == Containers::Input::None);
        bool video = false;
        if (!row.videoEncoder.empty()) {
            EXPECT_FALSE(FfmpegNames::EncoderCodec(std::string(row.videoEncoder), video).empty());
            EXPECT_TRUE(video) << row.videoEncoder;
        }
    }
    for (const std::string& extension : known) {
        SCOPED_TRACE(extension);
        const std::string muxer = MuxerGuess::ForFileName("x." + extension);
        const Containers::Container* row = Containers::FindExtension(extension);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->muxer, muxer);
        // The catalogue check, which cannot ask ffmpeg, refuses an ending exactly when a run
        // refuses ffmpeg's own muxer for it.
        EXPECT_EQ(OutputFormats::IsRefusedExtension(extension),
                  !OutputFormats::Check(muxer, extension).empty());
    }
}

// Each demuxer is in one row, and the policy allows exactly the rows read.
TEST(VocabularyTest, TheInputPolicyIsTheTablesDemuxers) {
    std::set<std::string> seen;
    for (const Containers::Container& row : Containers::All()) {
        for (const std::string& demuxer : Names(row.demuxers)) {
            EXPECT_TRUE(seen.insert(demuxer).second) << demuxer << " in two rows";
            EXPECT_EQ(InputPolicy::IsAllowed(demuxer), row.input == Containers::Input::Read)
                << demuxer;
        }
    }
    EXPECT_EQ(InputPolicy::Classify("mov,mp4,m4a,3gp,3g2,mj2"), InputPolicy::Refusal::None);
    EXPECT_EQ(InputPolicy::Classify("hls"), InputPolicy::Refusal::Playlist);
    EXPECT_EQ(InputPolicy::Classify("x11grab"), InputPolicy::Refusal::Device);
    EXPECT_EQ(InputPolicy::Classify("sdp"), InputPolicy::Refusal::Network);
    EXPECT_EQ(InputPolicy::Classify("no_such_demuxer"), InputPolicy::Refusal::Unknown);
}

// Every encoder is libavcodec's of its kind; an alias that libavcodec knows as a codec it can
// encode names the codec its encoder makes, so an old name never turns into another codec; no alias
// is claimed twice or hides an encoder of another row; and the quality words pass the word check.
TEST(VocabularyTest, EveryCodecRowAndAliasIsWhatLibavcodecHas) {
    std::set<std::string> claimed;
    for (const Codecs::Codec& row : Codecs::All()) {
        SCOPED_TRACE(std::string(row.encoder));
        bool video = false;
        const std::string codec = FfmpegNames::EncoderCodec(std::string(row.encoder), video);
        ASSERT_FALSE(codec.empty());
        EXPECT_EQ(video, row.kind == Codecs::Kind::Video);
        EXPECT_TRUE(claimed.insert(std::string(row.encoder)).second);
        for (const std::string& alias : Names(row.aliases)) {
            EXPECT_TRUE(claimed.insert(alias).second) << alias << " claimed twice";
            if (FfmpegNames::IsEncodedCodec(alias)) {
                EXPECT_EQ(codec, alias);
            }
            EXPECT_EQ(Codecs::Find(alias), &row);
        }
        if (row.kind == Codecs::Kind::Video) {
            EXPECT_EQ(row.sameQuality.empty(), row.lossless);
        }
        EXPECT_EQ(EncoderWordCheck::CheckExtraWords(Names(row.sameQuality)), "");
        EXPECT_TRUE(std::is_sorted(row.rateSteps.rbegin(), row.rateSteps.rend()));
    }
    EXPECT_EQ(Codecs::Find("H264")->encoder, "libx264");
    EXPECT_EQ(Codecs::Find("no-such-encoder"), nullptr);
    EXPECT_EQ(Codecs::FixedSoundRate("pcm_s24le", 48000, 2), 48000 * 2 * 24);
    EXPECT_EQ(Codecs::FixedSoundRate("flac", 44100, 2), 44100 * 2 * 16);
    EXPECT_EQ(Codecs::FixedSoundRate("libopus", 48000, 2), 0);
}
