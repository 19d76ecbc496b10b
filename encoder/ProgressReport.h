#pragma once

#include <string>

// Reads the "key=value" lines that ffmpeg writes with -progress and makes one progress line of
// the engine contract for each block ("progress=continue" or "progress=end" closes a block).
class ProgressReport {
public:
    ProgressReport() = default;
    // Positions shown as offsetSeconds + scale * position: two passes share the source's span.
    ProgressReport(double offsetSeconds, double scale)
        : m_offsetSeconds(offsetSeconds), m_scale(scale) {}

    // One line of the progress stream; returns the progress line to print when the line closed
    // a block, else empty.
    std::string TakeLine(const std::string& line);
    // The last position shown, in seconds.
    double GetShownSeconds() const { return m_offsetSeconds + m_scale * m_microseconds / 1e6; }
    // ffmpeg's own figures of the last block: the time and the bytes written so far.
    long long GetMicroseconds() const { return m_microseconds; }
    long long GetBytes() const { return m_bytes; }
    long long GetFrames() const { return m_frame; }

private:
    double m_offsetSeconds = 0;
    double m_scale = 1;
    long long m_frame = 0;
    long long m_bytes = 0;
    long long m_microseconds = 0;
    std::string m_bitrate = "N/A";
};
