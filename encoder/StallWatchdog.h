#pragma once

#include <chrono>
#include <functional>
#include <string>

// Notices an encoder that has stopped making progress: neither the time written nor the bytes
// written have moved for the limit. A frozen encoder and a source that no longer delivers data
// look the same from here, and both would otherwise be waited for without end.
class StallWatchdog {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // limitMs 0 or less: never stalled. The clock is the steady clock unless a test gives its
    // own; the wait starts now.
    explicit StallWatchdog(int limitMs, Clock clock = {});

    // A progress reading; a change in either figure starts the wait again.
    void Observe(long long microseconds, long long bytes);
    bool IsStalled() const;
    // "the encoder made no progress for 60 s"
    std::string Describe() const;

private:
    int m_limitMs;
    Clock m_clock;
    TimePoint m_lastMove;
    long long m_microseconds = -1;
    long long m_bytes = -1;
};
