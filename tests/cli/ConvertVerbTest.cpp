#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "contract/EncoderContract.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CChildProcess.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kProfile = "MP4 H.264/AAC - Same size as source";

class ConvertVerbTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = fs::canonical(m_dir.Path()).string();
        fixtures::ClipSpec clip;
        clip.width = 160;
        clip.height = 120;
        ASSERT_TRUE(fixtures::MakeClip(Path("clip.mp4"), clip));
    }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }

    TempDir m_dir;
    std::string m_root;
};

// Starts a conversion and presses Ctrl-C once its first progress line says the encoder runs.
void InterruptOnceRunning(CChildProcess& cli, const std::vector<std::string>& arguments,
                          std::string& out, std::string& err) {
    ASSERT_EQ(cli.Start(arguments, CChildProcess::kSeparateError), CChildProcess::kOk);
    while (err.find("speed") == std::string::npos &&
           cli.Read(out, err, 5000) > CChildProcess::kTimeout) {
    }
    ASSERT_NE(err.find("speed"), std::string::npos) << err;
    ASSERT_EQ(cli.SendSignal(SIGINT), CChildProcess::kOk);
}

}  // namespace

TEST_F(ConvertVerbTest, PrintsTheFreeOutputNameAndPlainProgress) {
    // The proposal beside the source: its own name is taken, so the postfix; then a counter.
    for (const std::string expected : {"clip_converted.mp4", "clip_converted(1).mp4"}) {
        const CliRun run = RunCli({"convert", "-p", kProfile, Path("clip.mp4")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, Path(expected) + "\n");
        MediaInfo info;
        EXPECT_EQ(MediaProbe::Probe(Path(expected), info), 0);
        // Without a terminal: whole lines, no carriage returns or escape sequences.
        EXPECT_NE(run.err.find("100%  speed "), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find_first_of("\r\033"), std::string::npos) << run.err;
    }
    // An explicit output that exists is not overwritten either.
    const CliRun again = RunCli({"convert", "-p", kProfile, Path("clip.mp4"), Path("clip.mp4")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, Path("clip_converted(2).mp4") + "\n");
}

TEST_F(ConvertVerbTest, OnATerminalTheBarIsRedrawnInPlace) {
    if (CChildProcess::FindProgram("script").empty()) {
        GTEST_SKIP() << "no script(1) to give the program a terminal";
    }
    const std::string inner = ShellQuote(BuiltCli()) + " convert -p " + ShellQuote(kProfile) + " " +
                              ShellQuote(Path("clip.mp4")) + " " + ShellQuote(Path("out.mp4"));
    const CliRun run = RunCli({"-qec", inner, "/dev/null"}, "", "script");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\r["), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("100%  speed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\033[K"), std::string::npos) << run.out;
    // The bar's line is ended before the result.
    EXPECT_NE(run.out.find("\n" + Path("out.mp4")), std::string::npos) << run.out;
}

TEST_F(ConvertVerbTest, AFailedRunGivesTheEncodersReason) {
    const CliRun run =
        RunCli({"convert", "-p", kProfile, Path("clip.mp4"), Path("no-such-folder/out.mp4")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("morvane-cli: the conversion failed: cannot write " +
                           Path("no-such-folder/out.mp4") + ": No such file or directory\n"),
              std::string::npos)
        << run.err;
}

TEST_F(ConvertVerbTest, AFullDiskFailsWithTheSystemsWordsAndLeavesNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small disk needs root";
    }
    const std::string disk = Path("disk");
    fs::create_directory(disk);
    const CliRun mounted = RunCli({"-t", "tmpfs", "-o", "size=8k", "tmpfs", disk}, "", "mount");
    if (mounted.status != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << mounted.err;
    }
    const CliRun run = RunCli({"convert", "-p", kProfile, Path("clip.mp4"), disk + "/out.mp4"});
    const std::vector<fs::path> left{fs::directory_iterator(disk), fs::directory_iterator()};
    RunCli({disk}, "", "umount");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("morvane-cli: the conversion failed: No space left on device\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(ConvertVerbTest, ASourceThatIsNoMediaFileIsRefusedWithASentence) {
    fs::create_directory(Path("folder"));
    const std::string pipe = Path("pipe.mp4");
    ASSERT_EQ(RunCli({pipe}, "", "mkfifo").status, 0);
    const struct {
        std::string source;
        std::string sentence;
    } cases[] = {
        {Path("missing.mp4"), "no such file: " + Path("missing.mp4")},
        {Path("folder"), Path("folder") + " is a folder; give one media file"},
        {pipe, pipe + " is a pipe, not a media file"},
        {"/dev/null", "/dev/null is a device, not a media file"},
        {m_dir.Write("notes.mp4", "plain text"),
         Path("notes.mp4") + " is not a media file that can be converted, or it is damaged"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli({"convert", "-p", kProfile, c.source, Path("out.mp4")});
        EXPECT_EQ(run.status, 2) << c.source;
        EXPECT_EQ(run.err, "morvane-cli: " + c.sentence + "\n");
        EXPECT_FALSE(fs::exists(Path("out.mp4")));
    }
    if (geteuid() != 0) {
        const std::string locked = m_dir.Write("locked.mp4", "x");
        fs::permissions(locked, fs::perms::none);
        const CliRun run = RunCli({"convert", "-p", kProfile, locked, Path("out.mp4")});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "morvane-cli: " + Path("locked.mp4") + " cannot be read: permission denied\n");
    }
}

TEST_F(ConvertVerbTest, CtrlCStopsTheRunAndWaitsForTheEncoder) {
    fixtures::ClipSpec clip;
    clip.width = 640;
    clip.height = 360;
    clip.seconds = 30;
    clip.extraOutputOptions = "-c:v libx264 -preset ultrafast";
    ASSERT_TRUE(fixtures::MakeClip(Path("long.mp4"), clip));

    CChildProcess cli;
    std::string out;
    std::string err;
    InterruptOnceRunning(cli,
                         {BuiltCli(), "convert", "-p", "MP4 HEVC (H.265)/AAC - 1080p (1920x1080)",
                          Path("long.mp4"), Path("stopped.mp4")},
                         out, err);
    if (HasFatalFailure()) {
        return;
    }
    while (cli.Read(out, err, 30000) > CChildProcess::kTimeout) {
    }
    ASSERT_EQ(cli.Wait(30000), CChildProcess::kOk);
    EXPECT_EQ(cli.GetExitCode(), 130) << err;
    EXPECT_NE(err.find("stopping"), std::string::npos) << err;
    // The encoder finished the file before the program ended, and the user is told where it is.
    EXPECT_EQ(out, Path("stopped.mp4") + "\n");
    EXPECT_NE(err.find("the part converted so far is in " + Path("stopped.mp4")), std::string::npos)
        << err;
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(Path("stopped.mp4"), info), 0);
    EXPECT_LT(info.GetDuration(), 29.0);
    EXPECT_EQ(info.GetWidth(), 1920);
    // It decodes from start to end without a single error.
    const CliRun decode = RunCli({"-v", "error", "-i", Path("stopped.mp4"), "-f", "null", "-"}, "",
                                 CChildProcess::FindProgram("ffmpeg"));
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.err, "");
}

TEST_F(ConvertVerbTest, AnEncoderThatIgnoresTheStopIsTerminated) {
    // A program folder whose encoder keeps reporting progress and ignores every way of being
    // asked to stop; it gives up by itself after a minute so that nothing is left behind.
    const fs::path folder = m_root + "/program";
    fs::create_directories(folder);
    for (const char* name : {"morvane-cli", "libmvutil.so", "config"}) {
        fs::copy(fixtures::BinDir() + "/" + name, folder / name, fs::copy_options::recursive);
    }
    const fs::path encoder = folder / "convert";
    {
        std::ofstream script(encoder);
        script << "#!/bin/sh\ntrap '' INT TERM HUP\n"
                  "i=0; while [ $i -lt 300 ]; do i=$((i+1));"
                  " printf 'frame=1 size=1kB time=1.00 bitrate=1.0kbits/s\\r'; sleep 0.2; done\n";
    }
    fs::permissions(encoder, fs::perms::owner_all);

    CChildProcess cli;
    std::string out;
    std::string err;
    InterruptOnceRunning(cli,
                         {(folder / "morvane-cli").string(), "convert", "-p", kProfile,
                          Path("clip.mp4"), Path("out.mp4")},
                         out, err);
    if (HasFatalFailure()) {
        return;
    }
    // The encoder's time to stop by itself, then the time after SIGTERM before SIGKILL.
    const int ended = cli.Wait(EncoderContract::ENGINE_STOP_GRACE_MS +
                               EncoderContract::ENGINE_KILL_GRACE_MS + 8000);
    if (ended != CChildProcess::kOk) {
        cli.SendSignal(SIGKILL);
        cli.Wait(-1);
    }
    ASSERT_EQ(ended, CChildProcess::kOk) << "still waiting for the encoder";
    while (cli.Read(out, err, 1000) > CChildProcess::kTimeout) {
    }
    // An encoder that had to be killed finished nothing: a failure, never a stop.
    EXPECT_EQ(cli.GetExitCode(), 1) << err;
    EXPECT_NE(err.find("morvane-cli: the conversion failed: the encoder did not end within " +
                       std::to_string(EncoderContract::ENGINE_STOP_GRACE_MS / 1000) + " s"),
              std::string::npos)
        << err;
    EXPECT_EQ(out, "");
}
