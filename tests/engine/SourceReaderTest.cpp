/*
 * Tests how SourceReader reads media sources on its own thread and hands each result to a
 * callback, and how SourceFit matches a profile type against a source's streams. Deliveries
 * gathers the results that the callback pushes from the reader's thread, under a lock, so the test
 * thread can block until a given count arrives. Some tests give the reader a custom read function
 * that blocks on a FIFO. They use it to check ticket order, which results get delivered, and what
 * happens when a reader is destroyed while its thread is still blocked.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/SourceFit.h"
#include "engine/SourceReader.h"
#include "media/MediaInfo.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace {

// The readings a reader delivered, in the order they came.
class Deliveries {
public:
    // Null entries are allowed; a custom read function pushes nullptr only to signal that it has
    // finished. notify_all wakes any WaitFor that is blocked.
    void Take(std::shared_ptr<const SourceReading> reading) {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_readings.push_back(std::move(reading));
        m_changed.notify_all();
    }
    // Waits until count readings have come; only a hang meets the limit.
    std::vector<std::shared_ptr<const SourceReading>> WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> guard(m_lock);
        // The predicate guards against spurious wakeups. On a timeout only the EXPECT fails, and
        // whatever has arrived so far is still returned. The returned copy may hold more than
        // count readings.
        EXPECT_TRUE(m_changed.wait_for(guard, kHungTestLimit,
                                       [&] { return m_readings.size() >= count; }));
        return m_readings;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<const SourceReading>> m_readings;
};

// The reader's callback captures deliveries by reference and runs on the reader's thread. Once the
// single reading has arrived, the reader is expected to be idle.
std::shared_ptr<const SourceReading> ReadOnce(const std::string& path) {
    SourceReader reader;
    Deliveries deliveries;
    reader.SetReadCallback([&](auto reading) { deliveries.Take(std::move(reading)); });
    reader.Read(path);
    auto reading = deliveries.WaitFor(1).front();
    EXPECT_FALSE(reader.IsReading());
    return reading;
}

}  // namespace

TEST(SourceReaderTest, ReadsFactsAndAPictureOfAVideoAndOnlyFactsOfSound) {
    const TempDir dir;
    fixtures::ClipSpec video;
    video.seconds = 2.0;
    const std::string clip = dir.File("clip.mp4");
    ASSERT_TRUE(fixtures::MakeClip(clip, video));
    fixtures::ClipSpec sound;
    sound.video = false;
    const std::string wav = dir.File("tone.wav");
    ASSERT_TRUE(fixtures::MakeClip(wav, sound));

    // The source is 320 wide, but the test expects the picture to come out at 240 by 180.
    const auto seen = ReadOnce(clip);
    EXPECT_EQ(seen->path, clip);
    ASSERT_TRUE(seen->IsReadable());
    EXPECT_NEAR(seen->info.GetDuration(), 2.0, 0.1);
    EXPECT_EQ(seen->info.GetWidth(), 320);
    ASSERT_EQ(seen->pictureResult, FrameGrabber::Result::Ok);
    EXPECT_EQ(seen->picture.width, 240);
    EXPECT_EQ(seen->picture.height, 180);

    const auto heard = ReadOnce(wav);
    ASSERT_TRUE(heard->IsReadable());
    EXPECT_EQ(heard->info.GetVideoStreamCount(), 0);
    EXPECT_EQ(heard->pictureResult, FrameGrabber::Result::NoPicture);
    EXPECT_TRUE(heard->picture.rgb.empty());

    // 32 KiB of noise saved with a .mp4 name checks that the extension alone does not make a file
    // readable.
    const std::string noise = fixtures::Noise(32 * 1024, 7);
    const auto broken = ReadOnce(dir.Write("broken.mp4", noise));
    EXPECT_FALSE(broken->IsReadable());
    EXPECT_TRUE(broken->picture.rgb.empty());
}

TEST(SourceReaderTest, ALaterChoiceReplacesAReadingHeldByAFile) {
    const TempDir dir;
    const std::string held = dir.Fifo("held.mp4");
    fixtures::ClipSpec sound;
    sound.video = false;
    const std::string wav = dir.File("tone.wav");
    ASSERT_TRUE(fixtures::MakeClip(wav, sound));

    // The held reading waits for a writer on the pipe, as a probe of such a source would.
    auto heldDone = std::make_shared<Deliveries>();
    // Opening the FIFO for reading blocks until a writer opens it. After that, the held reading
    // sets a failure code and signals heldDone, and it is never handed to the read callback. Every
    // other path gets the normal media read.
    SourceReader reader([heldDone](SourceReading& reading, const std::atomic<bool>& cancelled) {
        if (reading.path.find("held") != std::string::npos) {
            std::ifstream pipe(reading.path);
            reading.probeResult = -5;
            heldDone->Take(nullptr);
            return;
        }
        SourceReader::ReadWithMedia(reading, cancelled);
    });
    Deliveries deliveries;
    reader.SetReadCallback([&](auto reading) { deliveries.Take(std::move(reading)); });

    // Read returns while its thread is still held.
    const auto first = reader.Read(held);
    EXPECT_TRUE(reader.IsReading());
    EXPECT_TRUE(reader.IsCurrent(first));
    const auto second = reader.Read(wav);
    EXPECT_FALSE(reader.IsCurrent(first));
    // Tickets rise with each Read, so a later choice is always greater.
    EXPECT_GT(second, first);
    auto got = deliveries.WaitFor(1);
    // Only the second reading is delivered, because the first is no longer current.
    EXPECT_EQ(got.front()->ticket, second);
    EXPECT_TRUE(got.front()->IsReadable());

    // The held reading ends once a writer comes, and tells nobody; a further reading, delivered
    // after it, closes the check.
    { std::ofstream writer(held); }
    heldDone->WaitFor(1);
    const auto third = reader.Read(wav);
    got = deliveries.WaitFor(2);
    // Exactly two deliveries shows that the held reading, which has finished by now, was dropped.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got.back()->ticket, third);

    reader.Cancel();
    // Cancel drops the current ticket, so even the last reading stops being current.
    EXPECT_FALSE(reader.IsCurrent(third));
    EXPECT_FALSE(reader.IsReading());
}

TEST(SourceReaderTest, AReaderGoesWithoutWaitingForItsReadings) {
    const TempDir dir;
    const std::string held = dir.Fifo("held.mp4");
    // heldDone is shared by value because the blocked thread outlives the reader's scope below.
    auto heldDone = std::make_shared<Deliveries>();
    {
        SourceReader reader([heldDone](SourceReading& reading, const std::atomic<bool>&) {
            std::ifstream pipe(reading.path);
            heldDone->Take(nullptr);
        });
        reader.SetReadCallback(
            [](auto) { ADD_FAILURE() << "a reader that went told of a reading"; });
        reader.Read(held);
    }
    { std::ofstream writer(held); }
    // Waiting here shows the orphaned thread finished after its reader went.
    heldDone->WaitFor(1);
}

TEST(SourceFitTest, AProfileFitsASourceWithWhatItMakes) {
    MediaInfo video;
    video.Reset("v.mp4");
    video.AddVideoStream(1, 0, 25, 1, "h264");
    video.AddAudioStream(1, 128000, 44100, 2, "eng", 1, "aac");
    MediaInfo sound;
    sound.Reset("s.wav");
    sound.AddAudioStream(1, 0, 44100, 2);
    MediaInfo silentFilm;
    silentFilm.Reset("m.mkv");
    silentFilm.AddVideoStream(1, 0, 25, 1, "h264");
    MediaInfo undecodable;
    undecodable.Reset("u.mkv");
    // Although this source has a video stream and an audio stream, the table expects it to fit
    // neither kind of profile.
    undecodable.AddVideoStream(0, 0, 25, 1, "unknown");
    undecodable.AddAudioStream(0, 0, 44100, 2);

    using R = SourceFit::Result;
    const struct {
        ProfileItemType type;
        const MediaInfo& info;
        R fit;
    } cases[] = {
        {PROFILE_ITEM_VIDEO, video, R::Fits},
        {PROFILE_ITEM_AUDIO, video, R::Fits},
        {PROFILE_ITEM_PICTURE, video, R::Fits},
        {PROFILE_ITEM_VIDEOONLY, video, R::Fits},
        {PROFILE_ITEM_VIDEO, sound, R::NoPicture},
        {PROFILE_ITEM_PICTURE, sound, R::NoPicture},
        {PROFILE_ITEM_VIDEOONLY, sound, R::NoPicture},
        {PROFILE_ITEM_AUDIO, sound, R::Fits},
        {PROFILE_ITEM_AUDIO, silentFilm, R::NoSound},
        {PROFILE_ITEM_VIDEO, silentFilm, R::Fits},
        {PROFILE_ITEM_VIDEO, undecodable, R::NoPicture},
        {PROFILE_ITEM_AUDIO, undecodable, R::NoSound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SourceFit::Check(c.type, c.info), c.fit)
            << c.info.GetPath() << " type " << c.type;
    }
}
