#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "contract/EncoderContract.h"
#include "engine/ConversionController.h"
#include "engine/EncoderProcess.h"
#include "engine/ReferenceProfile.h"
#include "engine/TestCatalogue.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CRegUtil.h"
#include "profiles/ProfileCatalogue.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

// Conversions with the real encoder program and ffmpeg, from a private program folder.
namespace {

constexpr const char* kRegPath = "Software\\MorvaneTest\\Runs";

// The item "Slow" encodes a few dozen small frames a second and keeps no frames back, so a run
// is still going when a test stops it, and the stop is quick.
constexpr const char* kCatalogue = R"(<config>
  <product><parameter name="CFG_RENAME_POSTFIX" value="_new"/></product>
  <pfile>
    <item title="Slow" type="video">
      <parameter name="format" value="mp4"/>
      <parameter name="videocompression" value="libx264"/>
      <parameter name="audioformat" value="aac"/>
      <parameter name="additional" value="-preset placebo -tune zerolatency"/>
    </item>
    <item title="Quick" type="video">
      <parameter name="format" value="avi"/>
      <parameter name="videocompression" value="mpeg4"/>
      <parameter name="audioformat" value="mp3"/>
    </item>
  </pfile>
</config>)";

// The process's program folder while the object lives: the built `convert`, the shipped
// catalogue and a settings file naming the test's registry key, the layout the engine finds
// beside the real program. The catalogue read from it goes with it.
class EncoderFolder {
public:
    explicit EncoderFolder(const std::string& settings = std::string("[convert]\nRegPath=") +
                                                         kRegPath + "\n") {
        m_folder.AddFromBuild("convert");
        m_folder.AddFromBuild("config/pfile.cf");
        m_folder.Write("config/config.ini", settings);
        m_folder.MakeCurrent();
    }
    ~EncoderFolder() { ProfileCatalogue::Release(); }
    EncoderFolder(const EncoderFolder&) = delete;
    EncoderFolder& operator=(const EncoderFolder&) = delete;

private:
    ProgramFolder m_folder;
};

bool WaitForEnd(const ConversionProgress& progress) {
    return WaitUntil([&progress] { return progress.IsFinished(); });
}

std::string MakeSource(const TempDir& dir, int width, int height, double seconds) {
    const std::string path = dir.File("source.mkv");
    fixtures::ClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.seconds = seconds;
    spec.extraOutputOptions = "-c:v mpeg4";
    EXPECT_TRUE(fixtures::MakeClip(path, spec));
    return path;
}

// The codec names of the file's streams in their order, as ffprobe reports them.
std::string Codecs(const std::string& path) {
    std::string codecs;
    for (const auto& [key, codec] : fixtures::Ffprobe(path, "stream=codec_name")) {
        codecs += (codecs.empty() ? "" : " ") + codec;
    }
    return codecs;
}

// Whether the output is a finished file the probe can read, with a decodable picture.
void ExpectProbes(const std::string& path, int width, int height) {
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(path, info), 0) << path;
    EXPECT_EQ(info.HasVideoDecoder(0), 1) << path;
    EXPECT_EQ(info.GetWidth(), width) << path;
    EXPECT_EQ(info.GetHeight(), height) << path;
}

// The processes whose command line names the path: the encoder and its ffmpeg.
std::vector<std::string> ProcessesNaming(const std::string& path) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        if (ReadFile((entry.path() / "cmdline").string()).find(path) != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

// Gone, or a zombie that no longer runs.
bool HasEnded(const std::string& pid) {
    const std::string stat = ReadFile("/proc/" + pid + "/stat");
    const auto close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
}

std::string OptCode() {
    return CRegUtil().GetCStringRegSZValue(HKEY_CURRENT_USER, kRegPath, "OptCode");
}

// A run of the slow item on a 4-second 320*240 clip, for the tests that end runs early.
struct SlowRun {
    TempDir dir;
    TestCatalogue catalogue{kCatalogue};
    std::string source = MakeSource(dir, 320, 240, 4.0);
    std::string output = dir.File("slow.mp4");
    ConversionController controller;

    explicit SlowRun(const std::string& regPath = kRegPath) { controller.SetRegistryPath(regPath); }
    // Starts the run and waits until its percentage has reached the value.
    void Start(int percent) {
        std::string path = output;
        ASSERT_EQ(controller.Convert(catalogue.Get(), source, path, "Slow", 1), 0);
        std::shared_ptr<ConversionProgress> progress = controller.GetProgress();
        ASSERT_TRUE(WaitUntil([&] { return progress->GetPercent() >= percent; }))
            << "progress rises";
        ASSERT_FALSE(progress->IsFinished());
    }
};

struct FitCase {
    const char* resizeMethod;
    const char* piece;
};

}  // namespace

