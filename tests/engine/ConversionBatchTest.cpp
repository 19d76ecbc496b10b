/*
 * Drives ConversionBatch through Add, Poll, Start, Stop, Skip, Retry, Edit, Move and Remove, with
 * the marked encoder written into a program folder as "convert" and a clock that reads the
 * fixture's m_now. Each source is a copy of one generated clip. Marker files beside it steer that
 * encoder's run: a .hold pipe, a .stop file or a .fail file. Nothing advances unless Poll is
 * called, so the tests loop on Poll until a state is reached. The JobStore tests check that Encode
 * and Decode round-trip unfinished jobs, and that Keep calls from several stores merge rather than
 * overwrite.
 */
#include "engine/ConversionBatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/JobStore.h"
#include "engine/MarkedEncoder.h"
#include "engine/SettingsJobStore.h"
#include "engine/TestCatalogue.h"
#include "lang/TextId.h"
#include "mvutil/CSimpleLogger.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace fs = std::filesystem;
using State = ConversionJob::State;

namespace {

// Every row-based test starts from a fresh program folder and a fresh temporary folder holding
// clip.mkv. The batch runs two jobs at once.
class ConversionBatchTest : public testing::Test {
protected:
    // The encoder is written and its folder made current in the constructor body. Members are
    // built before that body runs, so m_batch already exists at this point.
    ConversionBatchTest() {
        m_program.WriteProgram("convert", kMarkedEncoder);
        m_program.MakeCurrent();
        fixtures::ClipSpec clip;
        clip.width = 64;
        clip.height = 48;
        // Every Source call copies this clip, so a failure here spoils every test that follows.
        EXPECT_TRUE(fixtures::MakeClip(m_dir.File("clip.mkv"), clip));
    }
    ~ConversionBatchTest() override { CSimpleLogger::Release(); }

    // A copy of the clip; a name with "stop" or "fail" in it tells the stand-in to do that,
    // and held ones wait for Release.
    std::string Source(const std::string& name, bool held = false) {
        // fs::copy_file with default options throws if the destination exists. Each name may
        // therefore be used only once per test.
        const std::string path = m_dir.File(name);
        fs::copy_file(m_dir.File("clip.mkv"), path);
        if (held) {
            // Release later opens this file for writing. If it is a FIFO, that open waits for a
            // reader, so tests release a row only after it is Converting.
            m_dir.Fifo(name + ".hold");
        }
        for (const char* marker : {"stop", "fail"}) {
            // For example, "stop.mkv" gets an empty "stop.mkv.stop" and "fail.mkv" gets
            // "fail.mkv.fail". A name containing both words gets both files.
            if (name.find(marker) != std::string::npos) {
                m_dir.Write(name + "." + marker, "");
            }
        }
        return path;
    }
    void Release(const std::string& source) { std::ofstream(source + ".hold") << "go\n"; }

    // The output sits beside the source with its extension swapped: ".avi" for "Video" and ".wav"
    // for every other profile, so /d/a.mkv becomes /d/a.avi. The returned value is the job id.
    std::uint64_t Add(const std::string& source, const std::string& profile = "Video") {
        const std::string extension = profile == "Video" ? ".avi" : ".wav";
        return m_batch.Add(source, fs::path(source).replace_extension(extension).string(), profile);
    }
    // Polls until the condition holds.
    void PollUntil(const std::function<bool()>& done) {
        // The comma operator polls first and then tests the condition, so each check sees the
        // batch as that poll left it. The ASSERT fails if WaitUntil gives up.
        ASSERT_TRUE(WaitUntil([&] { return m_batch.Poll(m_now), done(); }));
    }
    // at() throws on an index past the end rather than reading garbage.
    State StateOf(int index) const { return m_batch.GetJobs().at(index).state; }
    std::vector<State> States() const {
        std::vector<State> states;
        for (const ConversionJob& row : m_batch.GetJobs()) {
            states.push_back(row.state);
        }
        return states;
    }
    // Returns true on an empty list.
    bool AllRead() const {
        for (const ConversionJob& row : m_batch.GetJobs()) {
            if (!row.read) {
                return false;
            }
        }
        return true;
    }

