#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "contract/EncoderContract.h"
#include "mvutil/CChildProcess.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CRegUtil.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"

using testing::HasSubstr;
using Clock = std::chrono::steady_clock;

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
    while (child.Read(output, ignored, 60000) != CChildProcess::kEndOfOutput) {
    }
    EXPECT_EQ(child.Wait(10000), CChildProcess::kOk);
}

// Runs convert as the engine does: standard input a pipe held open, both outputs on one pipe.
ConvertRun RunConvert(const std::string& words) {
    CChildProcess child;
    ConvertRun run;
    EXPECT_EQ(child.Start(ConvertCommand(words)), CChildProcess::kOk);
    FinishRun(child, run.output);
    run.status = child.GetExitCode();
    return run;
}

// Reads until a progress line past the given second has come.
void ReadUntilTime(CChildProcess& child, std::string& output, double seconds) {
    std::string ignored;
    while (true) {
        const auto at = output.rfind(EncoderContract::TIME_KEY);
        if (at != std::string::npos && std::atof(output.c_str() + at + 5) > seconds) {
            return;
        }
        ASSERT_GT(child.Read(output, ignored, 10000), 0) << output;
    }
}

struct Probe {
    std::string codec;
    int width = 0;
    int height = 0;
    double duration = 0;
};

