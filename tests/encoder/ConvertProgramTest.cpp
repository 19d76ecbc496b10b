#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "contract/EncoderContract.h"
#include "contract/ProgressLine.h"
#include "encoder/SizeFit.h"
#include "mvutil/CChildProcess.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CRegUtil.h"
#include "support/Fixtures.h"
#include "support/HostileMedia.h"
#include "support/ProgramFolder.h"
#include "support/ScopedEnv.h"
#include "support/Shell.h"
#include "support/TempDir.h"
#include "support/Wait.h"

using testing::HasSubstr;

namespace {

std::string BuiltConvert() {
    return fixtures::BinDir() + "/convert";
}

std::vector<std::string> ConvertCommand(const std::string& words,
                                        const std::string& program = BuiltConvert()) {
    std::vector<std::string> arguments = {program};
    CCommandLineUtil::SplitArguments(words, arguments);
    return arguments;
}

struct ConvertRun {
    int status = -1;
    std::string output;
};

// Reads the rest of the output and reaps the program.
void FinishRun(CChildProcess& child, std::string& output) {
    std::string ignored;
    while (child.Read(output, ignored, 60000) != CChildProcess::Result::EndOfOutput) {
    }
    EXPECT_EQ(child.Wait(10000), CChildProcess::Result::Ok);
}

// Runs convert as the engine does: standard input a pipe held open, both outputs on one pipe.
ConvertRun RunConvert(const std::string& words) {
    CChildProcess child;
    ConvertRun run;
    EXPECT_EQ(child.Start(ConvertCommand(words)), CChildProcess::Result::Ok);
    FinishRun(child, run.output);
    run.status = child.GetExitCode();
    return run;
}

// Reads until a progress line past the given second has come.
void ReadUntilTime(CChildProcess& child, std::string& output, double seconds) {
    std::string ignored;
    while (true) {
        const auto at = output.rfind(ProgressLine::TIME_KEY);
        if (at != std::string::npos && std::atof(output.c_str() + at + 5) > seconds) {
            return;
        }
        ASSERT_EQ(child.Read(output, ignored, 10000), CChildProcess::Result::Ok) << output;
    }
}

struct Probe {
    std::string codec;
    int width = 0;
    int height = 0;
    double duration = 0;
};

Probe ProbeVideo(const std::string& path) {
    Probe probe;
    for (const auto& [name, value] : fixtures::Ffprobe(
             path, "stream=codec_name,width,height:format=duration", {"-select_streams", "v:0"})) {
        const std::string key = name.substr(name.rfind('.') + 1);
        if (key == "codec_name") {
            probe.codec = value;
        } else if (key == "width") {
            probe.width = std::atoi(value.c_str());
        } else if (key == "height") {
            probe.height = std::atoi(value.c_str());
        } else if (key == "duration") {
            probe.duration = std::atof(value.c_str());
        }
    }
    return probe;
}

// The times of the progress lines, in order; every one must follow the contract's form.
std::vector<double> ProgressTimes(const std::string& output) {
    std::vector<double> times;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find(EncoderContract::LINE_END, start);
        if (end == std::string::npos) {
            break;
        }
        const std::string line = output.substr(start, end - start);
        if (line.rfind(ProgressLine::FRAME_PREFIX, 0) == 0) {
            const auto time = line.find(ProgressLine::TIME_KEY);
            EXPECT_NE(time, std::string::npos) << line;
            EXPECT_GT(line.find(ProgressLine::BITRATE_KEY), time) << line;
            times.push_back(std::atof(line.c_str() + time + 5));
        }
        start = end + 1;
        if (start < output.size() && output[start] == '\n') {
            ++start;
        }
    }
    return times;
}

// The files of the folder whose names say they are partial outputs.
std::vector<std::string> PartialFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".partial-") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

// Whether a partial output in the folder has content yet.
bool HasWrittenPartialFile(const std::string& folder) {
    for (const std::string& name : PartialFiles(folder)) {
        std::error_code error;
        if (std::filesystem::file_size(std::filesystem::path(folder) / name, error) > 0 && !error) {
            return true;
        }
    }
    return false;
}

// The shell words that write some bytes to the output of a stand-in ffmpeg: its last argument,
// without the "file:" that convert puts before it.
constexpr const char* kStandInWritesOutput =
    "for last in \"$@\"; do :; done\nprintf 'partial bytes' > \"${last#file:}\"\n";

std::string LastLine(const std::string& output) {
    std::string text = output;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    const auto cut = text.find_last_of("\r\n");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

class ConvertProgramTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        fixtures::ClipSpec spec;
        spec.width = 1280;
        spec.height = 720;
        spec.seconds = 3;
        spec.extraOutputOptions = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac";
        ASSERT_TRUE(fixtures::MakeClip(s_dir->File("source.mp4"), spec));
        // What the held stand-in leaves when it is asked to finish: a second of the source.
        ASSERT_TRUE(fixtures::RunFfmpeg("-i " + ShellQuote(Source()) + " -t 1 -c copy " +
                                        ShellQuote(s_dir->File("finished.mp4"))));
        const std::string held = s_dir->Write(
            "ffmpeg-held",
            "#!/bin/sh\necho $$ > " + ShellQuote(HeldPidFile()) + "\n" + kStandInWritesOutput +
                "printf 'frame=15\\ntotal_size=13\\nout_time_us=600000\\nbitrate=1kbits/s\\n"
                "progress=continue\\n'\n"
                "[ \"$(head -c 1)\" = q ] || exit 255\n"
                "cat " +
                ShellQuote(s_dir->File("finished.mp4")) +
                " > \"${last#file:}\"\n"
                "printf 'frame=25\\ntotal_size=9000\\nout_time_us=1000000\\nbitrate=1kbits/s\\n"
                "progress=end\\n'\n");
        std::filesystem::permissions(held, std::filesystem::perms::owner_all);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::string Source() { return s_dir->File("source.mp4"); }
    // Starts an H.264 run whose ffmpeg is mid-way until the test acts, and reads until it has
    // passed half a second. Unless the test has put an ffmpeg of its own in place, that is the
    // held stand-in: it writes part of the output and one progress report, then waits for
    // convert's "q" on its input, and only then finishes the file (with a second of the source)
    // and ends as ffmpeg does. Its process id is in HeldPidFile().
    void StartHeldRun(CChildProcess& convert, const std::string& name, std::string& output,
                      const std::string& program = BuiltConvert()) {
        if (std::getenv("MORVANE_FFMPEG") == nullptr) {
            m_heldFfmpeg.emplace("MORVANE_FFMPEG", s_dir->File("ffmpeg-held"));
        }
        const std::string words =
            "-i \"" + Source() + "\" -vcodec h264 -preset ultrafast -y \"" + Out(name) + "\"";
        ASSERT_EQ(convert.Start(ConvertCommand(words, program)), CChildProcess::Result::Ok);
        ReadUntilTime(convert, output, 0.5);
    }
    static std::string HeldPidFile() { return s_dir->File("ffmpeg-held.pid"); }
    static std::string Out(const std::string& name) { return s_dir->File(name); }
    // After a stop: convert says it stopped and has finalised a shortened output.
    static void ExpectStoppedCleanly(CChildProcess& convert, std::string& output,
                                     const std::string& name) {
        FinishRun(convert, output);
        EXPECT_EQ(convert.GetExitCode(), EncoderContract::EXIT_STOPPED);
        EXPECT_EQ(LastLine(output), "convert: stopped");
        const Probe probe = ProbeVideo(Out(name));
        EXPECT_EQ(probe.codec, "h264") << "the stopped output is finalised";
        EXPECT_GT(probe.duration, 0.3);
    }

    static std::unique_ptr<TempDir> s_dir;
    // The held stand-in of StartHeldRun, for the rest of the test.
    std::optional<ScopedEnv> m_heldFfmpeg;
};