    ProgramFolder m_program;
    TempDir m_dir;
    // Declared before m_batch because members are built in declaration order and the batch is
    // given m_catalogue.Get().
    TestCatalogue m_catalogue{kVideoAndSoundCatalogue};
    double m_now = 100.0;
    // The lambda reads m_now on every call, so a test could move the batch's clock by assigning
    // m_now. The 2 is why two sound rows convert at once below.
    ConversionBatch m_batch{m_catalogue.Get(), 2, [this] { return m_now; }};
};

}  // namespace

TEST(ConversionBatchJobsTest, DefaultJobsSuitTheEncoder) {
    // Sound jobs take the core count given, and 0 (unknown) becomes 1.
    EXPECT_EQ(ConversionBatch::DefaultJobs(PROFILE_ITEM_AUDIO, 2), 2);
    EXPECT_EQ(ConversionBatch::DefaultJobs(PROFILE_ITEM_AUDIO, 8), 8);
    EXPECT_EQ(ConversionBatch::DefaultJobs(PROFILE_ITEM_AUDIO, 0), 1) << "cores unknown";
    for (const ProfileItemType type :
         {PROFILE_ITEM_VIDEO, PROFILE_ITEM_VIDEOONLY, PROFILE_ITEM_PICTURE}) {
        // Any profile with a picture gets one job whatever the core count.
        EXPECT_EQ(ConversionBatch::DefaultJobs(type, 8), 1) << type;
    }
}

// Many jobs are read a few at a time, in their order, each as soon as a reading ends.
TEST(ConversionBatchReadingTest, AFewSourcesAreReadAtOnce) {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> started;
    int released = 0;
    // Each reading records its path, then blocks until `released` reaches its 1-based turn.
    // released = 1 frees only the first reading.
    const auto read = [&](SourceReading& reading, const std::atomic<bool>&) {
        std::unique_lock<std::mutex> guard(lock);
        started.push_back(reading.path);
        changed.notify_all();
        const int turn = static_cast<int>(started.size());
        changed.wait(guard, [&] { return released >= turn; });
        // The loops below count Failed rows to see readings end, so a reading that sets only
        // probeResult = 1 is expected to leave its row Failed.
        reading.probeResult = 1;
    };
    const TestCatalogue catalogue{kVideoAndSoundCatalogue};
    // The fourth argument replaces the real source reader, and the clock is fixed at 0.
    ConversionBatch batch(
        catalogue.Get(), 2, [] { return 0.0; }, read);
    const auto awaitStarted = [&](std::size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return started.size() >= count; });
    };
    for (int i = 0; i < 6; ++i) {
        batch.Add("/videos/" + std::to_string(i) + ".mkv", "", "Video");
    }
    // With six rows added, only kReadsAtOnce readings may start before any ends.
    awaitStarted(ConversionBatch::kReadsAtOnce);
    {
        const std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(started.size(), ConversionBatch::kReadsAtOnce);
        released = 1;
    }
    changed.notify_all();
    // One reading ends: the poll that takes it starts the fifth row's.
    while (batch.Count(State::Failed) == 0) {
        batch.Poll(0.0);
    }
    awaitStarted(ConversionBatch::kReadsAtOnce + 1);
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Index 4 is the fifth row. It starts only because one of the first four readings ended,
        // which also means kReadsAtOnce is 4 here.
        EXPECT_EQ(started.back(), "/videos/4.mkv");
        // 6 is at least every remaining turn, so all blocked and later readings go through.
        released = 6;
    }
    changed.notify_all();
    while (batch.Count(State::Failed) < 6) {
        batch.Poll(0.0);
    }
}