Probe ProbeVideo(const std::string& path) {
    CChildProcess ffprobe;
    EXPECT_EQ(
        ffprobe.Start({CChildProcess::FindProgram("ffprobe"), "-v", "error", "-select_streams",
                       "v:0", "-show_entries", "stream=codec_name,width,height:format=duration",
                       "-of", "default=noprint_wrappers=1", path}),
        CChildProcess::kOk);
    std::string text;
    std::string ignored;
    while (ffprobe.Read(text, ignored, 10000) != CChildProcess::kEndOfOutput) {
    }
    ffprobe.Wait(10000);
    Probe probe;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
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
        if (line.rfind(EncoderContract::FRAME_PREFIX, 0) == 0) {
            const auto time = line.find(EncoderContract::TIME_KEY);
            EXPECT_NE(time, std::string::npos) << line;
            EXPECT_GT(line.find(EncoderContract::BITRATE_KEY), time) << line;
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
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    void TearDown() override { unsetenv("MORVANE_FFMPEG"); }

    static std::string Source() { return s_dir->File("source.mp4"); }
    // Starts an H.264 encode held to the clip's own pace (ffmpeg reads its input at the native
    // rate, through a wrapper unless the test has put one in place), so that it is mid-way when
    // stopped, and reads until it has passed half a second. The encoder's fastest preset keeps
    // up with the pace on a busy machine, so no backlog delays the stop.
    static void StartPacedRun(CChildProcess& convert, const std::string& name, std::string& output,
                              const std::string& program = BuiltConvert()) {
        if (std::getenv("MORVANE_FFMPEG") == nullptr) {
            const std::string paced =
                s_dir->Write("ffmpeg-paced", "#!/bin/sh\nexec ffmpeg -re \"$@\"\n");
            std::filesystem::permissions(paced, std::filesystem::perms::owner_all);
            setenv("MORVANE_FFMPEG", paced.c_str(), 1);
        }
        const std::string words =
            "-i \"" + Source() + "\" -vcodec h264 -preset ultrafast -y \"" + Out(name) + "\"";
        ASSERT_EQ(convert.Start(ConvertCommand(words, program)), CChildProcess::kOk);
        ReadUntilTime(convert, output, 0.5);
    }
    static std::string Out(const std::string& name) { return s_dir->File(name); }
    // After a stop asked at `asked`: convert ends within the limit, says it stopped, and has
    // finalised a shortened output.
    static void ExpectStoppedCleanly(CChildProcess& convert, std::string& output,
                                     const std::string& name, Clock::time_point asked,
                                     Clock::duration limit) {
        FinishRun(convert, output);
        EXPECT_LT(Clock::now() - asked, limit);
        EXPECT_EQ(convert.GetExitCode(), EncoderContract::EXIT_STOPPED);
        EXPECT_EQ(LastLine(output), "convert: stopped");
        const Probe probe = ProbeVideo(Out(name));
        EXPECT_EQ(probe.codec, "h264") << "the stopped output is finalised";
        EXPECT_GT(probe.duration, 0.3);
        EXPECT_LT(probe.duration, 2.9);
    }

    static std::unique_ptr<TempDir> s_dir;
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

TEST_F(ConvertProgramTest, TheStopLineStopsCleanlyWithinTwoSeconds) {
    CChildProcess convert;
    std::string output;
    StartPacedRun(convert, "stopped.mp4", output);
    const Clock::time_point asked = Clock::now();
    ASSERT_EQ(convert.WriteInput(std::string(EncoderContract::STOP_LINE)), CChildProcess::kOk);
    // The starter may go right after asking: the request stands.
    convert.CloseInput();
    ExpectStoppedCleanly(convert, output, "stopped.mp4", asked, std::chrono::seconds(2));
    EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
}

TEST_F(ConvertProgramTest, AStarterGoneWithoutAStopLeavesNothing) {
    CChildProcess convert;
    std::string output;
    StartPacedRun(convert, "abandoned.mp4", output);
    const Clock::time_point gone = Clock::now();
    convert.CloseInput();
    FinishRun(convert, output);
    EXPECT_LT(Clock::now() - gone, std::chrono::seconds(2));
    EXPECT_EQ(convert.GetExitCode(), EncoderContract::EXIT_ENCODER_FAILED);
    EXPECT_THAT(LastLine(output), HasSubstr("convert: failed: the program that started"));
    EXPECT_FALSE(std::filesystem::exists(Out("abandoned.mp4")));
    EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
}

TEST_F(ConvertProgramTest, OnlyAChangeOfOptCodeToQStops) {
    // A program folder of its own, whose config file names the registry path.
    const std::string regPath = "Software\\Morvane Test\\Convert";
    ProgramFolder folder;
    folder.AddFromBuild("convert");
    folder.Write("config/config.ini", "[Convert]\r\nregpath=" + regPath + "\r\n");
    const CRegUtil registry;
    const std::string optCode(EncoderContract::OPTCODE_VALUE_NAME);
    const std::string stop(EncoderContract::OPTCODE_STOP);
    // A "q" left behind by an earlier stop.
    ASSERT_EQ(registry.SaveCStringRegSZValue(HKEY_CURRENT_USER, regPath, optCode, stop), 0);

    CChildProcess convert;
    std::string output;
    StartPacedRun(convert, "optcode.mp4", output, folder.Path() + "/convert");
    ReadUntilTime(convert, output, 1.0);
    EXPECT_TRUE(convert.IsRunning()) << "the stale value stopped the run";
    ASSERT_EQ(registry.SaveCStringRegSZValue(HKEY_CURRENT_USER, regPath, optCode, "c"), 0);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(3 * EncoderContract::STOP_POLL_INTERVAL_MS));
    ASSERT_EQ(registry.SaveCStringRegSZValue(HKEY_CURRENT_USER, regPath, optCode, stop), 0);
    ExpectStoppedCleanly(convert, output, "optcode.mp4", Clock::now(), std::chrono::seconds(1));
}

TEST_F(ConvertProgramTest, AnFfmpegThatCannotFinishTheFileFailsTheRun) {
    struct Case {
        const char* name;
        const char* body;  // after writing some bytes to the output
        const char* line;
        std::chrono::seconds limit;
    };
    const Case cases[] = {
        {"deaf to q and SIGTERM", "trap '' TERM INT\nwhile :; do sleep 0.1; done\n",
         "had to be ended",
         std::chrono::seconds(
             (EncoderContract::QUIT_GRACE_MS + EncoderContract::TERMINATE_GRACE_MS) / 1000 + 3)},
        {"crashes", "kill -SEGV $$\n", "convert: failed: ffmpeg was killed by signal 11",
         std::chrono::seconds(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string standIn = s_dir->Write(
            "ffmpeg-stand-in", std::string("#!/bin/sh\n") + kStandInWritesOutput + c.body);
        std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
        setenv("MORVANE_FFMPEG", standIn.c_str(), 1);
        CChildProcess convert;
        ASSERT_EQ(convert.Start(ConvertCommand("-i \"" + Source() + "\" -y \"" +
                                               Out("unfinished.mp4") + "\"")),
                  CChildProcess::kOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Clock::time_point asked = Clock::now();
        convert.WriteInput(std::string(EncoderContract::STOP_LINE));
        std::string output;
        FinishRun(convert, output);
        EXPECT_LT(Clock::now() - asked, c.limit);
        EXPECT_EQ(convert.GetExitCode(), EncoderContract::EXIT_ENCODER_FAILED) << output;
        EXPECT_THAT(LastLine(output), HasSubstr(c.line));
        EXPECT_FALSE(std::filesystem::exists(Out("unfinished.mp4")));
        EXPECT_TRUE(PartialFiles(s_dir->Str()).empty());
    }
}

TEST_F(ConvertProgramTest, FfmpegEndsWhenConvertIsKilled) {
    const std::string pidFile = Out("ffmpeg.pid");
    const std::string wrapper = s_dir->Write(
        "ffmpeg-wrapper", "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec ffmpeg -re \"$@\"\n");
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    setenv("MORVANE_FFMPEG", wrapper.c_str(), 1);
    CChildProcess convert;
    std::string output;
    StartPacedRun(convert, "killed.mp4", output);
    EXPECT_FALSE(std::filesystem::exists(Out("killed.mp4"))) << "written under another name";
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
    const Clock::time_point killed = Clock::now();
    while (running() && Clock::now() - killed < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(running()) << "ffmpeg outlived convert by 2 seconds";
    EXPECT_FALSE(std::filesystem::exists(Out("killed.mp4")));
    // What is left says what it is.
    for (const std::string& name : PartialFiles(s_dir->Str())) {
        EXPECT_EQ(name.rfind(".killed.partial-", 0), 0u) << name;
        std::filesystem::remove(Out(name));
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
    setenv("MORVANE_FFMPEG", standIn.c_str(), 1);
    const Clock::time_point started = Clock::now();
    const ConvertRun run = RunConvert("-i \"" + Source() + "\" -y \"" + output + "\"");
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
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
         "convert: failed: option -bogusword is not allowed"},
        {nullptr, "-vf movie=/etc/passwd", EncoderContract::EXIT_USAGE,
         "convert: failed: option -vf is not allowed"},
        {nullptr, "-vpre hq", EncoderContract::EXIT_USAGE, "convert: failed: unknown option -vpre"},
        {nullptr, "-s 640/480", EncoderContract::EXIT_USAGE, "convert: failed: bad value for -s"},
        // ffmpeg's own words, in its own letter case.
        {nullptr, "-vcodec no_such_codec", EncoderContract::EXIT_ENCODER_FAILED,
         "convert: failed: Unknown encoder 'no_such_codec'"},
        {nullptr, "-an -b 300000 -vcodec no_such_codec -pass 2",
         EncoderContract::EXIT_ENCODER_FAILED, "convert: failed: Unknown encoder 'no_such_codec'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        if (row.ffmpeg != nullptr) {
            setenv("MORVANE_FFMPEG", row.ffmpeg, 1);
        } else {
            unsetenv("MORVANE_FFMPEG");
        }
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
}