std::unique_ptr<TempDir> ConvertProgramTest::s_dir;

}  // namespace

TEST_F(ConvertProgramTest, OutputHasTheProfilesFrameAndCodec) {
    struct Row {
        const char* words;
        const char* output;
        const char* codec;
        int width;
        int height;
        double lastTime = 3.0;  // the last progress line's position
    };
    const Row rows[] = {
        // Letterbox, crop and stretch of the 1280x720 source into a 640*480 or 320*240 profile.
        {"-ab 128000 -ac 2 -ar 44100 -acodec mp3 -b 1000000 -vcodec mpeg4 -r 25 -aspect 4:3 "
         "-s 640*360 -padtop 60 -padbottom 60 -padleft 0 -padright 0 -padcolor 000000 -f avi",
         "letterbox.avi", "mpeg4", 640, 480},
        {"-acodec aac -vcodec h264 -aspect 4:3 "
         "-s 854*480 -croptop 0 -cropbottom 0 -cropleft 108 -cropright 106 -f mp4",
         "crop.mp4", "h264", 640, 480},
        {"-acodec mp3 -vcodec mpeg4 -aspect 4:3 -s 320*240 -f avi", "stretch.avi", "mpeg4", 320,
         240},
        // The words today's ffmpeg refuses outright, translated.
        {"-acodec mp3 -vol 512 -sameq -vcodec mpeg4 -vtag xvid -ilme -deinterlace -s 320*240",
         "oldwords.avi", "mpeg4", 320, 240},
        {"-an -vcodec h264 -pass 1 -level 30 -coder 1 -s 320*240", "pass1.mp4", "h264", 320, 240},
        // Two passes in one run; progress rises across both to the clip's end.
        {"-an -b 300000 -vcodec mpeg4 -pass 2 -s 320*240 -f avi", "pass2.avi", "mpeg4", 320, 240},
        // One picture, written by the image muxer that the extension chooses.
        {"-an -vcodec mjpeg -frames:v 1 -update 1", "still.jpg", "mjpeg", 1280, 720, 0.04},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        const ConvertRun run =
            RunConvert("-i \"" + Source() + "\" " + row.words + " -y \"" + Out(row.output) + "\"");
        EXPECT_EQ(run.status, EncoderContract::EXIT_COMPLETE) << run.output;
        const Probe probe = ProbeVideo(Out(row.output));
        EXPECT_EQ(probe.codec, row.codec);
        EXPECT_EQ(probe.width, row.width);
        EXPECT_EQ(probe.height, row.height);
        const std::vector<double> times = ProgressTimes(run.output);
        ASSERT_FALSE(times.empty()) << run.output;
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        EXPECT_NEAR(times.back(), row.lastTime, 0.2);
    }
    EXPECT_TRUE(PartialFiles(s_dir->Str()).empty()) << "every output took its final name";
}

// The real ffmpeg finishes the file on convert's "q": it reads the clip over and over, so it
// runs until it is stopped.
TEST_F(ConvertProgramTest, TheStopLineStopsCleanly) {
    const std::string endless =
        s_dir->Write("ffmpeg-endless", "#!/bin/sh\nexec ffmpeg -stream_loop -1 \"$@\"\n");
    std::filesystem::permissions(endless, std::filesystem::perms::owner_all);
    const ScopedEnv ffmpeg("MORVANE_FFMPEG", endless);
    CChildProcess convert;
    std::string output;
    StartHeldRun(convert, "stopped.mp4", output);
    ASSERT_EQ(convert.WriteInput(std::string(EncoderContract::STOP_LINE)),
              CChildProcess::Result::Ok);
    // The starter may go right after asking: the request stands.
    convert.CloseInput();
    ExpectStoppedCleanly(convert, output, "stopped.mp4");
    EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
}

// A stop that comes before ffmpeg has written any picture or sound leaves a container with
// nothing in it: it is no part to keep under the output's name.
TEST_F(ConvertProgramTest, AStopBeforeAnythingWasWrittenKeepsNothing) {
    const std::string standIn =
        s_dir->Write("ffmpeg-stand-in-empty", std::string("#!/bin/sh\n") + kStandInWritesOutput +
                                                  "head -c 1 >/dev/null\nexit 0\n");
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    const ScopedEnv ffmpeg("MORVANE_FFMPEG", standIn);
    CChildProcess convert;
    ASSERT_EQ(
        convert.Start(ConvertCommand("-i \"" + Source() + "\" -y \"" + Out("empty.mp4") + "\"")),
        CChildProcess::Result::Ok);
    ASSERT_TRUE(
        WaitUntil([&] { return !convert.IsRunning() || HasWrittenPartialFile(s_dir->Str()); }));
    ASSERT_EQ(convert.WriteInput(std::string(EncoderContract::STOP_LINE)),
              CChildProcess::Result::Ok);
    std::string output;
    FinishRun(convert, output);
    EXPECT_EQ(convert.GetExitCode(), EncoderContract::EXIT_STOPPED) << output;
    EXPECT_EQ(LastLine(output), "convert: stopped");
    EXPECT_FALSE(std::filesystem::exists(Out("empty.mp4")));
    EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
}

