/*
 * Records when convert last printed and hands back the latest progress line once a full period has
 * passed in silence.
 */
#include "encoder/Heartbeat.h"

#include <utility>

#include "contract/EncoderContract.h"
#include "contract/ProgressLine.h"

Heartbeat::Heartbeat(int periodMs, Clock clock)
    : m_periodMs(periodMs),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_lastHeard(m_clock()),
      // Before ffmpeg's first report: nothing written yet.
      m_progressLine(ProgressLine::Format(0, 0, 0.0, "N/A")) {}

void Heartbeat::Heard(const std::string& progressLine) {
    m_lastHeard = m_clock();
    if (!progressLine.empty()) {
        m_progressLine = progressLine;
    }
}

std::string Heartbeat::Due() {
    if (m_clock() - m_lastHeard < std::chrono::milliseconds(m_periodMs)) {
        return {};
    }
    // Restarting the wait counts the repeat as printed: with a 1000 ms period, a silent ffmpeg
    // yields one repeat per second.
    m_lastHeard = m_clock();
    return m_progressLine;
}
