#include "engine/ConversionQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/TestCatalogue.h"
#include "lang/TextId.h"
#include "mvutil/CSimpleLogger.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using State = ConversionQueue::State;

namespace {

// The encoder as the tests need it: a source with a "<source>.hold" FIFO beside it waits until
// the test writes to it; "stop" then reports progress and keeps a part when asked to stop;
// "fail" fails with a reason; any other completes.
constexpr const char* kStandIn = R"(#!/bin/sh
for output; do :; done
[ -p "$2.hold" ] && read go < "$2.hold"
case "$2" in
*stop*) printf 'frame=1 size=1kB time=0.50 bitrate=1.0kbits/s\r'
        read line; [ "$line" = q ] && echo part > "$output" && exit 4; exit 1 ;;
*fail*) printf 'convert: failed: No space left on device\r\n'; exit 1 ;;
*) printf 'frame=9 size=1kB time=1.00 bitrate=1.0kbits/s\r'; echo data > "$output"; exit 0 ;;
esac
)";

// Each test gets its own program folder, temporary directory and queue, so scripts, clips and rows
// never carry over between tests.
class ConversionQueueTest : public testing::Test {
protected:
    ConversionQueueTest() {
        // The script is installed and made current before any row is added, so every run in the
        // test uses it.
        m_program.WriteProgram("convert", kStandIn);
        m_program.MakeCurrent();
        fixtures::ClipSpec clip;
        clip.width = 64;
        clip.height = 48;
        EXPECT_TRUE(fixtures::MakeClip(m_dir.File("clip.mkv"), clip));
    }
    // Calls CSimpleLogger::Release after each test.
    ~ConversionQueueTest() override { CSimpleLogger::Release(); }

    // A copy of the clip under a name that tells the stand-in what to do; held ones wait for
    // Release.
    std::string Source(const std::string& name, bool held = false) {
        const std::string path = m_dir.File(name);
        fs::copy_file(m_dir.File("clip.mkv"), path);
        if (held) {
            // The FIFO is named after the source path, matching the "$2.hold" test in the script,
            // which then blocks on its first read.
            m_dir.Fifo(name + ".hold");
        }
        return path;
    }
    // Opening a FIFO for writing blocks until a reader opens it, so this waits for the held script
    // to start if it has not yet, and the write then lets it go on.
    void Release(const std::string& source) { std::ofstream(source + ".hold") << "go\n"; }