TEST_F(ConvertProgramTest, AStarterGoneWithoutAStopLeavesNothing) {
    CChildProcess convert;
    std::string output;
    StartHeldRun(convert, "abandoned.mp4", output);
    convert.CloseInput();
    FinishRun(convert, output);
    EXPECT_EQ(convert.GetExitCode(), EncoderContract::EXIT_ENCODER_FAILED);
    EXPECT_THAT(LastLine(output), HasSubstr("convert: failed: the program that started"));
    EXPECT_FALSE(std::filesystem::exists(Out("abandoned.mp4")));
    EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
}

// Which values of OptCode stop a run is OptCodeStopTest's table; here the program hears one.
TEST_F(ConvertProgramTest, AChangeOfOptCodeToQStopsTheRun) {
    // A program folder of its own, whose config file names the registry path.
    const std::string regPath = "Software\\Morvane Test\\Convert";
    ProgramFolder folder;
    folder.AddFromBuild("convert");
    folder.Write("config/config.ini", "[Convert]\r\nregpath=" + regPath + "\r\n");
    const CRegUtil registry;
    const std::string optCode(EncoderContract::OPTCODE_VALUE_NAME);
    ASSERT_EQ(registry.SaveCStringRegSZValue(HKEY_CURRENT_USER, regPath, optCode, "c"), 0);

    CChildProcess convert;
    std::string output;
    StartHeldRun(convert, "optcode.mp4", output, folder.Path() + "/convert");
    ASSERT_EQ(registry.SaveCStringRegSZValue(HKEY_CURRENT_USER, regPath, optCode,
                                             std::string(EncoderContract::OPTCODE_STOP)),
              0);
    ExpectStoppedCleanly(convert, output, "optcode.mp4");
}

TEST_F(ConvertProgramTest, AnFfmpegThatCannotFinishTheFileFailsTheRun) {
    struct Case {
        const char* name;
        const char* body;  // after writing some bytes to the output
        const char* line;
    };
    const Case cases[] = {
        {"deaf to q and SIGTERM", "trap '' TERM INT\nwhile :; do sleep 0.1; done\n",
         "convert: failed: ffmpeg did not finish the file within 200 ms of the stop and had to "
         "be ended"},
        {"crashes", "kill -SEGV $$\n", "convert: failed: ffmpeg was killed by signal 11"},
    };
    // Graces shortened by the config file, so that the deaf one is ended in a fraction of a
    // second rather than the contract's 23 s.
    ProgramFolder folder;
    folder.AddFromBuild("convert");
    folder.Write("config/config.ini", "[convert]\r\nQuitGrace=0.2\r\nTerminateGrace=0.1\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string standIn = s_dir->Write(
            "ffmpeg-stand-in", std::string("#!/bin/sh\n") + kStandInWritesOutput + c.body);
        std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
        const ScopedEnv ffmpeg("MORVANE_FFMPEG", standIn);
        CChildProcess convert;
        ASSERT_EQ(convert.Start(
                      ConvertCommand("-i \"" + Source() + "\" -y \"" + Out("unfinished.mp4") + "\"",
                                     folder.Path() + "/convert")),
                  CChildProcess::Result::Ok);
        // The stop comes once the stand-in has written, or has already ended.
        ASSERT_TRUE(
            WaitUntil([&] { return !convert.IsRunning() || HasWrittenPartialFile(s_dir->Str()); }));
        convert.WriteInput(std::string(EncoderContract::STOP_LINE));
        std::string output;
        FinishRun(convert, output);
        EXPECT_EQ(convert.GetExitCode(), EncoderContract::EXIT_ENCODER_FAILED) << output;
        EXPECT_THAT(LastLine(output), HasSubstr(c.line));
        EXPECT_FALSE(std::filesystem::exists(Out("unfinished.mp4")));
        EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
    }
}

// However convert ends, its ffmpeg ends with it (one pass or the first of two), and what the
// killed run left, its partial file and its pass folder, goes with the next run.
TEST_F(ConvertProgramTest, FfmpegEndsWhenConvertIsKilledAndTheNextRunSweepsWhatWasLeft) {
    const TempDir temp;
    const ScopedEnv tmpdir("TMPDIR", temp.Str());
    const auto passFolders = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
            if (entry.path().filename().string().rfind("morvane-pass-", 0) == 0) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    };
    const std::string pidFile = Out("ffmpeg.pid");
    const std::string wrapper = s_dir->Write(
        "ffmpeg-wrapper", "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec ffmpeg -re \"$@\"\n");
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    const ScopedEnv ffmpeg("MORVANE_FFMPEG", wrapper);
    const struct {
        std::string codec;
        std::string output;
    } rows[] = {{"-vcodec h264 -preset ultrafast", "killed.mp4"},
                {"-vcodec mpeg4 -b 4000k -pass 2", "killed.avi"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.codec);
        CChildProcess convert;
        std::string output;
        ASSERT_EQ(convert.Start(ConvertCommand("-i \"" + Source() + "\" " + row.codec + " -y \"" +
                                               Out(row.output) + "\"")),
                  CChildProcess::Result::Ok);
        // Ordered by the run's own progress: ffmpeg is mid-way (in the first of two passes).
        ReadUntilTime(convert, output, 0.3);
        EXPECT_FALSE(std::filesystem::exists(Out(row.output))) << "written under another name";
        int ffmpegPid = 0;
        std::ifstream(pidFile) >> ffmpegPid;
        ASSERT_GT(ffmpegPid, 0);
        convert.SendSignal(SIGKILL);
        convert.Wait(5000);
        // Gone, or only a zombie waiting for whoever adopted it.
        const auto running = [&] {
            std::ifstream stat("/proc/" + std::to_string(ffmpegPid) + "/stat");
            std::string pid, name, state;
            return static_cast<bool>(stat >> pid >> name >> state) && state != "Z";
        };
        EXPECT_TRUE(WaitUntil([&] { return !running(); }));
        EXPECT_FALSE(std::filesystem::exists(Out(row.output)));
        const std::vector<std::string> left = PartialFiles(s_dir->Str());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left.front().rfind(
                      "." + std::filesystem::path(row.output).stem().string() + ".partial-", 0),
                  0u)
            << left.front();
        const std::vector<std::string> killedPasses = passFolders();

        std::filesystem::remove(pidFile);
        const ConvertRun next = RunConvert("-i \"" + Source() + "\" -t 0.2 " + row.codec +
                                           " -y \"" + Out("next.avi") + "\"");
        EXPECT_EQ(next.status, EncoderContract::EXIT_COMPLETE) << next.output;
        EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
        EXPECT_TRUE(passFolders().empty()) << (killedPasses.empty() ? "" : killedPasses.front());
        std::filesystem::remove(Out("next.avi"));
    }
}