TEST_F(ConversionBatchTest, VideoRowsRunOneAfterAnotherInTheirOrder) {
    const std::string first = Source("first.mkv", true);
    const std::string second = Source("second.mkv", true);
    Add(first);
    Add(second);
    Add(Source("third.mkv"));
    EXPECT_FALSE(m_batch.IsRunning()) << "nothing runs before Start";
    // Readings happen on Poll without Start, so all three rows reach Waiting before anything
    // converts.
    PollUntil([&] { return AllRead(); });
    EXPECT_EQ(States(), (std::vector<State>(3, State::Waiting)));

    m_batch.Start();
    PollUntil([&] { return StateOf(0) == State::Converting; });
    EXPECT_EQ(States(), (std::vector<State>{State::Converting, State::Waiting, State::Waiting}));
    // The second row starts only after the first is Done, which shows one video job at a time.
    Release(first);
    PollUntil([&] { return StateOf(1) == State::Converting; });
    EXPECT_EQ(States(), (std::vector<State>{State::Done, State::Converting, State::Waiting}));
    Release(second);
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>(3, State::Done)));
    for (const ConversionJob& row : m_batch.GetJobs()) {
        EXPECT_EQ(row.percent, 100);
        EXPECT_TRUE(fs::exists(row.output)) << row.output;
    }
    EXPECT_EQ(m_batch.Percent(), 100);
}

TEST_F(ConversionBatchTest, SoundRowsRunOnePerCoreAndAVideoRowWaitsForThemAll) {
    const std::string a = Source("a.mkv", true);
    const std::string b = Source("b.mkv", true);
    const std::string c = Source("c.mkv", true);
    Add(a, "Sound");
    Add(b, "Sound");
    Add(c, "Sound");
    Add(Source("d.mkv"), "Video");
    m_batch.Start();
    // Two sound rows run at once because the batch was built with 2.
    PollUntil([&] { return m_batch.Count(State::Converting) == 2; });
    EXPECT_EQ(States(), (std::vector<State>{State::Converting, State::Converting, State::Waiting,
                                            State::Waiting}))
        << "two cores, two runs";
    // Releasing b rather than a shows that a free slot goes to the next waiting row, c, regardless
    // of which run ended.
    Release(b);
    PollUntil([&] { return StateOf(2) == State::Converting; });
    EXPECT_EQ(StateOf(1), State::Done);
    Release(a);
    PollUntil([&] { return StateOf(0) == State::Done; });
    // One more poll after a is Done, so the video row has had a chance to start and must not.
    m_batch.Poll(m_now);
    EXPECT_EQ(StateOf(3), State::Waiting) << "a video run has the machine to itself";
    Release(c);
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>(4, State::Done)));
}

TEST_F(ConversionBatchTest, StopEndsTheRunningRowAndLeavesTheRestWaiting) {
    Add(Source("stop.mkv"));
    Add(Source("next.mkv"));
    Add(Source("last.mkv"));
    m_batch.Start();
    PollUntil([&] { return StateOf(0) == State::Converting; });
    // Stop returns before the encoder has exited, so IsRunning stays true until a later Poll sees
    // the end.
    m_batch.Stop();
    EXPECT_TRUE(m_batch.IsRunning()) << "until the encoder has ended";
    EXPECT_TRUE(m_batch.IsStopping());
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Stopped, State::Waiting, State::Waiting}));
    const ConversionJob& stopped = m_batch.GetJobs()[0];
    // The stopped row's partial output keeps the output name and stays on disk.
    EXPECT_EQ(stopped.part, m_dir.File("stop.avi"));
    EXPECT_TRUE(fs::exists(stopped.part));

    // A stopped row keeps its state; the next Start runs the waiting ones.
    m_batch.Start();
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Stopped, State::Done, State::Done}));
}

