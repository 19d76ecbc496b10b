#include "engine/RunPresenter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ConversionProgress.h"
#include "engine/OutputField.h"
#include "engine/ProgressEstimate.h"
#include "engine/SourceReading.h"
#include "engine/StartResult.h"
#include "engine/TestCatalogue.h"
#include "lang/TextId.h"
#include "media/MediaProbe.h"
#include "mvutil/CSimpleLogger.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace fs = std::filesystem;
using namespace TextId;
using Text = RunPresenter::Text;
using State = RunPresenter::State;

namespace {

// The encoder as the tests need it, chosen by the source's name: "stop" reports half the
// clip once the test writes to the "go" FIFO and then waits for the stop line; "busy" writes
// 1500 bytes, waits for the stop line and then ends once the test writes to "go"; "fail" fails
// with a reason; "done" completes.
constexpr const char* kStandIn = R"(#!/bin/sh
for output; do :; done
case "$2" in
*stop*) read go < "$(dirname "$2")/go"
        printf 'frame=1 size=1kB time=4.50 bitrate=1.0kbits/s\r'
        read line; [ "$line" = q ] && echo part > "$output" && exit 4; exit 1 ;;
*busy*) head -c 1500 /dev/zero > "$output"
        printf 'frame=1 size=1kB time=1.00 bitrate=1.0kbits/s\r'
        read line; read go < "$(dirname "$2")/go"; exit 4 ;;
*fail*) printf 'convert: failed: No space left on device\r\n'; exit 1 ;;
*) printf 'frame=9 size=1kB time=9.00 bitrate=1.0kbits/s\r'; echo data > "$output"; exit 0 ;;
esac
)";

class RunPresenterTest : public testing::Test {
protected:
    RunPresenterTest() {
        m_program.WriteProgram("convert", kStandIn);
        m_program.MakeCurrent();
        fixtures::ClipSpec clip;
        clip.width = 64;
        clip.height = 48;
        clip.seconds = 9;
        clip.frameRate = "10";
        clip.audio = false;
        EXPECT_TRUE(fixtures::MakeClip(m_dir.File("clip.mkv"), clip));
        // A bare stream names no length.
        clip.seconds = 1;
        clip.extraOutputOptions = "-c:v libx264 -preset ultrafast -f h264";
        EXPECT_TRUE(fixtures::MakeClip(m_dir.File("busy.mkv"), clip));
    }
    ~RunPresenterTest() override { CSimpleLogger::Release(); }

    // A source of the clip under a name that tells the stand-in what to do.
    std::string Source(const std::string& name) const {
        const std::string path = m_dir.File(name);
        if (!fs::exists(path)) {
            fs::copy_file(m_dir.File("clip.mkv"), path);
        }
        return path;
    }

    RunPresenter::StartView Start(const std::string& source) {
        m_field.ChooseSource(source, "avi");
        return m_presenter.Start(m_catalogue.Get(), source, m_field, "Video");
    }
    RunPresenter::RunView AwaitEnd() {
        EXPECT_TRUE(
            WaitUntil([&] { return m_presenter.GetController().GetProgress()->IsFinished(); }));
        return m_presenter.Poll(m_now);
    }

    ProgramFolder m_program;
    TempDir m_dir;
    TestCatalogue m_catalogue{kVideoAndSoundCatalogue};
    OutputField m_field{"_new", ""};
    double m_now = 100.0;
    RunPresenter m_presenter{[this] { return m_now; }};
};

}  // namespace

void PrintTo(const RunPresenter::Text& text, std::ostream* out) {
    *out << "text " << text.id;
    for (const std::string& argument : text.arguments) {
        *out << " \"" << argument << "\"";
    }
}

