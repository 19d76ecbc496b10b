#pragma once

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
    // What a result of Probe means for the file, in a few words: "not a media file, ...".
    static std::string DescribeResult(int result);

    MediaProbe(const MediaProbe&) = delete;
    MediaProbe& operator=(const MediaProbe&) = delete;

private:
    MediaProbe() = default;
};
