/*
 * Holds one run's record shared by the worker and a reading thread: the strings, outcome, exit
 * status and size plan sit under one mutex, while the duration, position and finished flag are
 * atomics read without it. The worker sets the duration and feeds output lines to
 * ParseProgressLine, then calls Finish once at the end. GetPercent derives the shown percent from
 * the position and the duration.
 */
#include "engine/ConversionProgress.h"

#include <algorithm>
#include <cstdint>

#include "contract/ProgressLine.h"

std::string ConversionProgress::GetOutputPath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outputPath;
}

void ConversionProgress::SetOutputPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputPath = path;
}

// Any line the parser does not call PARSE_NOT_PROGRESS returns 0, but only a PARSE_TIME result
// moves the position.
int ConversionProgress::ParseProgressLine(const std::string& line) {
    double seconds = 0.0;
    const int parsed = ProgressLine::Parse(line, seconds);
    if (parsed == ProgressLine::PARSE_TIME) {
        SetTime(seconds);
    }
    return parsed == ProgressLine::PARSE_NOT_PROGRESS ? -1 : 0;
}

int ConversionProgress::GetPercent() const {
    // Compared as doubles first: a huge, infinite or undefined duration must not reach the
    // integer conversion, which is only defined for values it can hold.
    constexpr double kLargestScale = 4e18;
    // One second is added to the duration, so a zero duration still gives a scale of 1; a NaN
    // fails the test below and shows 0.
    const double span = GetDuration() + 1.0;
    if (!(span >= 1.0)) {
        return 0;
    }
    // The clamped span is cut to a whole number: a duration of 199.7 gives scale 200, and a time
    // of 50 gives 50 * 100 / 200 = 25 percent.
    const auto scale =
        static_cast<double>(static_cast<std::int64_t>(std::min(span, kLargestScale)));
    const double time = GetTime();
    int percent = 0;
    // A position at or past the scale (a duration the probe underestimated) holds at 99, so
    // only a finished, successful run shows 100.
    if (time >= scale) {
        percent = 99;
    } else if (time > 0) {
        percent = static_cast<int>(time * 100.0 / scale);
    }
    // A failed or stopped run keeps the percent it reached, at most 99.
    if (IsFinished() && GetOutcome() == ConversionOutcome::Succeeded) {
        return 100;
    }
    return percent;
}

ConversionOutcome ConversionProgress::GetOutcome() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outcome;
}

int ConversionProgress::GetExitStatus() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exitStatus;
}

std::string ConversionProgress::GetLastErrorLine() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastErrorLine;
}

void ConversionProgress::SetLastErrorLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastErrorLine = line;
}

std::string ConversionProgress::GetWarning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_warning;
}

void ConversionProgress::SetWarning(const std::string& warning) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_warning = warning;
}

std::string ConversionProgress::GetFailureReason() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failureReason;
}

void ConversionProgress::Finish(ConversionOutcome outcome, int exitStatus,
                                const std::string& failureReason) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outcome = outcome;
        m_exitStatus = exitStatus;
        // A reason handed in with any outcome but Failed is dropped.
        m_failureReason = outcome == ConversionOutcome::Failed ? failureReason : std::string();
    }
    // The flag is stored last with release order, pairing with the acquire in IsFinished.
    m_finished.store(true, std::memory_order_release);
}

SizePlan ConversionProgress::GetSizePlan() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sizePlan;
}

void ConversionProgress::SetSizePlan(const SizePlan& plan) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sizePlan = plan;
}