TEST_F(RunPresenterTest, ARunShowsItsShareItsEstimateAndWhereAStoppedPartWent) {
    const std::string source = Source("stop.mkv");
    const std::string go = m_dir.Fifo("go");
    EXPECT_EQ(m_presenter.Poll(m_now).state, State::Idle);
    const RunPresenter::StartView start = Start(source);
    ASSERT_EQ(start.refusal, RunPresenter::Refusal::None);
    EXPECT_EQ(start.output, m_dir.File("stop.avi"));
    EXPECT_EQ(m_field.GetText(), start.output);
    EXPECT_TRUE(m_presenter.IsRunning());

    // Nothing encoded yet: the share, but no speed and no time left.
    RunPresenter::RunView view = m_presenter.Poll(m_now + 1.0);
    EXPECT_EQ(view.state, State::Running);
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(view.status, (Text{kProgressFormat, {"0"}}));
    EXPECT_EQ(view.titlePercent, 0);

    std::ofstream(go) << "go\n";
    ASSERT_TRUE(
        WaitUntil([&] { return m_presenter.GetController().GetProgress()->GetTime() > 0.0; }));
    // 4.5 s of the clip encoded in 2.25 s of the clock handed in: twice as fast as it plays.
    view = m_presenter.Poll(m_now + 2.25);
    const ConversionProgress& run = *m_presenter.GetController().GetProgress();
    const int percent = run.GetPercent();
    ASSERT_GT(percent, 0);
    const double left = std::ceil((run.GetDuration() - 4.5) / 2.0);
    EXPECT_EQ(view.state, State::Running);
    EXPECT_EQ(view.percent, percent);
    EXPECT_EQ(view.titlePercent, percent);
    EXPECT_EQ(view.status,
              (Text{kEstimateFormat,
                    {std::to_string(percent), ProgressEstimate::FormatClock(left), "2.00x"}}));

    EXPECT_TRUE(m_presenter.Stop());
    EXPECT_FALSE(m_presenter.Stop()) << "asked once";
    view = AwaitEnd();
    EXPECT_EQ(view.state, State::Ended);
    EXPECT_EQ(view.outcome, ConversionOutcome::Stopped);
    EXPECT_EQ(view.percent, percent) << "the bar stays where the run stopped";
    EXPECT_EQ(view.titlePercent, -1);
    EXPECT_EQ(view.status, (Text{kStoppedSavedFormat, {"stop.avi"}}));
    EXPECT_EQ(view.offer, RunPresenter::Offer::None);
    EXPECT_FALSE(m_presenter.IsRunning());
    EXPECT_FALSE(m_presenter.IsStopping());
    EXPECT_EQ(m_presenter.Poll(m_now).state, State::Idle) << "the end is told once";
    EXPECT_FALSE(m_presenter.Stop()) << "nothing runs";
}

TEST_F(RunPresenterTest, ASourceOfUnknownLengthShowsTheTimeAndTheSize) {
    const std::string go = m_dir.Fifo("go");
    ASSERT_EQ(Start(m_dir.File("busy.mkv")).refusal, RunPresenter::Refusal::None);
    ASSERT_TRUE(
        WaitUntil([&] { return m_presenter.GetController().GetProgress()->GetTime() > 0.0; }));
    RunPresenter::RunView view = m_presenter.Poll(m_now + 62.0);
    EXPECT_EQ(view.state, State::Running);
    EXPECT_TRUE(view.busy);
    EXPECT_EQ(view.titlePercent, -1);
    EXPECT_EQ(view.status,
              (Text{kUnknownLengthFormat, {"00:01:02", ProgressEstimate::FormatSize(1500)}}));

    ASSERT_TRUE(m_presenter.Stop());
    // The stand-in has the stop line but ends only when told: the poll sees the stop under way.
    EXPECT_EQ(m_presenter.Poll(m_now).state, State::Stopping);
    std::ofstream(go) << "go\n";
    view = AwaitEnd();
    EXPECT_EQ(view.outcome, ConversionOutcome::Stopped);
    EXPECT_EQ(view.percent, 0) << "a busy bar has no position to keep";
}