// In a shared folder another user swaps every partial name for a link to their victim, in a
// loop, while twenty conversions run: the victim never changes, and each run either has its
// output under its final name as a file or fails saying why.
TEST_F(ConvertProgramTest, APartialNameSwappedForALinkNeverLeadsAnyWriteThere) {
    const TempDir shared;
    const TempDir elsewhere;
    fixtures::ClipSpec tone;
    tone.video = false;
    tone.seconds = 0.5;
    const std::string song = elsewhere.File("song.wav");
    ASSERT_TRUE(fixtures::MakeClip(song, tone));
    const std::string victim = elsewhere.Write("victim.txt", "someone's file");
    const auto victimTime = std::filesystem::last_write_time(victim);

    CChildProcess coWriter;
    ASSERT_EQ(coWriter.Start({"/bin/sh", "-c",
                              "while :; do for f in \"$0\"/.*.partial-*; do "
                              "[ -e \"$f\" ] && ln -sfn \"$1\" \"$f\"; done; done",
                              shared.Str(), victim}),
              CChildProcess::Result::Ok);
    constexpr int kRuns = 20;
    std::vector<std::unique_ptr<CChildProcess>> runs;
    for (int i = 0; i < kRuns; ++i) {
        // Half replace their name, half keep whatever has it.
        const std::string words = "-i \"" + song + "\" -ab 64k " + (i % 2 == 0 ? "-y " : "") +
                                  "\"" + shared.File("out" + std::to_string(i) + ".mp3") + "\"";
        runs.push_back(std::make_unique<CChildProcess>());
        ASSERT_EQ(runs.back()->Start(ConvertCommand(words)), CChildProcess::Result::Ok);
    }
    int completed = 0;
    for (int i = 0; i < kRuns; ++i) {
        SCOPED_TRACE(i);
        std::string output;
        FinishRun(*runs[i], output);
        const std::string placed = shared.File("out" + std::to_string(i) + ".mp3");
        if (runs[i]->GetExitCode() == EncoderContract::EXIT_COMPLETE) {
            ++completed;
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(placed)));
            EXPECT_GT(std::filesystem::file_size(placed), 0u);
        } else {
            EXPECT_EQ(runs[i]->GetExitCode(), EncoderContract::EXIT_ENCODER_FAILED) << output;
            EXPECT_THAT(LastLine(output),
                        HasSubstr("a link or another file was put in the place of the file"));
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(placed)));
        }
    }
    coWriter.SendSignal(SIGKILL);
    coWriter.Wait(-1);
    EXPECT_EQ(ReadFile(victim), "someone's file");
    EXPECT_EQ(std::filesystem::last_write_time(victim), victimTime);
    RecordProperty("completed", completed);
}

// A writer in another process namespace (a container, or another host of a shared folder)
// keeps its partial file through a sweep that cannot see its process; a dead writer's goes.
TEST_F(ConvertProgramTest, TheSweepKeepsALiveWritersPartFromAnotherPidNamespace) {
    const std::string unshare = CChildProcess::FindProgram("unshare");
    if (unshare.empty() || std::system((unshare + " -p --fork true 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "no unshare -p here";
    }
    const TempDir folder;
    fixtures::ClipSpec tone;
    tone.video = false;
    const std::string wav = folder.File("tone.wav");
    ASSERT_TRUE(fixtures::MakeClip(wav, tone));
    const std::string bytes = ReadFile(wav);
    const std::string fifo = folder.Fifo("live.wav");

    CChildProcess live;
    // The new namespace's process ids run far past those of this one's few processes.
    ASSERT_EQ(live.Start({unshare, "-p", "--fork", "/bin/sh", "-c",
                          "i=0; while [ $i -lt 200 ]; do /bin/true; i=$((i+1)); done; "
                          "exec \"$0\" -i \"$1\" -ab 64k -y \"$2\"",
                          BuiltConvert(), fifo, folder.File("live.mp3")}),
              CChildProcess::Result::Ok);
    // Once ffmpeg has the pipe open, convert has made and locked its partial file.
    std::ofstream feed(fifo, std::ios::binary);
    feed.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    feed.flush();
    folder.Write(".dead.partial-999999-abcdef.mp3", "left by a writer killed long ago");
    ASSERT_EQ(PartialFiles(folder.Str()).size(), 2u);

    const ConvertRun here =
        RunConvert("-i \"" + wav + "\" -ab 64k -y \"" + folder.File("here.mp3") + "\"");
    EXPECT_EQ(here.status, EncoderContract::EXIT_COMPLETE) << here.output;
    const std::vector<std::string> left = PartialFiles(folder.Str());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().rfind(".live.partial-", 0), 0u) << left.front();

    feed.write(bytes.data() + bytes.size() / 2,
               static_cast<std::streamsize>(bytes.size() - bytes.size() / 2));
    feed.close();
    std::string output;
    FinishRun(live, output);
    EXPECT_EQ(live.GetExitCode(), EncoderContract::EXIT_COMPLETE) << output;
    EXPECT_GT(std::filesystem::file_size(folder.File("live.mp3")), 0u);
}

// A "%" in the name is a name like any other: the run writes under the hidden partial name,
// and a signal that ends it leaves nothing under the final one. A killed writer's partial file
// is swept by the next run in that folder.
TEST_F(ConvertProgramTest, AnEndedRunOfAPercentNameLeavesNothingTheNextRunKeeps) {
    for (const int signalNumber : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signalNumber);
        const std::string name = "100% sure %d.mp4";
        CChildProcess convert;
        std::string output;
        StartHeldRun(convert, name, output);
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_FALSE(std::filesystem::exists(Out(name)));
        const std::vector<std::string> writing = PartialFiles(s_dir->Str());
        ASSERT_EQ(writing.size(), 1u);
        EXPECT_EQ(writing.front().find('%'), std::string::npos) << writing.front();
        EXPECT_NE(writing.front().find(".partial-" + std::to_string(convert.GetPid()) + "-"),
                  std::string::npos)
            << writing.front();
        convert.SendSignal(signalNumber);
        FinishRun(convert, output);
        EXPECT_FALSE(std::filesystem::exists(Out(name)));
        EXPECT_FALSE(std::filesystem::exists(Out("100% sure 001.mp4")));
        m_heldFfmpeg.reset();  // the next run is ffmpeg's own

        // The next run is a real one: the held stand-in would wait for a stop.
        m_heldFfmpeg.reset();
        const ConvertRun next = RunConvert("-i \"" + Source() + "\" -t 0.2 -vcodec mpeg4 -y \"" +
                                           Out("next.avi") + "\"");
        EXPECT_EQ(next.status, EncoderContract::EXIT_COMPLETE) << next.output;
        EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
        std::filesystem::remove(Out("next.avi"));
    }
}

