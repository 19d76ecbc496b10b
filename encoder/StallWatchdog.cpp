#include "encoder/StallWatchdog.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

StallWatchdog::StallWatchdog(int limitMs, Clock clock)
    : m_limitMs(limitMs),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_lastMove(m_clock()) {}

void StallWatchdog::Observe(long long microseconds, long long bytes) {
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
    const int seconds = m_limitMs / 1000;
    const std::string amount = seconds * 1000 == m_limitMs ? std::to_string(seconds) + " s"
                                                           : std::to_string(m_limitMs) + " ms";
    return "the encoder made no progress for " + amount;
}

int StallWatchdog::ParseLimitMs(const std::string& seconds, int defaultMs) {
    // The whole text must be the number: a slip never turns the watchdog off.
    double value = -1.0;
    const char* end = seconds.data() + seconds.size();
    const auto [stop, failure] = std::from_chars(seconds.data(), end, value);
    if (failure != std::errc() || stop != end || !std::isfinite(value) || value < 0 ||
        value > 24 * 3600) {
        return defaultMs;
    }
    return static_cast<int>(value * 1000);
}
