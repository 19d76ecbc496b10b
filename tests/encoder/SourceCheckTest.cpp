#include "encoder/SourceCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "contract/SourceFactsLine.h"
#include "media/MediaInfo.h"
#include "mvutil/CFileUtil.h"
#include "support/Fixtures.h"
#include "support/HostileMedia.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The facts a probe of the file would hand over, stamped with the file as it stands, plus a
// subtitle stream the file does not have: a probe of its own would not find it.
SourceFactsLine::Facts FactsOf(const std::string& path, const std::string& demuxer) {
    const CFileUtil::FileStamp stamp = CFileUtil::GetFileStamp(path);
    SourceFactsLine::Facts facts;
    facts.device = stamp.device;
    facts.inode = stamp.inode;
    facts.size = stamp.size;
    facts.modifiedNs = stamp.modifiedNs;
    facts.demuxer = demuxer;
    facts.duration = 1.0;
    facts.video = {{0, 1, 0, 0, "h264"}};
    facts.audio = {{0, 1, 1, 0, "aac"}};
    facts.subtitles = {{0, 1, 0, 1, "subrip"}};
    return facts;
}

}  // namespace

TEST(SourceCheckTest, TheHandedFactsLineReadsBackAndNothingElseReads) {
    SourceFactsLine::Facts facts;
    facts.device = 2049;
    facts.inode = 1234567;
    facts.size = 987654321;
    facts.modifiedNs = 1765000000123456789;
    facts.demuxer = "mov,mp4,m4a,3gp,3g2,mj2";
    facts.duration = 2.5;
    facts.video = {{0, 1, 0, 0, "h264"}};
    facts.audio = {{0, 1, 1, 0, "aac"}, {1, 0, 0, 0, ""}};
    facts.subtitles = {{0, 1, 1, 1, "mov_text"}};
    const std::string line = SourceFactsLine::Format(facts);
    SourceFactsLine::Facts read;
    ASSERT_TRUE(SourceFactsLine::Parse(line, read)) << line;
    EXPECT_EQ(SourceFactsLine::Format(read), line);
    EXPECT_EQ(read.modifiedNs, facts.modifiedNs);
    EXPECT_EQ(read.duration, 2.5);
    ASSERT_EQ(read.audio.size(), 2u);
    EXPECT_EQ(read.audio[1].codec, "");
    EXPECT_EQ(read.subtitles[0].kind, 1);

    const std::string file = " file=1:2:3:4 demuxer=mov";
    for (const std::string& bad : std::vector<std::string>{
             "",
             "facts2" + file,
             "facts1 demuxer=mov",
             "facts1 file=1:2:3:4",
             "facts1 file=1:2:3 demuxer=mov",
             "facts1 file=1:2:3:4x demuxer=mov",
             "facts1 file=1:2:3:4 demuxer=",
             "facts1" + file + " duration=2,5",
             "facts1" + file + " duration=-1",
             "facts1" + file + " audio=0:1:1:0",
             "facts1" + file + " audio=a:1:1:0:aac",
             "facts1" + file + " colour=red",
             "facts1" + file + "  audio=0:1:1:0:aac",
         }) {
        EXPECT_FALSE(SourceFactsLine::Parse(bad, read)) << bad;
    }
}

// Handed facts stand in for the probe only for the very file, unchanged, and a kind the input
// policy allows; anything else is probed as a run by hand is.
TEST(SourceCheckTest, HandedFactsStandInOnlyForTheSameFileAndAnAllowedKind) {
    const TempDir dir;
    const std::string clip = dir.File("clip.mkv");
    const std::string other = dir.File("other.mkv");
    ASSERT_TRUE(fixtures::MakeClip(clip, fixtures::ClipSpec()));
    fs::copy_file(clip, other);
    hostile::Sources sources;
    ASSERT_TRUE(hostile::Make(dir, sources));

    const auto check = [](const std::string& path, const std::string& handed) {
        auto source = std::make_unique<SourceCheck>(10000, handed);
        source->Read(path);
        return source;
    };
    const auto subtitlesSeen = [](SourceCheck& source, const std::string& path) {
        MediaInfo info;
        return source.Reader()(path, info) == 0 ? info.GetSubtitleStreams().size() : 99u;
    };

    // Taken: its streams are what the mapping sees, its demuxer what ffmpeg is told.
    auto taken = check(clip, SourceFactsLine::Format(FactsOf(clip, "matroska,webm")));
    EXPECT_TRUE(taken->IsHanded());
    EXPECT_EQ(subtitlesSeen(*taken, clip), 1u);
    EXPECT_EQ(taken->GetKnownDuration(), 1.0);
    std::vector<std::string> arguments = {"-i", clip};
    taken->AddInputOptions(arguments);
    const std::vector<std::string> named = {"-f", "matroska"};
    EXPECT_NE(std::search(arguments.begin(), arguments.end(), named.begin(), named.end()),
              arguments.end());

    // Not taken: probed, so the made-up subtitle stream is not seen.
    const std::string clipFacts = SourceFactsLine::Format(FactsOf(clip, "matroska,webm"));
    auto another = check(other, clipFacts);
    EXPECT_FALSE(another->IsHanded()) << "facts of another file";
    EXPECT_EQ(subtitlesSeen(*another, other), 0u);
    EXPECT_FALSE(check(clip, "facts1 nonsense")->IsHanded());
    EXPECT_FALSE(check(clip, "")->IsHanded());
    fs::last_write_time(clip, fs::last_write_time(clip) + std::chrono::seconds(3));
    auto changed = check(clip, clipFacts);
    EXPECT_FALSE(changed->IsHanded()) << "the file changed since";
    EXPECT_EQ(subtitlesSeen(*changed, clip), 0u);

    // A demuxer outside the policy is taken from no one: the playlist is probed and refused.
    auto playlist =
        check(sources.hlsAsMp4, SourceFactsLine::Format(FactsOf(sources.hlsAsMp4, "hls")));
    EXPECT_FALSE(playlist->IsHanded());
    EXPECT_NE(playlist->GetRefusal().find("a playlist that names other files"), std::string::npos)
        << playlist->GetRefusal();
    // Facts that lie about an allowed kind still leave ffmpeg only that demuxer to read with.
    auto lied =
        check(sources.hlsAsMp4,
              SourceFactsLine::Format(FactsOf(sources.hlsAsMp4, "mov,mp4,m4a,3gp,3g2,mj2")));
    arguments = {"-i", sources.hlsAsMp4};
    lied->AddInputOptions(arguments);
    const std::vector<std::string> mov = {"-f", "mov", "-i"};
    EXPECT_NE(std::search(arguments.begin(), arguments.end(), mov.begin(), mov.end()),
              arguments.end());
}