TEST_F(ConversionBatchTest, AnUnreadableSourceFailsAtOnceAndAFailedRunDoesNotHoldTheRest) {
    // A file of 4096 identical bytes, which the reader cannot make out as media, so its row fails
    // during reading.
    const std::string broken = m_dir.Write("broken.mkv", std::string(4096, '\x5a'));
    Add(broken);
    Add(Source("fail.mkv"));
    Add(Source("fine.mkv"));
    PollUntil([&] { return AllRead(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Failed, State::Waiting, State::Waiting}))
        << "before any Start";
    EXPECT_EQ(m_batch.GetJobs()[0].reason, RunPresenter::Text(TextId::kUnreadableSourceText));

    m_batch.Start();
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Failed, State::Failed, State::Done}));
    // The .fail marker makes the run fail, and the encoder's error text lands in the reason's
    // argument.
    EXPECT_EQ(m_batch.GetJobs()[1].reason,
              (RunPresenter::Text{TextId::kFailureReasonFormat, {"No space left on device"}}));

    // A source without a picture fails at once for a video profile, and waits for a sound one.
    fixtures::ClipSpec sound;
    sound.video = false;
    ASSERT_TRUE(fixtures::MakeClip(m_dir.File("song.mka"), sound));
    Add(m_dir.File("song.mka"));
    PollUntil([&] { return AllRead(); });
    EXPECT_EQ(StateOf(3), State::Failed);
    EXPECT_EQ(m_batch.GetJobs()[3].reason, RunPresenter::Text(TextId::kNoPictureText));
    // Editing to a sound profile clears the no-picture failure and puts the row back to Waiting.
    EXPECT_TRUE(m_batch.Edit(3, m_dir.File("song.wav"), "Sound"));
    EXPECT_EQ(StateOf(3), State::Waiting);
    EXPECT_TRUE(m_batch.Edit(0, m_dir.File("broken.wav"), "Sound"));
    EXPECT_EQ(StateOf(0), State::Failed) << "an unreadable source stays failed";
    m_batch.Start();
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(StateOf(3), State::Done);
    // Removing row 3 makes the next added row index 3 again.
    ASSERT_TRUE(m_batch.Remove(3));

    // A row whose source went before its start fails with the start check's words.
    const std::string gone = Source("gone.mkv");
    Add(gone);
    PollUntil([&] { return AllRead(); });
    // The source disappears after its reading succeeded, so only the check made when the job
    // starts can catch it.
    fs::remove(gone);
    m_batch.Start();
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(StateOf(3), State::Failed);
    EXPECT_NE(m_batch.GetJobs()[3].reason.id, 0);
}

TEST_F(ConversionBatchTest, RowsAreRemovedMovedAndEditedButNotWhileTheyConvert) {
    const std::string held = Source("held.mkv", true);
    const std::uint64_t a = Add(held);
    const std::uint64_t b = Add(Source("b.mkv"));
    const std::uint64_t c = Add(Source("c.mkv"));
    const auto ids = [&] {
        std::vector<std::uint64_t> order;
        for (const ConversionJob& row : m_batch.GetJobs()) {
            order.push_back(row.id);
        }
        return order;
    };
    // Move(index, step) returns false when the move would leave the list, or when the index does
    // not exist.
    EXPECT_FALSE(m_batch.Move(0, -1)) << "the first cannot go up";
    EXPECT_FALSE(m_batch.Move(2, +1)) << "the last cannot go down";
    EXPECT_FALSE(m_batch.Move(5, -1));
    EXPECT_TRUE(m_batch.Move(2, -1));
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{a, c, b}));
    // Find turns an id into its current index, or -1 for an unknown id.
    EXPECT_EQ(m_batch.Find(c), 1);
    EXPECT_EQ(m_batch.Find(99), -1);

    m_batch.Start();
    PollUntil([&] { return StateOf(0) == State::Converting; });
    EXPECT_FALSE(m_batch.Remove(0)) << "a converting row stays";
    EXPECT_FALSE(m_batch.Edit(0, m_dir.File("x.avi"), "Video"));
    // Rows around a converting one can still change. Here a,c,b becomes a,b,c, then Remove(2)
    // drops c, leaving a,b.
    EXPECT_TRUE(m_batch.Move(2, -1));
    EXPECT_TRUE(m_batch.Remove(2));
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{a, b}));
    // A waiting row takes a new output and profile, and the run that follows uses them.
    EXPECT_TRUE(m_batch.Edit(1, m_dir.File("mine.wav"), "Sound"));
    Release(held);
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Done, State::Done}));
    EXPECT_EQ(m_batch.GetJobs()[1].output, m_dir.File("mine.wav"));
    EXPECT_TRUE(fs::exists(m_dir.File("mine.wav")));
    EXPECT_FALSE(fs::exists(m_dir.File("c.avi"))) << "a removed row never ran";

    // An edited finished row waits again.
    EXPECT_TRUE(m_batch.Edit(1, m_dir.File("again.avi"), "Video"));
    EXPECT_EQ(StateOf(1), State::Waiting);
}