TEST_F(ConvertProgramTest, EndsWithFfmpegThoughSomethingItLeftHoldsItsOutput) {
    const std::string output = Out("held.avi");
    const std::string pidFile = Out("holder.pid");
    const std::string standIn =
        s_dir->Write("ffmpeg-leaving-holder", std::string("#!/bin/sh\n") + kStandInWritesOutput +
                                                  "sleep 20 &\necho $! > '" + pidFile +
                                                  "'\necho 'closing words' >&2\nexit 0\n");
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    const ScopedEnv ffmpeg("MORVANE_FFMPEG", standIn);
    // Not held for the holder's 20 s: the suite's timeout would catch a wait for it.
    const ConvertRun run = RunConvert("-i \"" + Source() + "\" -y \"" + output + "\"");
    int holder = 0;
    std::ifstream(pidFile) >> holder;
    if (holder > 0) {
        kill(holder, SIGKILL);
    }
    EXPECT_EQ(run.status, EncoderContract::EXIT_COMPLETE) << run.output;
    EXPECT_THAT(run.output, HasSubstr("closing words\r\n"));
    EXPECT_EQ(ReadFile(output), "partial bytes");
}

TEST_F(ConvertProgramTest, FailuresGiveOneClearLineAndLeaveNothing) {
    struct Row {
        const char* ffmpeg;  // MORVANE_FFMPEG, or null
        const char* words;   // after "-i <source>"
        int status;
        const char* line;
    };
    const Row rows[] = {
        {"/no/such/ffmpeg", "-vcodec mpeg4", EncoderContract::EXIT_NO_ENCODER,
         "convert: failed: ffmpeg not found"},
        {nullptr, "-vcodec mpeg4 -bogusword 1", EncoderContract::EXIT_USAGE,
         "convert: failed: unknown option -bogusword"},
        {nullptr, "-vf movie=/etc/passwd", EncoderContract::EXIT_USAGE,
         "convert: failed: option -vf is not allowed"},
        {nullptr, "-vpre hq", EncoderContract::EXIT_USAGE,
         "convert: failed: option -vpre is not allowed"},
        {nullptr, "-s 640/480", EncoderContract::EXIT_USAGE, "convert: failed: bad value for -s"},
        // ffmpeg's own words, in its own letter case.
        {nullptr, "-vcodec no_such_codec", EncoderContract::EXIT_ENCODER_FAILED,
         "convert: failed: Unknown encoder 'no_such_codec'"},
        {nullptr, "-an -b 300000 -vcodec no_such_codec -pass 2",
         EncoderContract::EXIT_ENCODER_FAILED, "convert: failed: Unknown encoder 'no_such_codec'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        const ScopedEnv ffmpeg("MORVANE_FFMPEG", row.ffmpeg);
        const ConvertRun run = RunConvert("-i \"" + Source() + "\" " + row.words + " -y \"" +
                                          Out("failed.avi") + "\"");
        EXPECT_EQ(run.status, row.status);
        EXPECT_THAT(LastLine(run.output), HasSubstr(row.line)) << run.output;
        EXPECT_FALSE(std::filesystem::exists(Out("failed.avi")));
    }
    const ConvertRun missingSource =
        RunConvert("-i /no/such/source.avi -y \"" + Out("none.avi") + "\"");
    EXPECT_EQ(missingSource.status, EncoderContract::EXIT_ENCODER_FAILED);
    EXPECT_EQ(LastLine(missingSource.output), "convert: failed: No such file or directory");
    const ConvertRun notMedia = RunConvert("-i \"" + s_dir->Write("notes.mp4", "not a video") +
                                           "\" -y \"" + Out("none.avi") + "\"");
    EXPECT_EQ(LastLine(notMedia.output),
              "convert: failed: Invalid data found when processing input");
    const ConvertRun noFolder =
        RunConvert("-i \"" + Source() + "\" -y \"" + Out("no-such-folder/out.avi") + "\"");
    EXPECT_EQ(noFolder.status, EncoderContract::EXIT_ENCODER_FAILED);
    EXPECT_THAT(LastLine(noFolder.output), HasSubstr("No such file or directory"));
    EXPECT_FALSE(std::filesystem::exists(Out("none.avi")));
    EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());

    // Without -y an existing output is kept as it is.
    s_dir->Write("kept.avi", "earlier work");
    const ConvertRun kept = RunConvert("-i \"" + Source() + "\" \"" + Out("kept.avi") + "\"");
    EXPECT_EQ(kept.status, EncoderContract::EXIT_ENCODER_FAILED);
    EXPECT_THAT(LastLine(kept.output), HasSubstr("already exists"));
    EXPECT_EQ(ReadFile(Out("kept.avi")), "earlier work");

    // A link is what it leads to: onto a stream or a device nothing is written, whatever the
    // rule, and the link stays.
    const std::string fifo = s_dir->Fifo("fifo.avi");
    const struct {
        const char* target;
        const char* rule;  // the engine's output rule, or null for "-y"
        const char* kind;
    } links[] = {{"/proc/self/fd/1", nullptr, "a link to a process's open descriptor"},
                 {"/dev/stdout", "keep", "a link to a process's open descriptor"},
                 {"fifo.avi", nullptr, "a link to a named pipe"},
                 {"/dev/null", "free:_converted", "a link to a device"}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.target);
        const ScopedEnv rule(EncoderContract::OUTPUT_RULE_VARIABLE.data(), link.rule);
        std::filesystem::remove(Out("link.avi"));
        std::filesystem::create_symlink(link.target, Out("link.avi"));
        const ConvertRun run =
            RunConvert("-i \"" + Source() + "\" -t 0.2 -y \"" + Out("link.avi") + "\"");
        EXPECT_EQ(run.status, EncoderContract::EXIT_USAGE);
        EXPECT_EQ(LastLine(run.output), "convert: failed: the output " + Out("link.avi") + " is " +
                                            link.kind + "; only a file can be written");
        EXPECT_TRUE(std::filesystem::is_symlink(Out("link.avi")));
    }
    EXPECT_FALSE(std::filesystem::exists(Out("link_converted.avi")));
    std::filesystem::remove(Out("link.avi"));
    std::filesystem::remove(fifo);
}