    std::uint64_t Add(const std::string& source, const std::string& profile = "Video") {
        const std::string extension = profile == "Video" ? ".avi" : ".wav";
        // The output is the source with its extension swapped, for example first.mkv becomes
        // first.avi for Video and first.wav for any other profile; the row's id is returned.
        return m_queue.Add(source, fs::path(source).replace_extension(extension).string(), profile);
    }
    // Polls until the condition holds; a hang is caught by the suite's own timeout.
    void PollUntil(const std::function<bool()>& done) {
        // The comma operator polls first and then tests the condition, so each check sees the
        // state after a Poll.
        while (!(m_queue.Poll(m_now), done())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // at() throws on an index past the end instead of reading out of range.
    State StateOf(int index) const { return m_queue.GetRows().at(index).state; }
    std::vector<State> States() const {
        std::vector<State> states;
        for (const ConversionQueue::Row& row : m_queue.GetRows()) {
            states.push_back(row.state);
        }
        return states;
    }
    // True when every row's reading has finished, and also for an empty queue.
    bool AllRead() const {
        for (const ConversionQueue::Row& row : m_queue.GetRows()) {
            if (!row.read) {
                return false;
            }
        }
        return true;
    }

    ProgramFolder m_program;
    TempDir m_dir;
    TestCatalogue m_catalogue{kVideoAndSoundCatalogue};
    // The queue's clock returns this value, so only the test moves time forward.
    double m_now = 100.0;
    // Declared after the catalogue, so the catalogue already exists when the queue is built from
    // it; 2 is the core count that caps parallel sound runs.
    ConversionQueue m_queue{m_catalogue.Get(), 2, [this] { return m_now; }};
};

}  // namespace

TEST(ConversionQueueJobsTest, DefaultJobsSuitTheEncoder) {
    // Sound profiles get one job per core, with 1 when the core count is given as 0; every
    // picture-making type gets 1 however many cores there are.
    EXPECT_EQ(ConversionQueue::DefaultJobs(PROFILE_ITEM_AUDIO, 2), 2);
    EXPECT_EQ(ConversionQueue::DefaultJobs(PROFILE_ITEM_AUDIO, 8), 8);
    EXPECT_EQ(ConversionQueue::DefaultJobs(PROFILE_ITEM_AUDIO, 0), 1) << "cores unknown";
    for (const ProfileItemType type :
         {PROFILE_ITEM_VIDEO, PROFILE_ITEM_VIDEOONLY, PROFILE_ITEM_PICTURE}) {
        EXPECT_EQ(ConversionQueue::DefaultJobs(type, 8), 1) << type;
    }
}

// Many rows are read a few at a time, in their order, each as soon as a reading ends.
TEST(ConversionQueueReadingTest, AFewSourcesAreReadAtOnce) {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> started;
    int released = 0;
    // Each reading records its path, then blocks until released reaches its 1-based start turn. It
    // sets a nonzero probe result, which the queue turns into a Failed row, so Count(Failed)
    // counts the finished readings.
    const auto read = [&](SourceReading& reading, const std::atomic<bool>&) {
        std::unique_lock<std::mutex> guard(lock);
        started.push_back(reading.path);
        changed.notify_all();
        const int turn = static_cast<int>(started.size());
        changed.wait(guard, [&] { return released >= turn; });
        reading.probeResult = 1;
    };
    const TestCatalogue catalogue{kVideoAndSoundCatalogue};
    // The fourth argument replaces the queue's reading step with the blocking one above; the clock
    // is fixed at zero.
    ConversionQueue queue(
        catalogue.Get(), 2, [] { return 0.0; }, read);
    const auto awaitStarted = [&](std::size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return started.size() >= count; });
    };
    for (int i = 0; i < 6; ++i) {
        // Six rows with no output path, more than can be read at once.
        queue.Add("/videos/" + std::to_string(i) + ".mkv", "", "Video");
    }
    // Only kReadsAtOnce readings may start while none has finished.
    awaitStarted(ConversionQueue::kReadsAtOnce);
    {
        const std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(started.size(), ConversionQueue::kReadsAtOnce);
        // Releasing turn 1 lets only the first reading end.
        released = 1;
    }
    changed.notify_all();
    // One reading ends: the poll that takes it starts the fifth row's.
    while (queue.Count(State::Failed) == 0) {
        queue.Poll(0.0);
    }
    awaitStarted(ConversionQueue::kReadsAtOnce + 1);
    {
        const std::lock_guard<std::mutex> guard(lock);
        // The next reading to start belongs to the row after the first batch, showing that rows
        // are taken in their order.
        EXPECT_EQ(started.back(), "/videos/4.mkv");
        // A value of 6 covers every turn, so all remaining readings end.
        released = 6;
    }
    changed.notify_all();
    while (queue.Count(State::Failed) < 6) {
        queue.Poll(0.0);
    }
}

TEST_F(ConversionQueueTest, VideoRowsRunOneAfterAnotherInTheirOrder) {
    const std::string first = Source("first.mkv", true);
    const std::string second = Source("second.mkv", true);
    Add(first);
    Add(second);
    Add(Source("third.mkv"));
    // Adding rows only reads them; no encoder runs before Start.
    EXPECT_FALSE(m_queue.IsRunning()) << "nothing runs before Start";
    PollUntil([&] { return AllRead(); });
    EXPECT_EQ(States(), (std::vector<State>(3, State::Waiting)));

    m_queue.Start();
    // The third source is not held, yet it waits while the first converts, because video rows run
    // one at a time.
    PollUntil([&] { return StateOf(0) == State::Converting; });
    EXPECT_EQ(States(), (std::vector<State>{State::Converting, State::Waiting, State::Waiting}));
    Release(first);
    PollUntil([&] { return StateOf(1) == State::Converting; });
    EXPECT_EQ(States(), (std::vector<State>{State::Done, State::Converting, State::Waiting}));
    Release(second);
    PollUntil([&] { return !m_queue.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>(3, State::Done)));
    // Each finished row reports 100 and has its output on disk, and the whole queue reports 100
    // once all rows are done.
    for (const ConversionQueue::Row& row : m_queue.GetRows()) {
        EXPECT_EQ(row.percent, 100);
        EXPECT_TRUE(fs::exists(row.output)) << row.output;
    }
    EXPECT_EQ(m_queue.Percent(), 100);
}

TEST_F(ConversionQueueTest, SoundRowsRunOnePerCoreAndAVideoRowWaitsForThemAll) {
    const std::string a = Source("a.mkv", true);
    const std::string b = Source("b.mkv", true);
    const std::string c = Source("c.mkv", true);
    Add(a, "Sound");
    Add(b, "Sound");
    Add(c, "Sound");
    Add(Source("d.mkv"), "Video");
    m_queue.Start();
    // Three held sound rows and two cores give exactly two Converting rows, and the third waits
    // for a free slot.
    PollUntil([&] { return m_queue.Count(State::Converting) == 2; });
    EXPECT_EQ(States(), (std::vector<State>{State::Converting, State::Converting, State::Waiting,
                                            State::Waiting}))
        << "two cores, two runs";
    // Finishing the second row frees its slot, and the third starts there.
    Release(b);
    PollUntil([&] { return StateOf(2) == State::Converting; });
    EXPECT_EQ(StateOf(1), State::Done);
    Release(a);
    PollUntil([&] { return StateOf(0) == State::Done; });
    // One more Poll gives the queue a chance to start the video row; it still waits because a
    // sound run is going.
    m_queue.Poll(m_now);
    EXPECT_EQ(StateOf(3), State::Waiting) << "a video run has the machine to itself";
    Release(c);
    PollUntil([&] { return !m_queue.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>(4, State::Done)));
}