TEST_F(RunPresenterTest, TheEndOfARunNamesItsOutcomeAndItsOffer) {
    struct Case {
        const char* source;
        ConversionOutcome outcome;
        int percent;
        Text status;
        RunPresenter::Offer offer;
        std::vector<Text> message;
        std::string extension;
    };
    const Case cases[] = {
        {"done.mkv",
         ConversionOutcome::Succeeded,
         100,
         {kFinishedText},
         RunPresenter::Offer::OpenFolder,
         {},
         ""},
        // A failed run is never reported as finished, and its reason comes first.
        {"fail.mkv",
         ConversionOutcome::Failed,
         0,
         {kFailedText},
         RunPresenter::Offer::Search,
         {{kFailureReasonFormat, {"No space left on device"}}, {kConversionFailedText}},
         "mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const RunPresenter::StartView start = Start(Source(c.source));
        ASSERT_EQ(start.refusal, RunPresenter::Refusal::None);
        const RunPresenter::RunView view = AwaitEnd();
        EXPECT_EQ(view.state, State::Ended);
        EXPECT_EQ(view.outcome, c.outcome);
        EXPECT_EQ(view.percent, c.percent);
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(view.offer, c.offer);
        EXPECT_EQ(view.offerMessage, c.message);
        EXPECT_EQ(view.searchExtension, c.extension);
        EXPECT_EQ(view.output, start.output);
    }
    // A complete run took the name: the next run of the source writes a free one.
    const RunPresenter::StartView again = Start(Source("done.mkv"));
    EXPECT_EQ(again.output, m_dir.File("done_new.avi"));
    AwaitEnd();
}

TEST_F(RunPresenterTest, NothingStartsWithoutASourceAnOutputFolderOrAKnownProfile) {
    TempDir links;
    fs::create_directory_symlink(m_dir.Path(), links.Path() / "videos");
    const std::string clip = Source("done.mkv");
    struct Case {
        std::string source;
        std::string output;
        std::string profile;
        RunPresenter::Refusal refusal;
        Text status;
        Text message;
        Text caption;
    };
    // No source, a missing one, a folder.
    std::vector<Case> cases;
    for (const std::string& source : {std::string(), m_dir.File("missing.mkv"), m_dir.Str()}) {
        cases.push_back({source,
                         m_dir.File("out.avi"),
                         "Video",
                         RunPresenter::Refusal::NoSource,
                         {kFailedText},
                         {kSearchOfferTitle},
                         {kNoSourceCaption}});
    }
    cases.insert(cases.end(),
                 {
                     {clip, "", "Video", RunPresenter::Refusal::NoOutput, {kFailedText}, {}, {}},
                     {clip,
                      m_dir.File("gone/out.avi"),
                      "Video",
                      RunPresenter::Refusal::NoOutputFolder,
                      {kFailedText},
                      {kNoOutputFolderFormat, {m_dir.File("gone")}},
                      {kNoOutputFolderCaption}},
                     // A profile text that names no profile starts nothing, whatever else is set.
                     {clip,
                      m_dir.File("out.avi"),
                      "MP4 720p",
                      RunPresenter::Refusal::UnknownProfile,
                      {kUnknownProfileFormat, {"MP4 720p"}},
                      {},
                      {}},
                 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.output + " with " + c.profile);
        m_field.SetText(c.output);
        const RunPresenter::StartView view =
            m_presenter.Start(m_catalogue.Get(), c.source, m_field, c.profile);
        EXPECT_EQ(view.refusal, c.refusal);
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(view.message, c.message);
        EXPECT_EQ(view.caption, c.caption);
        EXPECT_EQ(view.offer, RunPresenter::Offer::None);
        EXPECT_FALSE(m_presenter.IsRunning());
        EXPECT_EQ(m_presenter.GetController().GetProgress(), nullptr);
    }
    // A source reached through a linked folder is there.
    EXPECT_EQ(
        RunPresenter::CheckStart(links.File("videos/done.mkv"), m_dir.File("out.avi")).refusal,
        RunPresenter::Refusal::None);
}

TEST_F(RunPresenterTest, ASourceTheProfileCannotServeOffersASearchWithTheReason) {
    // The profile text is matched ignoring blanks and letter case, and the field follows it.
    m_field.SetText(m_dir.File("out.avi"));
    const RunPresenter::StartView view =
        m_presenter.Start(m_catalogue.Get(), Source("silent.mkv"), m_field, " sound ");
    EXPECT_EQ(view.profile, "Sound");
    EXPECT_EQ(m_field.GetText(), m_dir.File("out.wav"));
    EXPECT_EQ(view.refusal, RunPresenter::Refusal::NotStarted);
    EXPECT_EQ(view.code, ToCode(StartResult::NoAudio));
    EXPECT_EQ(view.status, Text{kFailedText});
    EXPECT_EQ(view.offer, RunPresenter::Offer::Search);
    EXPECT_EQ(view.offerMessage, (std::vector<Text>{{kNoSoundText}, {kConversionFailedText}}));
    EXPECT_EQ(view.searchExtension, "mkv");
    EXPECT_FALSE(m_presenter.IsRunning());
}

// A reading that could not read the source refuses the start as a probe's failure does, and a
// kind the input policy refuses is said in its own sentence; a readable one starts the run
// with its facts.
TEST_F(RunPresenterTest, AStartGoesByTheSourcesReading) {
    const std::string source = Source("done.mkv");
    const struct {
        int probeResult;
        int text;
    } refusals[] = {
        {MediaProbe::kRefusedPlaylist, kRefusedPlaylistText},
        {MediaProbe::kRefusedDevice, kRefusedDeviceText},
        {MediaProbe::kRefusedNetwork, kRefusedNetworkText},
        {MediaProbe::kRefusedKind, kRefusedKindText},
        {MediaProbe::kPictureTooLarge, kPictureTooLargeText},
        {MediaProbe::kNoStreamInfo, kUnreadableSourceText},
        {MediaProbe::kTimedOut, kUnreadableSourceText},
    };
    for (const auto& refusal : refusals) {
        EXPECT_EQ(RunPresenter::UnreadableSourceText(refusal.probeResult), Text{refusal.text});
        SourceReading reading;
        reading.path = source;
        reading.probeResult = refusal.probeResult;
        m_field.ChooseSource(source, "avi");
        const RunPresenter::StartView view =
            m_presenter.Start(m_catalogue.Get(), source, m_field, "Video", reading);
        EXPECT_EQ(view.refusal, RunPresenter::Refusal::NotStarted) << refusal.probeResult;
        EXPECT_EQ(view.code, FromProbeResult(refusal.probeResult));
        EXPECT_EQ(view.status, Text{kFailedText});
        EXPECT_EQ(view.offer, RunPresenter::Offer::Search);
        EXPECT_EQ(view.offerMessage, (std::vector<Text>{{refusal.text}, {kConversionFailedText}}));
        EXPECT_EQ(view.searchExtension, "mkv");
        EXPECT_FALSE(m_presenter.IsRunning());
    }

    // A source gone since it was chosen is said to be gone, by its name; one still there was
    // not read for another reason.
    const std::string gone = source + ".gone";
    EXPECT_EQ(RunPresenter::UnreadableSourceText(-ENOENT, gone), (Text{kSourceGoneFormat, {gone}}));
    EXPECT_EQ(RunPresenter::UnreadableSourceText(-ENOENT, source), Text{kUnreadableSourceText});

    // The start checks still come first: no profile, no refusal of the reading.
    SourceReading unreadable;
    unreadable.probeResult = MediaProbe::kRefusedPlaylist;
    EXPECT_EQ(m_presenter.Start(m_catalogue.Get(), source, m_field, "None", unreadable).refusal,
              RunPresenter::Refusal::UnknownProfile);
    // Check alone starts nothing, whatever it allows.
    EXPECT_EQ(m_presenter.Check(m_catalogue.Get(), source, m_field, "Video").refusal,
              RunPresenter::Refusal::None);
    EXPECT_FALSE(m_presenter.IsRunning());

    // Facts that say "sound only" refuse a video profile without the file being probed again.
    SourceReading sound;
    sound.path = source;
    sound.info.AddAudioStream(1, 128000, 44100, 2);
    RunPresenter::StartView view =
        m_presenter.Start(m_catalogue.Get(), source, m_field, "Video", sound);
    EXPECT_EQ(view.code, ToCode(StartResult::NoVideo));
    EXPECT_EQ(view.offerMessage, (std::vector<Text>{{kNoPictureText}, {kConversionFailedText}}));

    // Real facts start the run.
    SourceReading facts;
    facts.path = source;
    ASSERT_EQ(MediaProbe::Probe(source, facts.info), 0);
    view = m_presenter.Start(m_catalogue.Get(), source, m_field, "Video", facts);
    EXPECT_EQ(view.refusal, RunPresenter::Refusal::None);
    EXPECT_TRUE(m_presenter.IsRunning());
    EXPECT_EQ(AwaitEnd().outcome, ConversionOutcome::Succeeded);
}