TEST_F(ConversionBatchTest, UnfinishedRowsAreKeptAndComeBack) {
    // Any path comes back whole, and only the jobs that did not finish are kept.
    const std::string odd = m_dir.File("tab\there\\new\nline.mkv");
    std::vector<ConversionJob> rows(5);
    const State states[] = {State::Waiting, State::Done, State::Stopped, State::Failed,
                            State::Converting};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].source = i == 0 ? odd : m_dir.File(std::to_string(i) + ".mkv");
        rows[i].output = rows[i].source + ".avi";
        rows[i].profile = i == 0 ? "Sound" : "Video";
        rows[i].state = states[i];
    }
    // Only Waiting, Stopped and Converting rows (indices 0, 2 and 4) survive, and each comes back
    // as Waiting.
    const std::vector<ConversionJob> back = JobStore::Decode(JobStore::Encode(rows));
    ASSERT_EQ(back.size(), 3u);
    for (const auto& [kept, from] : {std::pair{0, 0}, {1, 2}, {2, 4}}) {
        EXPECT_EQ(back[kept].source, rows[from].source);
        EXPECT_EQ(back[kept].output, rows[from].output);
        EXPECT_EQ(back[kept].profile, rows[from].profile);
        EXPECT_EQ(back[kept].state, State::Waiting);
    }
    EXPECT_TRUE(JobStore::Decode("no tabs\n\tno source\tVideo\na\tb\tc\td\n").empty())
        << "lines Encode did not write";

    // Through the settings store, written only when the unfinished jobs change.
    const std::string key = "Software\\MorvaneBatchTest";
    // The key is unique to this test, so no other test's kept jobs are read back.
    m_batch.SetStore(std::make_unique<SettingsJobStore>(key));
    Add(Source("kept.mkv"));
    Add(Source("also.mkv"), "Sound");
    // Keep returns true when it wrote, and false when the unfinished jobs match what it last kept.
    EXPECT_TRUE(m_batch.Keep());
    EXPECT_FALSE(m_batch.Keep()) << "nothing changed";
    const std::vector<ConversionJob> loaded = m_batch.LoadKept();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].source, m_dir.File("kept.mkv"));
    EXPECT_EQ(loaded[1].profile, "Sound");
    ASSERT_TRUE(m_batch.Remove(0));
    ASSERT_TRUE(m_batch.Remove(0));
    // Removing both rows is a change, so Keep writes, and what is kept becomes empty.
    EXPECT_TRUE(m_batch.Keep());
    EXPECT_TRUE(m_batch.LoadKept().empty());
}