namespace {

// The streams of one kind in an ffprobe report, each as "<codec> <language>" ("-" without one)
// and its marks, joined by ", ".
std::string Streams(const std::map<std::string, std::string>& report, const std::string& kind) {
    std::string joined;
    for (int index = 0; report.count("streams.stream." + std::to_string(index) + ".codec_type");
         ++index) {
        const std::string prefix = "streams.stream." + std::to_string(index) + ".";
        if (report.at(prefix + "codec_type") != kind) {
            continue;
        }
        const auto language = report.find(prefix + "tags.language");
        std::string stream = report.at(prefix + "codec_name") + " " +
                             (language != report.end() ? language->second : "-");
        for (const char* mark : {"default", "forced"}) {
            if (report.count(prefix + "disposition." + mark) &&
                report.at(prefix + "disposition." + mark) == "1") {
                stream += std::string(" ") + mark;
            }
        }
        joined += (joined.empty() ? "" : ", ") + stream;
    }
    return joined;
}

std::string ChapterTitles(const std::map<std::string, std::string>& report) {
    std::string titles;
    for (int index = 0;; ++index) {
        const auto title = report.find("chapters.chapter." + std::to_string(index) + ".tags.title");
        if (title == report.end()) {
            return titles;
        }
        titles += (titles.empty() ? "" : ",") + title->second;
    }
}

constexpr const char* kStreamEntries =
    "stream=codec_type,codec_name:stream_tags=language:stream_disposition=default,forced:"
    "format=duration:format_tags=title,creation_time:chapter_tags=title";

// The lines the command builder writes for the catalogue's MKV, MP4, WebM and MP3 profiles.
constexpr const char* kMkvProfile =
    "-ab 160000 -ac 2 -ar 48000 -acodec aac -preset veryfast -crf 22 -pix_fmt yuv420p "
    "-vcodec libx264 -f matroska";
constexpr const char* kMp4Profile =
    "-ab 160000 -ac 2 -ar 48000 -acodec aac -preset veryfast -crf 23 -pix_fmt yuv420p "
    "-movflags +faststart -vcodec libx264 -f mp4";
constexpr const char* kWebmProfile =
    "-ab 128000 -ac 2 -ar 48000 -acodec libopus -crf 32 -b:v 0 -deadline good -cpu-used 4 "
    "-row-mt 1 -pix_fmt yuv420p -vcodec libvpx-vp9 -f webm";
constexpr const char* kMp3Profile = "-ab 192000 -ac 2 -ar 44100 -acodec libmp3lame -vn -f mp3";

}  // namespace

class ConvertKeepsTheSourceTest : public testing::Test {
protected:
    // Two seconds of picture; English sound (default, 2 s) and French sound (1.5 s); English
    // (forced) and German SRT subtitles; two chapters, a title and a creation time; a file date
    // in the past. And a clip with a picture subtitle.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        const std::string subtitles = s_dir->Write(
            "subtitles.srt",
            "1\n00:00:00,200 --> 00:00:00,900\nHello\n\n2\n00:00:01,000 --> 00:00:01,800\nWorld\n");
        const std::string tags = s_dir->Write(
            "tags.txt",
            ";FFMETADATA1\ntitle=Fixture title\ncreation_time=2020-01-02T03:04:05.000000Z\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n");
        ASSERT_TRUE(fixtures::RunFfmpeg(
            "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2"
            " -f lavfi -i sine=frequency=440:duration=2 -f lavfi -i sine=frequency=880:duration=1.5"
            " -i '" +
            subtitles + "' -i '" + subtitles + "' -i '" + tags +
            "'"
            " -map 0 -map 1 -map 2 -map 3 -map 4 -map_metadata 5 -map_chapters 5"
            " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -c:s copy"
            " -metadata:s:a:0 language=eng -metadata:s:a:1 language=fra"
            " -metadata:s:s:0 language=eng -metadata:s:s:1 language=deu"
            " -disposition:v:0 default -disposition:a:0 default -disposition:a:1 0"
            " -disposition:s:0 forced -disposition:s:1 0 '" +
            Source() + "'"));
        std::filesystem::last_write_time(Source(), std::filesystem::last_write_time(Source()) -
                                                       std::chrono::hours(24 * 1000) +
                                                       std::chrono::nanoseconds(123456789));

        const std::string picture = s_dir->Write("picture.sup", fixtures::PictureSubtitle());
        ASSERT_TRUE(fixtures::RunFfmpeg(
            "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i sine=duration=2"
            " -i '" +
            picture +
            "' -map 0 -map 1 -map 2 -c:v libx264 -preset ultrafast"
            " -pix_fmt yuv420p -c:a aac -c:s copy -metadata:s:s:0 language=ger '" +
            PictureSource() + "'"));
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static std::string Source() { return s_dir->File("source.mkv"); }
    static std::string PictureSource() { return s_dir->File("picture-source.mkv"); }
    // Converts with the profile's line and gives ffprobe's report of the output; empty when the
    // run did not complete.
    static std::map<std::string, std::string> Convert(const std::string& source,
                                                      const char* profile,
                                                      const std::string& output) {
        const ConvertRun run =
            RunConvert("-i \"" + source + "\" " + profile + " -y \"" + s_dir->File(output) + "\"");
        EXPECT_EQ(run.status, EncoderContract::EXIT_COMPLETE) << run.output;
        if (run.status != EncoderContract::EXIT_COMPLETE) {
            return {};
        }
        return fixtures::Ffprobe(s_dir->File(output), kStreamEntries);
    }

    static std::unique_ptr<TempDir> s_dir;
};

std::unique_ptr<TempDir> ConvertKeepsTheSourceTest::s_dir;

