#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "profiles/ProfileCatalogue.h"
#include "support/Fixtures.h"
#include "support/Shell.h"
#include "support/TempDir.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

// The clips of the size tests, small and short: what is tested is the relation of each
// output to its limit, which holds at any scale.
class TargetSizeTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        // Hard: noise over a moving pattern, with noise for sound; every bit is spent.
        ASSERT_TRUE(fixtures::RunFfmpeg(
            "-f lavfi -i 'testsrc2=size=480x270:rate=30:duration=6,noise=alls=40:allf=t+u' "
            "-f lavfi -i 'anoisesrc=d=6:a=0.3' -c:v libx264 -preset ultrafast -qp 10 "
            "-c:a pcm_s16le -shortest " +
            ShellQuote(Hard())));
        // Easy: the plain pattern and a tone, which the profile makes small by itself.
        fixtures::ClipSpec easy;
        easy.seconds = 4;
        easy.extraOutputOptions = "-c:v libx264 -preset ultrafast -qp 10 -c:a pcm_s16le";
        ASSERT_TRUE(fixtures::MakeClip(Easy(), easy));
        fixtures::ClipSpec sound;
        sound.video = false;
        sound.seconds = 120;
        ASSERT_TRUE(fixtures::MakeClip(Sound(), sound));
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::string Hard() { return s_dir->File("hard.mkv"); }
    static std::string Easy() { return s_dir->File("easy.mkv"); }
    static std::string Sound() { return s_dir->File("sound.wav"); }
    static std::string Out(const std::string& name) { return s_dir->File(name); }
    static long long SizeOf(const std::string& path) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        return error ? -1 : static_cast<long long>(size);
    }

    static std::unique_ptr<TempDir> s_dir;
};

std::unique_ptr<TempDir> TargetSizeTest::s_dir;

}  // namespace

// A hard clip fills each limit well and never passes it.
TEST_F(TargetSizeTest, HardClipFillsEachLimit) {
    for (const long long limit : {300000LL, 500000LL}) {
        SCOPED_TRACE(limit);
        const std::string output = Out("hard-" + std::to_string(limit) + ".mp4");
        const CliRun run = RunCli({"convert", "-p", "mp4-h264-source", "--target-size",
                                   std::to_string(limit / 1000) + "k", Hard(), output});
        ASSERT_EQ(run.status, 0) << run.err;
        const long long size = SizeOf(output);
        EXPECT_LE(size, limit);
        EXPECT_GE(size, limit * 95 / 100);
        EXPECT_THAT(run.err, HasSubstr("fits: "));
    }
}