// However many runs at once the caller asks for, that many go and no more, in the jobs' order.
TEST_F(ConversionBatchTest, AsManyJobsRunAtOnceAsAsked) {
    for (const int atOnce : {1, 2, 4}) {
        SCOPED_TRACE(atOnce);
        // Clear empties the list between rounds. The names carry atOnce so no copy collides with
        // an earlier round's file.
        m_batch.Clear();
        m_batch.SetJobsAtOnce(atOnce);
        std::vector<std::string> sources;
        for (int i = 0; i < 5; ++i) {
            sources.push_back(
                Source(std::to_string(atOnce) + "-" + std::to_string(i) + ".mkv", true));
            Add(sources.back());
        }
        PollUntil([&] { return AllRead(); });
        m_batch.Start();
        // One poll after Start is expected to start atOnce rows at once.
        m_batch.Poll(m_now);
        EXPECT_EQ(m_batch.Count(State::Converting), atOnce);
        EXPECT_EQ(m_batch.Count(State::Waiting), 5 - atOnce);
        // Each held job is let go once it runs; the next takes its place.
        for (int i = 0; i < 5; ++i) {
            // Rows are released in list order, each only once it converts, since a later row
            // starts only when an earlier one frees a slot.
            PollUntil([&] { return StateOf(i) == State::Converting; });
            Release(sources[i]);
        }
        PollUntil([&] { return !m_batch.IsRunning(); });
        EXPECT_EQ(States(), (std::vector<State>(5, State::Done)));
    }
}

// Skip ends the converting job as a stop does, its part kept, and the batch goes on; Retry puts
// a stopped or failed job back under a free name, the part left where it was.
TEST_F(ConversionBatchTest, SkipGoesOnWithTheRestAndRetryRunsAJobAgain) {
    const std::string skipped = Source("stop.mkv");
    Add(skipped);
    Add(Source("fail.mkv"));
    Add(Source("next.mkv"));
    m_batch.Start();
    PollUntil([&] { return StateOf(0) == State::Converting; });
    // Skip accepts only the converting row.
    EXPECT_FALSE(m_batch.Skip(1)) << "a waiting job is not skipped";
    EXPECT_TRUE(m_batch.Skip(0));
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Stopped, State::Failed, State::Done}));
    const std::string part = m_batch.GetJobs()[0].part;
    EXPECT_EQ(part, m_dir.File("stop.avi"));
    // Percent reaches 100 once every job has ended, whether it ended Done, Stopped or Failed.
    EXPECT_EQ(m_batch.Percent(), 100) << "every job has ended";

    EXPECT_FALSE(m_batch.Retry(2)) << "a done job is not tried again";
    // Markers are removed so the retried runs succeed.
    fs::remove(skipped + ".stop");
    fs::remove(m_dir.File("fail.mkv.fail"));
    EXPECT_TRUE(m_batch.Retry(0));
    EXPECT_TRUE(m_batch.Retry(1));
    EXPECT_EQ(States(), (std::vector<State>{State::Waiting, State::Waiting, State::Done}));
    // The part still occupies stop.avi, so the retry is given stop_new.avi. The failed row left
    // nothing at fail.avi and keeps that name.
    EXPECT_EQ(m_batch.GetJobs()[0].output, m_dir.File("stop_new.avi"))
        << "the part's name is taken";
    EXPECT_EQ(m_batch.GetJobs()[1].output, m_dir.File("fail.avi"));
    m_batch.Start();
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>(3, State::Done)));
    // The part's content is what the encoder wrote before it was skipped, and Retry leaves that
    // file alone.
    EXPECT_EQ(ReadFile(part), "part\n") << "the part stays until the user deletes it";
}

