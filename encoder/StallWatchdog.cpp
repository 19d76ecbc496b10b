/*
 * Records when ffmpeg's time or byte figure last changed, by an injectable clock, and reports a
 * stall once that moment lies at least the limit in the past.
 */
#include "encoder/StallWatchdog.h"

#include <utility>

#include "contract/ConfigSeconds.h"

StallWatchdog::StallWatchdog(int limitMs, Clock clock)
    : m_limitMs(limitMs),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_lastMove(m_clock()) {}

void StallWatchdog::Observe(long long microseconds, long long bytes) {
    // Both figures start at -1, so the first reading counts as movement, even 0 and 0.
    if (microseconds != m_microseconds || bytes != m_bytes) {
        m_microseconds = microseconds;
        m_bytes = bytes;
        m_lastMove = m_clock();
    }
}

bool StallWatchdog::IsStalled() const {
    return m_limitMs > 0 && m_clock() - m_lastMove >= std::chrono::milliseconds(m_limitMs);
}

std::string StallWatchdog::Describe() const {
    return "the encoder made no progress for " + ConfigSeconds::DescribeMs(m_limitMs);
}
