#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "cli/ConvertVerb.h"
#include "contract/EncoderContract.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CChildProcess.h"
#include "support/Fixtures.h"
#include "support/HostileMedia.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kProfile = "MP4 H.264/AAC - Same size as source";
const std::string kAudioProfile = "mp3-192";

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
    // Long enough that a slow profile is still running when it is stopped.
    static bool MakeLongClip(const std::string& path) {
        fixtures::ClipSpec clip;
        clip.width = 640;
        clip.height = 360;
        clip.seconds = 30;
        clip.extraOutputOptions = "-c:v libx264 -preset ultrafast";
        return fixtures::MakeClip(path, clip);
    }

    TempDir m_dir;
    std::string m_root;
};

// Starts a conversion and presses Ctrl-C once its first progress line says the encoder runs.
void InterruptOnceRunning(CChildProcess& cli, const std::vector<std::string>& arguments,
                          std::string& out, std::string& err) {
    ASSERT_EQ(cli.Start(arguments, CChildProcess::kSeparateError), CChildProcess::Result::Ok);
    while (err.find("speed") == std::string::npos &&
           cli.Read(out, err, 5000) == CChildProcess::Result::Ok) {
    }
    ASSERT_NE(err.find("speed"), std::string::npos) << err;
    ASSERT_EQ(cli.SendSignal(SIGINT), CChildProcess::Result::Ok);
}

// Whether the run writing this output has written frames: an output stopped before its first
// frame has nothing to finalise. A run writes under a hidden partial name beside the output.
bool HoldsFrames(const fs::path& output) {
    const std::string partial = "." + output.stem().string() + ".partial-";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(output.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if ((name == output.filename() || name.rfind(partial, 0) == 0) &&
            entry.file_size(error) > 20000) {
            return true;
        }
    }
    return false;
}

// Starts a conversion and presses Ctrl-C once every output holds frames.
void InterruptOnceWritten(CChildProcess& cli, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& outputs, std::string& out,
                          std::string& err) {
    ASSERT_EQ(cli.Start(arguments, CChildProcess::kSeparateError), CChildProcess::Result::Ok);
    const auto written = [&outputs] {
        return std::all_of(outputs.begin(), outputs.end(),
                           [](const std::string& output) { return HoldsFrames(output); });
    };
    for (int polls = 0; polls < 600 && !written(); ++polls) {
        cli.Read(out, err, 100);
    }
    ASSERT_TRUE(written()) << err;
    ASSERT_EQ(cli.SendSignal(SIGINT), CChildProcess::Result::Ok);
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

TEST_F(ConvertVerbTest, AnOutputFolderThatCannotTakeAFileIsNamedWithTheSystemsWords) {
    const CliRun run =
        RunCli({"convert", "-p", kProfile, Path("clip.mp4"), Path("no-such-folder/out.mp4")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("morvane-cli: error: cannot write in the folder " +
                           Path("no-such-folder") + ": No such file or directory\n"),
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
    EXPECT_NE(run.err.find("morvane-cli: error: the conversion failed: No space left on device\n"),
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
         Path("notes.mp4") + ": not a media file, or a kind the media libraries do not know"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli({"convert", "-p", kProfile, c.source, Path("out.mp4")});
        EXPECT_EQ(run.status, 2) << c.source;
        EXPECT_EQ(run.err, "morvane-cli: error: " + c.sentence + "\n");
        EXPECT_FALSE(fs::exists(Path("out.mp4")));
    }
    if (geteuid() != 0) {
        const std::string locked = m_dir.Write("locked.mp4", "x");
        fs::permissions(locked, fs::perms::none);
        const CliRun run = RunCli({"convert", "-p", kProfile, locked, Path("out.mp4")});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "morvane-cli: error: " + Path("locked.mp4") +
                               " cannot be read: permission denied\n");
    }
}

TEST_F(ConvertVerbTest, CtrlCStopsTheRunAndWaitsForTheEncoder) {
    ASSERT_TRUE(MakeLongClip(Path("long.mp4")));

    CChildProcess cli;
    std::string out;
    std::string err;
    // An H.264 profile: an H.265 encoder flushing its look-ahead on a loaded machine can need
    // more than the encoder's grace to finish the file, and the stop then fails by design.
    // The stop comes once frames are written: the first progress report can come before the
    // encoder's look-ahead has given out a frame, and a part without one holds no stream.
    InterruptOnceWritten(
        cli, {BuiltCli(), "convert", "-p", "mp4-h264-1080p", Path("long.mp4"), Path("stopped.mp4")},
        {Path("stopped.mp4")}, out, err);
    if (HasFatalFailure()) {
        return;
    }
    while (cli.Read(out, err, 30000) == CChildProcess::Result::Ok) {
    }
    ASSERT_EQ(cli.Wait(30000), CChildProcess::Result::Ok);
    EXPECT_EQ(cli.GetExitCode(), 130) << err;
    EXPECT_NE(err.find("stopping"), std::string::npos) << err;
    // The encoder finished the file before the program ended, and the user is told where it is;
    // standard output names finished files only, so no script takes the part for one.
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("morvane-cli: stopped: the part converted so far is " + Path("stopped.mp4") +
                       "\n"),
              std::string::npos)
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
    // Short graces in the config file make the engine's own grace 100 + 50 + 50 + 1000 + 900 ms
    // instead of 25 s.
    std::ofstream(folder / "config" / "config.ini")
        << "[convert]\nRegPath=Software\\Morvane\nQuitGrace=0.05\nTerminateGrace=0.05\n";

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
    // The encoder's time to stop by itself, then the time after SIGTERM before SIGKILL; a
    // program that waited for ever is the suite's timeout to catch.
    while (cli.Read(out, err, 60000) == CChildProcess::Result::Ok) {
    }
    ASSERT_EQ(cli.Wait(-1), CChildProcess::Result::Ok);
    // An encoder that had to be killed finished nothing: a failure, never a stop.
    EXPECT_EQ(cli.GetExitCode(), 1) << err;
    EXPECT_NE(err.find("morvane-cli: error: the conversion failed: the encoder did not end within "
                       "2100 ms of the stop and had to be ended"),
              std::string::npos)
        << err;
    EXPECT_EQ(out, "");
}

TEST_F(ConvertVerbTest, QuietShowsNothingAndVerboseShowsEachStep) {
    const CliRun quiet = RunCli({"convert", "-q", "-p", kProfile, Path("clip.mp4"), Path("q.mp4")});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, Path("q.mp4") + "\n");
    EXPECT_EQ(quiet.err, "");
    const CliRun verbose =
        RunCli({"convert", "--verbose", "-p", kProfile, Path("clip.mp4"), Path("v.mp4")});
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_NE(verbose.err.find("morvane-cli: " + Path("clip.mp4") + " -> " + Path("v.mp4")),
              std::string::npos)
        << verbose.err;
}

