#include "engine/PendingStart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/TempDir.h"

namespace fs = std::filesystem;
using Step = PendingStart::Step;

namespace {

// A reading of the file as it stands now, as the reader's thread makes one.
std::shared_ptr<SourceReading> ReadingOf(const std::string& path, std::uint64_t ticket,
                                         int probeResult = 0) {
    auto reading = std::make_shared<SourceReading>();
    reading->ticket = ticket;
    reading->path = path;
    reading->stamp = CFileUtil::GetFileStamp(path);
    reading->probeResult = probeResult;
    return reading;
}

}  // namespace

// At Convert the latest reading stands in for the probe only while it speaks for the very file
// the start is for; anything else reads the source afresh.
TEST(PendingStartTest, TheLatestReadingServesOnlyTheSameFileUnchanged) {
    const TempDir dir;
    const std::string source = dir.Write("clip.mp4", "0123456789");
    const std::string other = dir.Write("other.mp4", "0123456789");

    struct Case {
        const char* what;
        std::function<std::shared_ptr<SourceReading>()> latest;
        Step step;
    };
    const Case cases[] = {
        {"no reading in yet", [] { return nullptr; }, Step::Read},
        {"a reading of this file, unchanged", [&] { return ReadingOf(source, 1); }, Step::Start},
        {"an unreadable reading of it, unchanged", [&] { return ReadingOf(source, 1, -1010); },
         Step::Start},
        {"a reading of another file", [&] { return ReadingOf(other, 1); }, Step::Read},
        {"written since: another modification time",
         [&] {
             auto reading = ReadingOf(source, 1);
             fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(5));
             return reading;
         },
         Step::Read},
        {"grown since, same modification time",
         [&] {
             auto reading = ReadingOf(source, 1);
             const auto time = fs::last_write_time(source);
             dir.Write("clip.mp4", "0123456789abc");
             fs::last_write_time(source, time);
             return reading;
         },
         Step::Read},
        {"replaced by another file of the same size and time",
         [&] {
             auto reading = ReadingOf(source, 1);
             const auto time = fs::last_write_time(source);
             const std::string twin = dir.Write("twin.mp4", "9876543210");
             fs::last_write_time(twin, time);
             fs::rename(twin, source);
             return reading;
         },
         Step::Read},
        {"removed since",
         [&] {
             auto reading = ReadingOf(source, 1);
             fs::remove(source);
             return reading;
         },
         Step::Read},
    };
    for (const Case& c : cases) {
        dir.Write("clip.mp4", "0123456789");
        const std::shared_ptr<SourceReading> latest = c.latest();
        PendingStart start;
        EXPECT_EQ(start.Begin(source, latest), c.step) << c.what;
        EXPECT_EQ(start.IsWaiting(), c.step == Step::Read) << c.what;
        EXPECT_EQ(start.GetReading(), c.step == Step::Start ? latest : nullptr) << c.what;
    }
}

// A waiting start goes by the fresh reading it asked for and nothing else, and is dropped by
// whatever the user does first.
TEST(PendingStartTest, AWaitingStartTakesOnlyItsOwnReadingUnlessCancelled) {
    const TempDir dir;
    const std::string source = dir.Write("clip.mp4", "0123456789");
    const std::string other = dir.Write("other.mp4", "0123456789");

    PendingStart start;
    EXPECT_FALSE(start.Cancel());
    ASSERT_EQ(start.Begin(source, nullptr), Step::Read);
    // Before the reading is asked for, nothing it could be counts.
    EXPECT_EQ(start.Arrive(ReadingOf(source, 7)), Step::None);
    start.WaitFor(7);
    // An older reading of the same file, a reading of another file, or none, start nothing.
    EXPECT_EQ(start.Arrive(ReadingOf(source, 6)), Step::None);
    EXPECT_EQ(start.Arrive(ReadingOf(other, 7)), Step::None);
    EXPECT_EQ(start.Arrive(nullptr), Step::None);
    EXPECT_TRUE(start.IsWaiting());
    // Its own reading starts it, unreadable or not (the start then refuses with its reason),
    // even if the file changed while it was read: it was read after Convert.
    const auto refused = ReadingOf(source, 7, -1010);
    fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(5));
    EXPECT_EQ(start.Arrive(refused), Step::Start);
    EXPECT_EQ(start.GetReading(), refused);
    EXPECT_FALSE(start.IsWaiting());
    // Once started, the same reading coming again starts nothing more.
    EXPECT_EQ(start.Arrive(refused), Step::None);

    // Cancelled (another source, profile or output; Convert, Stop or Escape): its reading,
    // when it comes, starts nothing.
    ASSERT_EQ(start.Begin(source, nullptr), Step::Read);
    start.WaitFor(8);
    EXPECT_TRUE(start.Cancel());
    EXPECT_FALSE(start.IsWaiting());
    EXPECT_EQ(start.Arrive(ReadingOf(source, 8)), Step::None);
    EXPECT_FALSE(start.Cancel());

    // A new Convert replaces a start still waiting: only the new reading counts.
    ASSERT_EQ(start.Begin(source, nullptr), Step::Read);
    start.WaitFor(9);
    ASSERT_EQ(start.Begin(source, nullptr), Step::Read);
    start.WaitFor(10);
    EXPECT_EQ(start.Arrive(ReadingOf(source, 9)), Step::None);
    EXPECT_EQ(start.Arrive(ReadingOf(source, 10)), Step::Start);
}