TEST(RealConversionTest, FitsThePictureIntoTheTargetFrame) {
    const EncoderFolder folder;
    TempDir dir;
    const std::string source = MakeSource(dir, 320, 180, 3.0);
    // A 16:9 picture into a 4:3 frame of 160*120.
    const FitCase cases[] = {
        {"2", "-s 160*90 -padtop 14 -padbottom 16 -padleft 0 -padright 0 -padcolor 000000 "},
        {"3", "-s 214*120 -croptop 0 -cropbottom 0 -cropleft 28 -cropright 26 "},
        {"1", "-s 160*120 "},
    };
    for (const FitCase& c : cases) {
        ProfileParameters parameters = ReferenceProfile();
        parameters.frameSize = "160*120";
        parameters.resizeMethod = c.resizeMethod;
        std::string output = dir.File(std::string("fit") + c.resizeMethod + ".avi");
        auto progress = std::make_shared<ConversionProgress>();
        EncoderProcess runner;
        ASSERT_EQ(runner.Start(source, output, parameters, progress), 0);
        EXPECT_NE(runner.GetCommandLine().find(c.piece), std::string::npos)
            << runner.GetCommandLine();
        int last = 0;
        ASSERT_TRUE(WaitUntil([&] {
            const int percent = progress->GetPercent();
            EXPECT_GE(percent, last) << "the percentage never falls";
            last = percent;
            return progress->IsFinished();
        }));
        EXPECT_EQ(progress->GetOutcome(), ConversionOutcome::Succeeded)
            << progress->GetLastErrorLine();
        EXPECT_EQ(progress->GetExitStatus(), 0);
        EXPECT_GE(progress->GetTime(), 2.9) << "the last progress line reaches the end";
        EXPECT_EQ(progress->GetPercent(), 100);
        ExpectProbes(output, 160, 120);
        EXPECT_EQ(Codecs(output), "mpeg4 mp3") << c.resizeMethod;
    }
}

TEST(RealConversionTest, ConvertsWithACatalogueProfileOrTheFreshSet) {
    const EncoderFolder folder;
    TempDir dir;
    const std::string source = MakeSource(dir, 160, 120, 1.0);
    ConversionController controller;
    controller.SetRegistryPath(kRegPath);
    EXPECT_EQ(controller.GetProgress(), nullptr);

    // The shipped catalogue's postfix names a free file beside an existing one.
    dir.Write("clip.mp4", "taken");
    std::string output = dir.File("clip.mp4");
    ASSERT_EQ(controller.Convert(*ProfileCatalogue::GetInstance(), source, output,
                                 "MP4 H.264/AAC - Same size as source", 1),
              0);
    EXPECT_EQ(output, dir.File("clip_converted.mp4"));
    std::shared_ptr<ConversionProgress> first = controller.GetProgress();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetOutputPath(), output);
    ASSERT_TRUE(WaitForEnd(*first));
    EXPECT_EQ(first->GetOutcome(), ConversionOutcome::Succeeded) << first->GetLastErrorLine();
    ExpectProbes(output, 160, 120);
    EXPECT_EQ(Codecs(output), "h264 aac");

    // An unknown title converts with the fresh parameter set: the encoder's own choices.
    output = dir.File("plain.mkv");
    ASSERT_EQ(
        controller.Convert(*ProfileCatalogue::GetInstance(), source, output, "No such profile", 1),
        0);
    ASSERT_NE(controller.GetProgress(), first);
    ASSERT_TRUE(WaitForEnd(*controller.GetProgress()));
    EXPECT_EQ(controller.GetProgress()->GetOutcome(), ConversionOutcome::Succeeded)
        << controller.GetProgress()->GetLastErrorLine();
    ExpectProbes(output, 160, 120);
}

