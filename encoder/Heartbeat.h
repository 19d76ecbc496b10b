#pragma once

#include <chrono>
#include <functional>
#include <string>

// Keeps convert heard while ffmpeg is quiet: the engine takes a convert that prints nothing for
// long as frozen, and a quiet ffmpeg (one reading a slow source, or finishing a file) is no
// reason for that. When nothing was printed for the period, the latest progress line is due
// once more; it says nothing new, so the position never goes back.
class Heartbeat {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // The clock is the steady clock unless a test gives its own; the wait starts now.
    explicit Heartbeat(int periodMs, Clock clock = {});

    // A line was printed now; a progress line becomes the one to repeat.
    void Heard(const std::string& progressLine = {});
    // The line to print now to stay heard (counted as printed), or empty when none is due.
    std::string Due();

private:
    int m_periodMs;
    Clock m_clock;
    TimePoint m_lastHeard;
    std::string m_progressLine;
};