// Several sources into a folder, two at a time: a line for each file as it ends, every output
// on standard output, and a summary that names the file that failed.
TEST_F(ConvertVerbTest, ManySourcesRunSideBySideAndTheSummaryNamesFailures) {
    fixtures::ClipSpec clip;
    clip.video = false;
    clip.seconds = 2;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "broken.wav"}) {
        ASSERT_TRUE(fixtures::MakeClip(Path(name), clip));
    }
    // Every source passes the check before the runs; this one's run fails, as its encoder does.
    const std::string broken = Path("broken.wav");
    fs::create_directories(m_root + "/out");
    const std::string failing = m_dir.Write(
        "ffmpeg-failing-broken",
        "#!/bin/sh\ncase \"$*\" in *broken.wav*) echo '[error] the encoder broke down' >&2; "
        "exit 1;; esac\nexec ffmpeg \"$@\"\n");
    fs::permissions(failing, fs::perms::owner_all);
    std::unique_ptr<ScopedEnv> ffmpeg = std::make_unique<ScopedEnv>("MORVANE_FFMPEG", failing);
    const CliRun run = RunCli({"convert", "-p", kAudioProfile, "--jobs", "2", Path("a.wav"), broken,
                               Path("b.wav"), Path("c.wav"), "-o", Path("out")});
    ffmpeg.reset();
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<std::string> outputs = Lines(run.out);
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs,
              (std::vector<std::string>{Path("out/a.mp3"), Path("out/b.mp3"), Path("out/c.mp3")}));
    for (const std::string& output : outputs) {
        MediaInfo info;
        EXPECT_EQ(MediaProbe::Probe(output, info), 0) << output;
        EXPECT_NEAR(info.GetDuration(), 2.0, 0.1);
        EXPECT_NE(run.err.find(" done: "), std::string::npos) << run.err;
    }
    EXPECT_NE(run.err.find("failed: " + broken + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("morvane-cli: error: 3 of 4 converted, 1 failed:\n  " + broken + "\n"),
              std::string::npos)
        << run.err;

    // Once more with the good ones and --overwrite: the same names, all done.
    const CliRun again = RunCli({"convert", "-p", kAudioProfile, "--overwrite", Path("a.wav"),
                                 Path("b.wav"), Path("c.wav"), "-o", Path("out")});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Lines(again.out).size(), 3u) << again.out;
    EXPECT_NE(again.err.find("morvane-cli: 3 of 3 converted\n"), std::string::npos) << again.err;
    EXPECT_FALSE(fs::exists(Path("out/a_converted.mp3")));
}

