/*
 * Runs each source reading on a detached thread and hands only the newest, uncancelled result to a
 * callback. The reader and its threads share one locked record: the latest ticket, the newest
 * reading's cancel flag, whether that reading is still pending, and the callback. Read raises the
 * previous flag and bumps the ticket, and a finishing thread checks both under the lock before it
 * delivers. The destructor clears the callback and raises the flag, so a thread that ends later
 * drops its result.
 */
#include "engine/SourceReader.h"

#include <mutex>
#include <thread>
#include <utility>

#include "media/MediaProbe.h"

// What the reader and its reading threads share; a thread keeps it alive as long as it runs,
// so a reader may go while its threads are still held by their files.
struct SourceReader::Shared {
    mutable std::mutex lock;
    std::uint64_t latest = 0;
    bool delivered = true;
    std::shared_ptr<std::atomic<bool>> cancelled;
    ReadCallback callback;
};

SourceReader::SourceReader() : SourceReader(&SourceReader::ReadWithMedia) {}

SourceReader::SourceReader(ReadFunction read)
    : m_shared(std::make_shared<Shared>()), m_read(std::move(read)) {}

SourceReader::~SourceReader() {
    const std::lock_guard<std::mutex> guard(m_shared->lock);
    // Cleared under the lock, so a thread that finishes afterwards finds no callback even if its
    // ticket is still the latest.
    m_shared->callback = nullptr;
    if (m_shared->cancelled) {
        m_shared->cancelled->store(true);
    }
}

void SourceReader::SetReadCallback(ReadCallback callback) {
    const std::lock_guard<std::mutex> guard(m_shared->lock);
    m_shared->callback = std::move(callback);
}

std::uint64_t SourceReader::Read(const std::string& path) {
    auto reading = std::make_shared<SourceReading>();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    reading->path = path;
    {
        const std::lock_guard<std::mutex> guard(m_shared->lock);
        if (m_shared->cancelled) {
            m_shared->cancelled->store(true);
        }
        m_shared->cancelled = cancelled;
        m_shared->delivered = false;
        // Pre-increment makes the first ticket 1, so 0 never names a reading; a third Read returns
        // 3 and leaves readings 1 and 2 stale.
        reading->ticket = ++m_shared->latest;
    }
    const std::uint64_t ticket = reading->ticket;
    // The thread captures the shared record and a copy of the read function rather than this,
    // which lets it outlive the reader.
    std::thread([shared = m_shared, read = m_read, reading, cancelled] {
        // Before the reading, so that a change while it reads makes it stale.
        reading->stamp = CFileUtil::GetFileStamp(reading->path);
        read(*reading, *cancelled);
        ReadCallback callback;
        {
            const std::lock_guard<std::mutex> guard(shared->lock);
            // A stale reading leaves delivered alone, because that flag now belongs to the newer
            // reading.
            if (cancelled->load() || reading->ticket != shared->latest) {
                return;
            }
            shared->delivered = true;
            callback = shared->callback;
        }
        // Outside the lock: the callback may start the next reading.
        if (callback) {
            callback(reading);
        }
    }).detach();
    return ticket;
}

void SourceReader::Cancel() {
    const std::lock_guard<std::mutex> guard(m_shared->lock);
    if (m_shared->cancelled) {
        m_shared->cancelled->store(true);
    }
    // IsReading turns false at once, even while the cancelled thread is still inside its read.
    m_shared->delivered = true;
}

bool SourceReader::IsCurrent(std::uint64_t ticket) const {
    const std::lock_guard<std::mutex> guard(m_shared->lock);
    // This is also false before any Read, since no flag exists yet.
    return ticket == m_shared->latest && m_shared->cancelled && !m_shared->cancelled->load();
}

bool SourceReader::IsReading() const {
    const std::lock_guard<std::mutex> guard(m_shared->lock);
    return !m_shared->delivered;
}

void SourceReader::ReadWithMedia(SourceReading& reading, const std::atomic<bool>& cancelled) {
    MediaProbe::Limits limits;
    limits.cancel = &cancelled;
    reading.probeResult = MediaProbe::Probe(reading.path, reading.info, limits);
    // A failed or cancelled probe leaves pictureResult at its default, NoPicture.
    if (reading.probeResult != 0 || cancelled.load()) {
        return;
    }
    if (reading.info.GetVideoStreamCount() == 0) {
        reading.pictureResult = FrameGrabber::Result::NoPicture;
        return;
    }
    reading.pictureResult = FrameGrabber::Grab(reading.path, kPictureShare, kPictureWidth,
                                               kPictureHeight, reading.picture, &cancelled);
}
