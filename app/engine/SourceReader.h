#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/SourceReading.h"

// Reads a source's facts and picture on a thread of its own, so that nothing which chooses a
// source waits for a file: a slow disk, a damaged file or one that never answers holds only
// its reading thread. A later reading replaces an earlier one: the earlier one is told to
// stop where it can and its result is dropped. Nothing here ever waits for a reading, the
// destructor included; a thread still held by its file ends on its own and tells nobody.
class SourceReader {
public:
    // Reads the file at a path into the record (its ticket and path are filled already). The
    // flag is raised when the reading is no longer wanted.
    using ReadFunction =
        std::function<void(SourceReading& reading, const std::atomic<bool>& cancelled)>;
    // Called on the reading thread with a finished reading that is still the latest.
    using ReadCallback = std::function<void(std::shared_ptr<const SourceReading> reading)>;

    // The share of the file's length the picture is taken at, and the box it fits.
    static constexpr double kPictureShare = 0.1;
    static constexpr int kPictureWidth = 320;
    static constexpr int kPictureHeight = 180;

    // Reads with the media probe and the frame grabber.
    SourceReader();
    // Reads with another function (tests hold a reading on a pipe with one).
    explicit SourceReader(ReadFunction read);
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    void SetReadCallback(ReadCallback callback);
    // Starts reading the file; returns the reading's ticket. An earlier reading is cancelled.
    std::uint64_t Read(const std::string& path);
    // Cancels the latest reading: its result is never delivered.
    void Cancel();
    // Whether the reading with this ticket is the latest one and not cancelled.
    bool IsCurrent(std::uint64_t ticket) const;
    // Whether a reading was started and has not been delivered or cancelled yet.
    bool IsReading() const;

    // The probe, then the picture (only for a file that has a video stream).
    static void ReadWithMedia(SourceReading& reading, const std::atomic<bool>& cancelled);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    ReadFunction m_read;
};