// Everything is checked before anything runs.
TEST_F(ConvertVerbTest, ABadSourceOrOutputStopsTheWholeBatchBeforeItStarts) {
    fixtures::ClipSpec clip;
    clip.video = false;
    clip.seconds = 1;
    ASSERT_TRUE(fixtures::MakeClip(Path("a.wav"), clip));
    fs::create_directories(m_root + "/other");
    ASSERT_TRUE(fixtures::MakeClip(Path("other/a.wav"), clip));
    fs::create_directories(m_root + "/out");
    m_dir.Write("out/taken.mp3", "x");
    ASSERT_TRUE(fixtures::MakeClip(Path("taken.wav"), clip));
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{Path("a.wav"), Path("missing.wav"), Path("clip.mp4")},
         "no such file: " + Path("missing.wav")},
        {{Path("a.wav"), Path("clip.mp4"), "-o", Path("out/x.mp3")},
         "with several sources the output must be an existing folder"},
        {{Path("a.wav"), Path("other/a.wav"), "-o", Path("out")},
         Path("a.wav") + " and " + Path("other/a.wav") + " would both be written to " +
             Path("out/a.mp3")},
        {{"--no-clobber", Path("a.wav"), Path("taken.wav"), "-o", Path("out")},
         Path("out/taken.mp3") + " exists already"},
        // Every source is probed before the first run: a non-media file last in the list.
        {{Path("a.wav"), Path("clip.mp4"), m_dir.Write("notes.mp4", "plain text")},
         Path("notes.mp4") + ": not a media file, or a kind the media libraries do not know"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"convert", "-p", kAudioProfile};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("morvane-cli: error: " + c.message), std::string::npos) << run.err;
    }
    // A sound track alone cannot serve a video profile.
    const CliRun audioOnly =
        RunCli({"convert", "-p", kProfile, Path("clip.mp4"), Path("a.wav"), "-o", Path("out")});
    EXPECT_EQ(audioOnly.status, 2);
    EXPECT_NE(audioOnly.err.find("morvane-cli: error: the profile \"" + kProfile +
                                 "\" needs a picture, and " + Path("a.wav") +
                                 " has no video stream that can be decoded"),
              std::string::npos)
        << audioOnly.err;
    EXPECT_FALSE(fs::exists(Path("a.mp3")));
    EXPECT_FALSE(fs::exists(Path("clip.mp3")));
    EXPECT_FALSE(fs::exists(Path("out/clip.mp4")));
    EXPECT_FALSE(fs::exists(Path("out/a.mp3")));
    EXPECT_EQ(ReadFile(Path("out/taken.mp3")), "x");
}

// The first half of a file converts; the run is done, with a warning naming both lengths.
TEST_F(ConvertVerbTest, ADamagedSourceIsConvertedWithAWarning) {
    const std::string whole = Path("whole.mp4");
    ASSERT_TRUE(
        fixtures::RunFfmpeg("-f lavfi -i testsrc=s=160x120:d=10 -f lavfi -i sine=d=10 "
                            "-c:v libx264 -preset ultrafast -movflags +faststart " +
                            whole));
    const std::string content = ReadFile(whole);
    const std::string half = m_dir.Write("half.mp4", content.substr(0, content.size() / 2));
    const CliRun run = RunCli({"convert", "-p", kProfile, half, Path("half-out.mp4")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Path("half-out.mp4") + "\n");
    EXPECT_NE(run.err.find("morvane-cli: warning: " + half +
                           ": the source seems damaged: the output holds 00:00:0"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(" of 00:00:10"), std::string::npos) << run.err;
}

// Ctrl-C reaches every run the program started; each output is finalised, and a source that
// had not started yet is left alone.
TEST_F(ConvertVerbTest, CtrlCStopsEveryRun) {
    ASSERT_TRUE(MakeLongClip(Path("one.mp4")));
    fs::copy_file(Path("one.mp4"), Path("two.mp4"));
    fs::copy_file(Path("one.mp4"), Path("three.mp4"));
    fs::create_directories(m_root + "/out");

    CChildProcess cli;
    std::string out;
    std::string err;
    InterruptOnceWritten(cli,
                         {BuiltCli(), "convert", "-p", "mp4-h264-1080p", "-j", "2", Path("one.mp4"),
                          Path("two.mp4"), Path("three.mp4"), "-o", Path("out")},
                         {Path("out/one.mp4"), Path("out/two.mp4")}, out, err);
    if (HasFatalFailure()) {
        return;
    }
    // Finalising takes what it takes on a loaded machine; a hang is the suite's timeout to catch.
    while (cli.Read(out, err, 60000) == CChildProcess::Result::Ok) {
    }
    ASSERT_EQ(cli.Wait(-1), CChildProcess::Result::Ok);
    EXPECT_EQ(cli.GetExitCode(), 130) << err;
    EXPECT_EQ(out, "");
    const std::vector<std::string> outputs = {Path("out/one.mp4"), Path("out/two.mp4")};
    for (const std::string& output : outputs) {
        EXPECT_NE(err.find("stopped: the part converted so far is " + output), std::string::npos)
            << err;
        MediaInfo info;
        ASSERT_EQ(MediaProbe::Probe(output, info), 0) << output;
        EXPECT_LT(info.GetDuration(), 29.0);
    }
    EXPECT_FALSE(fs::exists(Path("out/three.mp4")));
    EXPECT_NE(err.find("0 of 3 converted, 2 stopped (parts only), 1 not started"),
              std::string::npos)
        << err;
}