TEST_F(ConversionQueueTest, StopEndsTheRunningRowAndLeavesTheRestWaiting) {
    Add(Source("stop.mkv"));
    Add(Source("next.mkv"));
    Add(Source("last.mkv"));
    m_queue.Start();
    PollUntil([&] { return StateOf(0) == State::Converting; });
    m_queue.Stop();
    // Stop only asks; the row counts as running until the encoder process ends.
    EXPECT_TRUE(m_queue.IsRunning()) << "until the encoder has ended";
    EXPECT_TRUE(m_queue.IsStopping());
    PollUntil([&] { return !m_queue.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Stopped, State::Waiting, State::Waiting}));
    const ConversionQueue::Row& stopped = m_queue.GetRows()[0];
    EXPECT_EQ(stopped.part, m_dir.File("stop.avi"));
    EXPECT_TRUE(fs::exists(stopped.part));

    // A stopped row keeps its state; the next Start runs the waiting ones.
    m_queue.Start();
    PollUntil([&] { return !m_queue.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Stopped, State::Done, State::Done}));
}

TEST_F(ConversionQueueTest, AnUnreadableSourceFailsAtOnceAndAFailedRunDoesNotHoldTheRest) {
    // A file of 4096 repeated bytes; the test expects its reading to fail, so the row becomes
    // Failed before any Start, with the unreadable-source text.
    const std::string broken = m_dir.Write("broken.mkv", std::string(4096, '\x5a'));
    Add(broken);
    Add(Source("fail.mkv"));
    Add(Source("fine.mkv"));
    PollUntil([&] { return AllRead(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Failed, State::Waiting, State::Waiting}))
        << "before any Start";
    EXPECT_EQ(m_queue.GetRows()[0].reason, RunPresenter::Text(TextId::kUnreadableSourceText));

    m_queue.Start();
    PollUntil([&] { return !m_queue.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Failed, State::Failed, State::Done}));
    EXPECT_EQ(m_queue.GetRows()[1].reason,
              (RunPresenter::Text{TextId::kFailureReasonFormat, {"No space left on device"}}));

    // A source without a picture fails at once for a video profile, and waits for a sound one.
    fixtures::ClipSpec sound;
    sound.video = false;
    ASSERT_TRUE(fixtures::MakeClip(m_dir.File("song.mka"), sound));
    // Added with the default Video profile, a sound-only file fails at reading with the no-picture
    // text.
    Add(m_dir.File("song.mka"));
    PollUntil([&] { return AllRead(); });
    EXPECT_EQ(StateOf(3), State::Failed);
    EXPECT_EQ(m_queue.GetRows()[3].reason, RunPresenter::Text(TextId::kNoPictureText));
    // Editing it to a sound profile makes it Waiting again, but the same edit on the unreadable
    // row leaves it Failed.
    EXPECT_TRUE(m_queue.Edit(3, m_dir.File("song.wav"), "Sound"));
    EXPECT_EQ(StateOf(3), State::Waiting);
    EXPECT_TRUE(m_queue.Edit(0, m_dir.File("broken.wav"), "Sound"));
    EXPECT_EQ(StateOf(0), State::Failed) << "an unreadable source stays failed";
    m_queue.Start();
    PollUntil([&] { return !m_queue.IsRunning(); });
    EXPECT_EQ(StateOf(3), State::Done);
    // A finished row can be removed, so the row added next takes index 3 again.
    ASSERT_TRUE(m_queue.Remove(3));

    // A row whose source went before its start fails with the start check's words.
    const std::string gone = Source("gone.mkv");
    Add(gone);
    PollUntil([&] { return AllRead(); });
    // The file is deleted after its reading succeeded, so only the start's own check can fail it,
    // with some nonzero text id.
    fs::remove(gone);
    m_queue.Start();
    PollUntil([&] { return !m_queue.IsRunning(); });
    EXPECT_EQ(StateOf(3), State::Failed);
    EXPECT_NE(m_queue.GetRows()[3].reason.id, 0);
}