TEST_F(ConvertKeepsTheSourceTest, TracksSubtitlesChaptersTagsAndDate) {
    struct Row {
        const char* profile;
        const char* output;
        const char* audio;
        const char* subtitles;
    };
    const Row rows[] = {
        {kMkvProfile, "out.mkv", "aac eng default, aac fra", "subrip eng forced, subrip deu"},
        // MP4 enables one subtitle track, which reads back as the default one.
        {kMp4Profile, "out.mp4", "aac eng default, aac fra",
         "mov_text eng default forced, mov_text deu"},
        {kWebmProfile, "out.webm", "opus eng default, opus fra", "webvtt eng forced, webvtt deu"},
        // One track, the default one: the English sound of two seconds.
        {kMp3Profile, "out.mp3", "mp3 -", ""},
    };
    const auto sourceDate = std::filesystem::last_write_time(Source());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        const auto report = Convert(Source(), row.profile, row.output);
        ASSERT_FALSE(report.empty());
        EXPECT_EQ(Streams(report, "audio"), row.audio);
        EXPECT_EQ(Streams(report, "subtitle"), row.subtitles);
        EXPECT_EQ(ChapterTitles(report), "One,Two");
        EXPECT_EQ(report.at("format.tags.title"), "Fixture title");
        EXPECT_EQ(report.at("format.tags.creation_time"), "2020-01-02T03:04:05.000000Z");
        EXPECT_NEAR(std::atof(report.at("format.duration").c_str()), 2.0, 0.1);
        EXPECT_EQ(std::filesystem::last_write_time(s_dir->File(row.output)), sourceDate);
    }
}