// A limit far above what the profile makes changes nothing worth speaking of.
TEST_F(TargetSizeTest, EasyClipIsNoBiggerThanWithoutALimit) {
    const CliRun plain = RunCli({"convert", "-p", "mp4-h264-source", Easy(), Out("plain.mp4")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const CliRun limited = RunCli(
        {"convert", "-p", "mp4-h264-source", "--target-size", "25MB", Easy(), Out("limited.mp4")});
    ASSERT_EQ(limited.status, 0) << limited.err;
    EXPECT_LE(SizeOf(Out("limited.mp4")), SizeOf(Out("plain.mp4")) * 105 / 100);
    EXPECT_THAT(limited.err, HasSubstr("of 25 MB"));
}

// Two minutes of sound in 1 MB: the planner picks the sound's rate.
TEST_F(TargetSizeTest, SoundGetsTheRateThatFits) {
    const CliRun run =
        RunCli({"convert", "-p", "mp3-192", "--target-size", "1M", Sound(), Out("sound.mp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    const long long size = SizeOf(Out("sound.mp3"));
    EXPECT_LE(size, 1000000);
    EXPECT_GE(size, 850000);
}

// A batch keeps the limit for every file and says each one's size against it.
TEST_F(TargetSizeTest, BatchShowsEachSizeAgainstTheLimit) {
    const std::string folder = Out("batch");
    std::filesystem::create_directory(folder);
    const CliRun run = RunCli({"convert", "-p", "mp4-h264-source", "--target-size", "8MiB",
                               "--jobs", "2", Easy(), Hard(), "-o", folder});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("easy.mp4 (")) << run.err;
    EXPECT_THAT(run.err, HasSubstr("hard.mp4 (")) << run.err;
    EXPECT_THAT(run.err, HasSubstr(" of 8.3 MB)")) << run.err;
    EXPECT_LE(SizeOf(folder + "/hard.mp4"), 8388608);
}

// The plan before the run; a limit that cannot be reached, or a unit that is none, is refused
// before anything is written.
TEST_F(TargetSizeTest, CommandShowsThePlanAndUnreachableLimitsAreRefused) {
    const CliRun plan =
        RunCli({"command", "-p", "mp4-h264-source", "--target-size", "300k", Hard(), "x.mp4"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_THAT(plan.out, StartsWith("# size plan: video "));
    EXPECT_THAT(plan.out, HasSubstr("frame "));
    EXPECT_THAT(plan.out, HasSubstr(" -maxrate "));
    EXPECT_THAT(plan.out, HasSubstr(" -sizelimit 300000 "));
    const CliRun passes =
        RunCli({"command", "-p", "avi-mpeg4-source", "--target-size", "300k", Hard(), "x.avi"});
    EXPECT_THAT(passes.out, HasSubstr("in two passes"));
    EXPECT_THAT(passes.out, HasSubstr(" -pass 2 "));

    struct Row {
        const char* profile;
        const char* size;
        const char* said;
    };
    const Row rows[] = {
        {"mp4-h264-source", "10k", "cannot be reached"}, {"png-still", "1M", "pictures"},
        {"mp4-h264-source", "10 MX", "is no size"},      {"mp4-h264-source", "0", "is no size"},
        {"mp4-h264-source", "", "is no size"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        const CliRun run = RunCli(
            {"convert", "-p", row.profile, "--target-size", row.size, Hard(), Out("refused.out")});
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(row.said));
        EXPECT_EQ(SizeOf(Out("refused.out")), -1);
    }
}

namespace {

std::vector<std::string> ShippedVideoProfiles() {
    ProfileCatalogue catalogue;
    catalogue.Load(fixtures::BinDir() + "/config/pfile.cf");
    std::vector<std::string> titles;
    catalogue.GetTitles(titles);
    std::vector<std::string> names;
    for (const std::string& title : titles) {
        const ProfileItem* item = catalogue.FindItem(title);
        if (item->type == PROFILE_ITEM_VIDEO || item->type == PROFILE_ITEM_VIDEOONLY) {
            names.push_back(item->name);
        }
    }
    return names;
}

class TightLimitTest : public testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        // Four seconds of grain with noise for sound: the encoders' hardest case at any rate.
        ASSERT_TRUE(fixtures::RunFfmpeg(
            "-f lavfi -i 'testsrc2=size=320x180:rate=25:duration=4,noise=alls=40:allf=t+u' "
            "-f lavfi -i 'anoisesrc=d=4:a=0.3' -c:v libx264 -preset ultrafast -qp 10 "
            "-c:a pcm_s16le -shortest " +
            ShellQuote(s_dir->File("grain.mkv"))));
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::unique_ptr<TempDir> s_dir;
};

std::unique_ptr<TempDir> TightLimitTest::s_dir;

std::string ParamName(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (const char c : info.param) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

}  // namespace

// 150 kB and 200 kB for four seconds: every video profile fits, or refuses with the arithmetic
// of what its smallest output would take; ffmpeg is never asked for what it cannot make.
TEST_P(TightLimitTest, FitsOrRefusesWithTrueNumbers) {
    for (const long long limit : {150000LL, 200000LL}) {
        SCOPED_TRACE(limit);
        const std::string output = s_dir->File(GetParam() + "-" + std::to_string(limit));
        const CliRun run = RunCli({"convert", "-p", GetParam(), "--target-size",
                                   std::to_string(limit), s_dir->File("grain.mkv"), output});
        if (run.status == 2) {
            EXPECT_THAT(run.err, HasSubstr("cannot be reached: 4 s of "));
            EXPECT_THAT(run.err, HasSubstr(" come to "));
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        std::error_code error;
        const auto size = static_cast<long long>(std::filesystem::file_size(output, error));
        ASSERT_FALSE(error);
        EXPECT_LE(size, limit);
        EXPECT_GE(size, limit * 90 / 100) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, TightLimitTest, testing::ValuesIn(ShippedVideoProfiles()),
                         ParamName);