TEST_F(ConversionQueueTest, RowsAreRemovedMovedAndEditedButNotWhileTheyConvert) {
    const std::string held = Source("held.mkv", true);
    const std::uint64_t a = Add(held);
    const std::uint64_t b = Add(Source("b.mkv"));
    const std::uint64_t c = Add(Source("c.mkv"));
    const auto ids = [&] {
        std::vector<std::uint64_t> order;
        for (const ConversionQueue::Row& row : m_queue.GetRows()) {
            order.push_back(row.id);
        }
        return order;
    };
    // Move fails for a move past either end and for an index out of range, and changes nothing.
    EXPECT_FALSE(m_queue.Move(0, -1)) << "the first cannot go up";
    EXPECT_FALSE(m_queue.Move(2, +1)) << "the last cannot go down";
    EXPECT_FALSE(m_queue.Move(5, -1));
    // Moving the last row up swaps it with its neighbour, giving the order a, c, b.
    EXPECT_TRUE(m_queue.Move(2, -1));
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{a, c, b}));
    // Find maps an id to its current index, or -1 when no row has it.
    EXPECT_EQ(m_queue.Find(c), 1);
    EXPECT_EQ(m_queue.Find(99), -1);

    m_queue.Start();
    PollUntil([&] { return StateOf(0) == State::Converting; });
    // While it converts, a row can be neither removed nor edited, though rows around it can still
    // be moved and removed.
    EXPECT_FALSE(m_queue.Remove(0)) << "a converting row stays";
    EXPECT_FALSE(m_queue.Edit(0, m_dir.File("x.avi"), "Video"));
    // Moving b up again restores a, b, c, and removing index 2 drops c before it ever runs.
    EXPECT_TRUE(m_queue.Move(2, -1));
    EXPECT_TRUE(m_queue.Remove(2));
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{a, b}));
    // A waiting row can be edited while another converts; the edit to a sound profile decides the
    // output it later writes.
    EXPECT_TRUE(m_queue.Edit(1, m_dir.File("mine.wav"), "Sound"));
    Release(held);
    PollUntil([&] { return !m_queue.IsRunning(); });
    EXPECT_EQ(States(), (std::vector<State>{State::Done, State::Done}));
    EXPECT_EQ(m_queue.GetRows()[1].output, m_dir.File("mine.wav"));
    EXPECT_TRUE(fs::exists(m_dir.File("mine.wav")));
    EXPECT_FALSE(fs::exists(m_dir.File("c.avi"))) << "a removed row never ran";

    // An edited finished row waits again.
    EXPECT_TRUE(m_queue.Edit(1, m_dir.File("again.avi"), "Video"));
    EXPECT_EQ(StateOf(1), State::Waiting);
}

TEST_F(ConversionQueueTest, UnfinishedRowsAreKeptAndComeBack) {
    // Any path comes back whole, and only the rows that did not finish are kept.
    const std::string odd = m_dir.File("tab\there\\new\nline.mkv");
    std::vector<ConversionQueue::Row> rows(5);
    const State states[] = {State::Waiting, State::Done, State::Stopped, State::Failed,
                            State::Converting};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].source = i == 0 ? odd : m_dir.File(std::to_string(i) + ".mkv");
        rows[i].output = rows[i].source + ".avi";
        rows[i].profile = i == 0 ? "Sound" : "Video";
        rows[i].state = states[i];
    }
    const std::vector<ConversionQueue::Row> back =
        ConversionQueue::Decode(ConversionQueue::Encode(rows));
    // Only the Waiting, Stopped and Converting rows at indices 0, 2 and 4 are kept. Done and
    // Failed rows are dropped, and every kept row comes back Waiting.
    ASSERT_EQ(back.size(), 3u);
    for (const auto& [kept, from] : {std::pair{0, 0}, {1, 2}, {2, 4}}) {
        EXPECT_EQ(back[kept].source, rows[from].source);
        EXPECT_EQ(back[kept].output, rows[from].output);
        EXPECT_EQ(back[kept].profile, rows[from].profile);
        EXPECT_EQ(back[kept].state, State::Waiting);
    }
    // Lines without the expected tab-separated fields, or with an empty source or too many fields,
    // yield no rows.
    EXPECT_TRUE(ConversionQueue::Decode("no tabs\n\tno source\tVideo\na\tb\tc\td\n").empty())
        << "lines Encode did not write";

    // Through the settings store.
    const std::string key = "Software\\MorvaneQueueTest";
    Add(Source("kept.mkv"));
    Add(Source("also.mkv"), "Sound");
    // Save writes the queue under the key and Load reads back the same rows in order; after
    // Forget, Load finds none.
    m_queue.Save(key);
    const std::vector<ConversionQueue::Row> loaded = ConversionQueue::Load(key);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].source, m_dir.File("kept.mkv"));
    EXPECT_EQ(loaded[1].profile, "Sound");
    ConversionQueue::Forget(key);
    EXPECT_TRUE(ConversionQueue::Load(key).empty());
}