// Jobs added while the batch runs join it; the same work added again is the job already there.
TEST_F(ConversionBatchTest, JobsAddedWhileRunningJoinAndTheSameWorkIsOneJob) {
    const std::string held = Source("held.mkv", true);
    const std::uint64_t first = Add(held);
    m_batch.Start();
    PollUntil([&] { return StateOf(0) == State::Converting; });
    const std::string late = Source("late.mkv");
    const std::uint64_t added = Add(late);
    // The same source and output return the existing id, whether that job is converting or
    // waiting.
    EXPECT_EQ(Add(late), added);
    EXPECT_EQ(Add(held), first);
    // The same source with a different output is a separate job, so the list holds three.
    EXPECT_NE(m_batch.Add(late, m_dir.File("elsewhere.avi"), "Video"), added)
        << "another output is other work";
    ASSERT_EQ(m_batch.GetJobs().size(), 3u);
    Release(held);
    PollUntil([&] { return !m_batch.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>(3, State::Done)));
    EXPECT_TRUE(fs::exists(m_dir.File("late.avi")));
}

namespace {

// A store kept in a string, changed under a lock as the settings store changes its value.
class MemoryStore : public JobStore {
public:
    // Both stores in a test hold references to one string and one mutex, which the caller owns and
    // which must outlive them.
    explicit MemoryStore(std::string& text, std::mutex& lock) : m_text(text), m_lock(lock) {}

protected:
    std::string Read() const override {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }
    // The change is applied to the current text under the lock, so another store's update can
    // never fall between the read and the write.
    void Update(const std::function<std::string(const std::string&)>& change) override {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_text = change(m_text);
    }

private:
    std::string& m_text;
    std::mutex& m_lock;
};

// Builds the encoded lines for Video jobs whose output is the source plus ".avi", with every other
// field left at its default.
std::string Lines(const std::vector<std::string>& sources) {
    std::vector<ConversionJob> jobs;
    for (const std::string& source : sources) {
        jobs.push_back({});
        jobs.back().source = source;
        jobs.back().output = source + ".avi";
        jobs.back().profile = "Video";
    }
    return JobStore::Encode(jobs);
}

}  // namespace

// Each batch replaces only its own lines: one batch's jobs never replace another's, and a job
// both keep stays while either does.
TEST(JobStoreTest, EachBatchReplacesOnlyItsOwnLines) {
    std::string text;
    std::mutex lock;
    MemoryStore first(text, lock);
    MemoryStore second(text, lock);
    // Keep(before, after) swaps this store's before-lines for its after-lines. After these two
    // calls the text holds a, shared and b.
    first.Keep("", Lines({"a", "shared"}));
    second.Keep("", Lines({"shared", "b"}));
    // first drops "shared", but second still keeps it, so only a's line is re-added, at the end:
    // shared, b, a.
    first.Keep(Lines({"a", "shared"}), Lines({"a"}));
    EXPECT_EQ(text, Lines({"shared", "b", "a"}));
    // When second drops its lines, "shared" goes too, because neither store keeps it any longer.
    second.Keep(Lines({"shared", "b"}), "");
    EXPECT_EQ(text, Lines({"a"}));
}

// Two windows keeping their lists in the settings store at the same moment lose no line.
TEST(JobStoreTest, TwoStoresWrittenAtOnceLoseNoLine) {
    const std::string key = "Software\\MorvaneKeepTest";
    constexpr int kLines = 40;
    std::atomic<int> ready{0};
    // Each thread opens its own store on the same key, and each Keep passes the lines it wrote
    // last as `before`.
    const auto keep = [&](const std::string& name) {
        SettingsJobStore store(key);
        std::vector<std::string> sources;
        ++ready;
        // Spins until both threads are ready, so their writes overlap.
        while (ready.load() < 2) {
        }
        for (int i = 0; i < kLines; ++i) {
            const std::string before = Lines(sources);
            sources.push_back(name + std::to_string(i));
            store.Keep(before, Lines(sources));
        }
    };
    std::thread a(keep, "a");
    std::thread b(keep, "b");
    a.join();
    b.join();
    const std::vector<ConversionJob> kept = SettingsJobStore(key).Load();
    // 40 lines from each thread must all be there. Any lost update would leave fewer than 80.
    EXPECT_EQ(kept.size(), 2u * kLines);
}
