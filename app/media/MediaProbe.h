#pragma once

#include <atomic>
#include <string>

class MediaInfo;

// The process-wide support object of the media libraries, and the probe that reads a file's
// container and stream facts: one open and one run of the library's stream analysis, and the
// file is closed before it returns.
class MediaProbe {
public:
    // Probe results besides 0 (success) and the library's own negative codes for a file that
    // cannot be opened.
    static constexpr int kReadFault = -1;
    static constexpr int kNoStreamInfo = -2;
    // Results of the bounds and the input policy, far from every -errno value.
    static constexpr int kTimedOut = -1001;   // the deadline passed
    static constexpr int kCancelled = -1002;  // the caller's cancel flag was set
    static constexpr int kNotAFile = -1003;   // a pipe, a device or a socket
    static constexpr int kTooLarge = -1004;   // more than kMaxStreams streams, or no memory
    // A picture beyond the frame bounds or the memory budget (FrameLimits), refused from what
    // the file declares; the record holds its size.
    static constexpr int kPictureTooLarge = -1005;
    static constexpr int kRefusedPlaylist = -1010;
    static constexpr int kRefusedDevice = -1011;
    static constexpr int kRefusedNetwork = -1012;
    static constexpr int kRefusedKind = -1013;

    // What bounds one probe. No source holds a probe longer than the deadline, and none makes it
    // read or keep more than these amounts.
    static constexpr int kDefaultDeadlineMs = 10000;
    static constexpr int kProbeBytes = 5000000;
    static constexpr int kAnalyseSeconds = 10;
    static constexpr int kMaxStreams = 100;
    struct Limits {
        int deadlineMs = -1;  // < 0: the process-wide default (SetDefaultDeadlineMs)
        // Checked while the probe reads; when it is set the probe ends with kCancelled. It
        // must outlive the probe.
        const std::atomic<bool>* cancel = nullptr;
    };

    // Created on first use; it carries no data.
    static MediaProbe* GetInstance();
    static void Release();

    // Prepares the media libraries the first time it runs in the process; later calls do
    // nothing. Start-up calls it before any probe.
    void Initialise();

    // Fills the record from the file at path (UTF-8; always a local file, never a URL).
    // Returns 0, kNoStreamInfo, kReadFault, or the library's negative code when the file
    // cannot be opened; that code is -errno for system errors, so a missing file gives -2 as
    // well. After any failure the record's duration is the fallback and it has no streams
    // beyond those read before the fault.
    static int Probe(const std::string& path, MediaInfo& info);
    // The same, bounded by limits: safe to run on a worker thread that a later choice cancels.
    // A file whose kind the input policy refuses gives one of the kRefused codes, and the
    // record then holds the kind's name (GetFormatName).
    static int Probe(const std::string& path, MediaInfo& info, const Limits& limits);
    // The deadline of a probe without one of its own; start-up sets it from the settings.
    static void SetDefaultDeadlineMs(int deadlineMs);
    static int GetDefaultDeadlineMs();
    // What a result of Probe means for the file, in a few words: "not a media file, ...".
    static std::string DescribeResult(int result);

    MediaProbe(const MediaProbe&) = delete;
    MediaProbe& operator=(const MediaProbe&) = delete;

private:
    MediaProbe() = default;
};