TEST(RealConversionTest, AStopEndsOnlyItsOwnRun) {
    const EncoderFolder folder;
    // Two runs of the same user, as from two windows.
    SlowRun stopped;
    SlowRun other;
    std::atomic<int> ends{0};
    std::atomic<bool> finalWhenReported{false};
    stopped.controller.SetRunEndedCallback([&] {
        finalWhenReported = stopped.controller.GetProgress()->IsFinished();
        ++ends;
    });
    stopped.Start(10);
    other.Start(1);
    EXPECT_EQ(OptCode(), "c");
    std::shared_ptr<ConversionProgress> progress = stopped.controller.GetProgress();

    // That the request itself waits for nothing is EncoderRunTest's to show.
    EXPECT_EQ(stopped.controller.RequestStop(), 0);
    ASSERT_TRUE(WaitForEnd(*progress));
    EXPECT_EQ(progress->GetOutcome(), ConversionOutcome::Stopped);
    EXPECT_EQ(progress->GetExitStatus(), EncoderContract::EXIT_STOPPED);
    EXPECT_LT(progress->GetPercent(), 100);
    ExpectProbes(stopped.output, 320, 240);
    EXPECT_TRUE(WaitUntil([&] { return ends.load() == 1; }));
    EXPECT_TRUE(finalWhenReported.load());
    EXPECT_EQ(OptCode(), "c") << "the shared value is left alone";

    std::shared_ptr<ConversionProgress> going = other.controller.GetProgress();
    EXPECT_FALSE(going->IsFinished()) << "the other run goes on";
    ASSERT_TRUE(WaitForEnd(*going));
    EXPECT_EQ(going->GetOutcome(), ConversionOutcome::Succeeded) << going->GetFailureReason();
    EXPECT_EQ(ends.load(), 1);
}

TEST(RealConversionTest, AQWrittenOutsideStopsEveryRunEvenWithoutRegPath) {
    const EncoderFolder folder("[convert]\nLastProfileItem=Slow\n");
    // The window hands the settings' empty RegPath on; both sides then use the same key, where
    // anyone may still stop every run with a "q".
    SlowRun first("");
    SlowRun second("");
    first.Start(1);
    second.Start(1);
    ASSERT_EQ(CRegUtil().SaveCStringRegSZValue(
                  HKEY_CURRENT_USER, std::string(EncoderContract::DEFAULT_REGPATH), "OptCode", "q"),
              0);
    for (SlowRun* run : {&first, &second}) {
        std::shared_ptr<ConversionProgress> progress = run->controller.GetProgress();
        ASSERT_TRUE(WaitForEnd(*progress));
        EXPECT_EQ(progress->GetExitStatus(), EncoderContract::EXIT_STOPPED);
        ExpectProbes(run->output, 320, 240);
    }
}

TEST(RealConversionTest, AConvertDuringAnEndingRunDoesNotWaitForIt) {
    const EncoderFolder folder;
    SlowRun run;
    run.Start(1);
    std::shared_ptr<ConversionProgress> first = run.controller.GetProgress();

    run.controller.RequestStop();
    std::string secondOutput = run.dir.File("second.avi");
    ASSERT_EQ(run.controller.Convert(run.catalogue.Get(), run.source, secondOutput, "Quick", 1), 0);
    EXPECT_EQ(OptCode(), "c");

    // The first run ends by itself, with its output finalised under its own name.
    ASSERT_TRUE(WaitForEnd(*first));
    EXPECT_EQ(first->GetOutcome(), ConversionOutcome::Stopped);
    EXPECT_TRUE(WaitUntil([&] { return ProcessesNaming(run.output).empty(); }));
    ExpectProbes(run.output, 320, 240);

    std::shared_ptr<ConversionProgress> second = run.controller.GetProgress();
    ASSERT_TRUE(WaitForEnd(*second));
    EXPECT_EQ(second->GetOutcome(), ConversionOutcome::Succeeded) << second->GetFailureReason();
    ExpectProbes(secondOutput, 320, 240);
}

TEST(RealConversionTest, AStarterKilledLeavesNothingUnderTheFinalName) {
    const EncoderFolder folder;
    SlowRun run;
    const std::string& output = run.output;
    const std::string running = run.dir.File("running");
    const pid_t starter = fork();
    if (starter == 0) {
        // The starting program: it starts a run and waits to be killed.
        ProfileParameters parameters;
        run.catalogue.Get().FillParameters("Slow", parameters);
        auto progress = std::make_shared<ConversionProgress>();
        EncoderProcess runner;
        std::string path = output;
        if (runner.Start(run.source, path, parameters, progress) != 0 ||
            !WaitUntil([&progress] { return progress->GetPercent() > 0; })) {
            _exit(1);
        }
        std::ofstream(running) << "1";
        pause();
        _exit(0);
    }
    ASSERT_GT(starter, 0);
    ASSERT_TRUE(WaitUntil([&running] { return fs::exists(running); }));
    const std::vector<std::string> encoders = ProcessesNaming(run.source);
    EXPECT_GE(encoders.size(), 2u) << "convert and its ffmpeg";

    kill(starter, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(starter, &status, 0), starter);
    EXPECT_TRUE(WaitUntil([&encoders] {
        for (const std::string& pid : encoders) {
            if (!HasEnded(pid)) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_FALSE(fs::exists(output));
    for (const auto& entry : fs::directory_iterator(run.dir.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos)
            << entry.path();
    }
}