TEST_F(ConvertKeepsTheSourceTest, PictureSubtitlesGoOnlyWhereTheyFit) {
    struct Row {
        const char* profile;
        const char* output;
        const char* subtitles;
    };
    const Row rows[] = {
        {kMkvProfile, "pictures.mkv", "hdmv_pgs_subtitle ger"},
        {kMp4Profile, "pictures.mp4", ""},
        {kWebmProfile, "pictures.webm", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        const auto report = Convert(PictureSource(), row.profile, row.output);
        ASSERT_FALSE(report.empty());
        EXPECT_EQ(Streams(report, "subtitle"), row.subtitles);
        EXPECT_NE(Streams(report, "audio"), "") << "the rest of the source is kept";
    }
}

TEST_F(ConvertKeepsTheSourceTest, SourceFromAPipeIsReadOnlyByFfmpeg) {
    const std::string pipe = s_dir->File("source.pipe");
    ASSERT_EQ(RunShell("mkfifo " + ShellQuote(pipe)).status, 0);
    std::signal(SIGPIPE, SIG_IGN);  // a reader that leaves early must not end the test program
    std::atomic<bool> written{false};
    std::thread writer([&] {
        std::ofstream(pipe, std::ios::binary) << ReadFile(Source());
        written = true;
    });
    // A probe that took part of the stream would leave ffmpeg waiting for the rest: bounded.
    CChildProcess convert;
    ASSERT_EQ(convert.Start(ConvertCommand("-i \"" + pipe + "\" " + kMkvProfile + " -y \"" +
                                           s_dir->File("piped.mkv") + "\"")),
              CChildProcess::Result::Ok);
    std::string output;
    std::string ignored;
    EXPECT_TRUE(WaitUntil([&] {
        return convert.Read(output, ignored, 100) == CChildProcess::Result::EndOfOutput;
    })) << output;
    if (convert.IsRunning()) {
        convert.SendSignal(SIGKILL);
    }
    convert.Wait(10000);
    if (!written) {
        std::ifstream drain(pipe, std::ios::binary);  // lets a writer nobody read from end
        std::string rest((std::istreambuf_iterator<char>(drain)), {});
    }
    writer.join();
    ASSERT_EQ(convert.GetExitCode(), EncoderContract::EXIT_COMPLETE) << output;
    const auto report = fixtures::Ffprobe(s_dir->File("piped.mkv"), kStreamEntries);
    EXPECT_NEAR(std::atof(report.at("format.duration").c_str()), 2.0, 0.1);
    EXPECT_NE(Streams(report, "audio"), "");
}

// An output over its size limit is made again at lower rates (and one that then falls short is
// raised again), at most SizeFit::kMaxRetries times, and the progress only moves on; one that
// still does not fit fails with both sizes and leaves nothing.
TEST_F(ConvertProgramTest, ASizeLimitIsKeptByConvertingAgainOrTheRunFails) {
    // Noise: every bit of the rate is spent, so 1 Mbit/s for 2 s comes to about 240 kB.
    const std::string noise = Out("noise.mkv");
    ASSERT_TRUE(fixtures::RunFfmpeg(
        "-f lavfi -i 'testsrc2=size=320x240:rate=25:duration=2,noise=alls=20:allf=t+u' "
        "-c:v libx264 -preset ultrafast -qp 10 " +
        ShellQuote(noise)));
    struct Row {
        const char* words;
        int status;
        int retries;  // "converting again" lines; -1: one at least
    };
    const Row rows[] = {
        {"-an -b 1000000 -vcodec mpeg4 -pass 2 -f avi -sizelimit 150000",
         EncoderContract::EXIT_COMPLETE, -1},
        // A fixed quantiser ignores the rate: every retry, then the run fails.
        {"-an -b 1000000 -vcodec mpeg4 -qscale:v 2 -f avi -sizelimit 100000",
         EncoderContract::EXIT_ENCODER_FAILED, SizeFit::kMaxRetries},
        // Nothing to lower: no retry at all.
        {"-an -vcodec mpeg4 -qscale:v 2 -f avi -sizelimit 100000",
         EncoderContract::EXIT_ENCODER_FAILED, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        const std::string output = Out("limited.avi");
        const ConvertRun run =
            RunConvert("-i \"" + noise + "\" " + row.words + " -y \"" + output + "\"");
        EXPECT_EQ(run.status, row.status) << run.output;
        std::size_t retries = 0;
        for (std::size_t at = run.output.find("converting again"); at != std::string::npos;
             at = run.output.find("converting again", at + 1)) {
            ++retries;
        }
        if (row.retries < 0) {
            EXPECT_GE(retries, 1u) << run.output;
            EXPECT_LE(retries, static_cast<std::size_t>(SizeFit::kMaxRetries)) << run.output;
        } else {
            EXPECT_EQ(retries, static_cast<std::size_t>(row.retries)) << run.output;
        }
        const std::vector<double> times = ProgressTimes(run.output);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        std::error_code error;
        if (row.status == EncoderContract::EXIT_COMPLETE) {
            EXPECT_LE(std::filesystem::file_size(output, error), 150000u);
        } else {
            EXPECT_THAT(LastLine(run.output),
                        testing::MatchesRegex("convert: failed: the output came to [0-9]+ bytes, "
                                              "over the limit of 100000 bytes"));
            EXPECT_FALSE(std::filesystem::exists(output, error));
        }
        std::filesystem::remove(output, error);
    }
    EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
}

// Lists disguised as videos are refused by convert's own probe, before ffmpeg runs, and nothing
// but the list itself is opened; a picture named like a sequence is converted as that one file.
TEST_F(ConvertProgramTest, HostileSourcesOpenNothingButThemselves) {
    const TempDir dir;
    hostile::Sources sources;
    ASSERT_TRUE(hostile::Make(dir, sources));
    for (const auto& [what, path] : hostile::Lists(sources)) {
        SCOPED_TRACE(what);
        ShellRunApart run;
        const std::vector<std::string> opened =
            hostile::OpenedPaths(ShellQuote(BuiltConvert()) + " -i " + ShellQuote(path) + " -y " +
                                     ShellQuote(dir.File("out.mkv")) + " </dev/null",
                                 run);
        ASSERT_FALSE(opened.empty()) << "strace logged nothing: " << run.err;
        EXPECT_EQ(run.status, EncoderContract::EXIT_ENCODER_FAILED);
        EXPECT_EQ(LastLine(run.out), "convert: failed: " + path +
                                         ": a playlist that names other files; Morvane "
                                         "converts only the file itself");
        for (const std::string& file : opened) {
            EXPECT_EQ(file.find(sources.privateFolder), std::string::npos) << file;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.mkv")));
    }

    ShellRunApart run;
    const std::vector<std::string> opened =
        hostile::OpenedPaths(ShellQuote(BuiltConvert()) + " -i " + ShellQuote(sources.pattern) +
                                 " -y " + ShellQuote(dir.File("still.png")) + " </dev/null",
                             run);
    EXPECT_EQ(run.status, EncoderContract::EXIT_COMPLETE) << run.out;
    for (const std::string& file : opened) {
        EXPECT_EQ(file.find("frame1.png"), std::string::npos) << file;
    }
    const Probe still = ProbeVideo(dir.File("still.png"));
    EXPECT_EQ(still.width, 32);
    EXPECT_EQ(still.height, 24);
}

// An ffmpeg frozen by SIGSTOP, and one whose source stops delivering data, are ended through
// the stop ladder once they have made no progress for the stall limit, and the run fails with
// nothing under the final name.
TEST_F(ConvertProgramTest, AnEncoderWithoutProgressIsEndedAfterTheStallLimit) {
    ProgramFolder folder;
    folder.AddFromBuild("convert");
    // The stall limit and the ladder after it are shortened: what is tested is that a stall
    // starts the ladder.
    folder.Write("config/config.ini",
                 "[convert]\r\nStallLimit=0.2\r\nQuitGrace=0.05\r\nTerminateGrace=0.05\r\n");
    const std::string program = folder.Path() + "/convert";
    const std::string stalled = "convert: failed: the encoder made no progress for 200 ms";

    // Frozen: SIGSTOP once it has reported progress, so it hears no "q" either.
    {
        CChildProcess convert;
        std::string output;
        StartHeldRun(convert, "frozen.mp4", output, program);
        int ffmpegPid = 0;
        std::ifstream(HeldPidFile()) >> ffmpegPid;
        ASSERT_GT(ffmpegPid, 0);
        // A stall already noticed (a slow start on a busy machine) has asked it to finish, so
        // it may be gone: the run fails the same way.
        RunShell("kill -STOP " + std::to_string(ffmpegPid));
        FinishRun(convert, output);
        EXPECT_EQ(convert.GetExitCode(), EncoderContract::EXIT_ENCODER_FAILED);
        EXPECT_EQ(LastLine(output), stalled);
        EXPECT_FALSE(std::filesystem::exists(Out("frozen.mp4")));
        EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
    }

    // Silent: a FIFO source whose writer sends a second of a stream and then nothing.
    const std::string fifo = s_dir->Fifo("silent.ts");
    const std::string head = Out("head.ts");
    ASSERT_TRUE(fixtures::RunFfmpeg("-i " + ShellQuote(Source()) + " -t 1 -c copy -f mpegts " +
                                    ShellQuote(head)));
    CChildProcess writer;
    ASSERT_EQ(writer.Start(
                  {"/bin/sh", "-c",
                   "exec 3>" + ShellQuote(fifo) + "; cat " + ShellQuote(head) + " >&3; sleep 120"}),
              CChildProcess::Result::Ok);
    CChildProcess convert;
    ASSERT_EQ(convert.Start(ConvertCommand(
                  "-i \"" + fifo + "\" -vcodec mpeg4 -y \"" + Out("silent.avi") + "\"", program)),
              CChildProcess::Result::Ok);
    std::string output;
    FinishRun(convert, output);
    EXPECT_EQ(convert.GetExitCode(), EncoderContract::EXIT_ENCODER_FAILED) << output;
    EXPECT_EQ(LastLine(output), stalled);
    EXPECT_FALSE(std::filesystem::exists(Out("silent.avi")));
    writer.SendSignal(SIGKILL);
}

// The first half of a file converts, and the run says what the output holds.
TEST_F(ConvertProgramTest, ADamagedSourceCompletesWithAWarning) {
    const std::string whole = Out("whole.mp4");
    ASSERT_TRUE(fixtures::RunFfmpeg(
        "-f lavfi -i testsrc=s=160x120:d=10 -f lavfi -i sine=d=10 -c:v libx264 -preset "
        "ultrafast -movflags +faststart " +
        ShellQuote(whole)));
    const std::string content = ReadFile(whole);
    const std::string half = s_dir->Write("half.mp4", content.substr(0, content.size() / 2));
    const ConvertRun run =
        RunConvert("-i \"" + half + "\" -vcodec mpeg4 -acodec mp3 -y \"" + Out("half.avi") + "\"");
    EXPECT_EQ(run.status, EncoderContract::EXIT_COMPLETE) << run.output;
    EXPECT_THAT(LastLine(run.output),
                testing::StartsWith("convert: warning: the source seems damaged: the output "
                                    "holds 00:00:0"));
    EXPECT_THAT(LastLine(run.output), HasSubstr(" of 00:00:10"));
    EXPECT_TRUE(std::filesystem::exists(Out("half.avi")));

    const ConvertRun clean =
        RunConvert("-i \"" + whole + "\" -vcodec mpeg4 -y \"" + Out("whole.avi") + "\"");
    EXPECT_EQ(clean.status, EncoderContract::EXIT_COMPLETE);
    EXPECT_EQ(clean.output.find("convert: warning"), std::string::npos) << clean.output;
}
