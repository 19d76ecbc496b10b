#pragma once

#include <string>

// Reads the "key=value" lines that ffmpeg writes with -progress and makes one progress line of
// the engine contract for each block ("progress=continue" or "progress=end" closes a block).
class ProgressReport {
  public:
    // One line of the progress stream; returns the progress line to print when the line closed
    // a block, else empty.
    std::string TakeLine(const std::string& line);

  private:
    long long m_frame = 0;
    long long m_bytes = 0;
    long long m_microseconds = 0;
    std::string m_bitrate = "N/A";
};
