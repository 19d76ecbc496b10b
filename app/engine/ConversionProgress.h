#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "engine/ConversionOutcome.h"
#include "engine/SizePlan.h"

// The shared state of one conversion run. The encoder worker writes it; the window (or the
// command line) reads it from its own thread at any time. A run's record is shared by its owner
// and its worker, so it outlives whichever of them ends last.
class ConversionProgress {
public:
    ConversionProgress() = default;
    ConversionProgress(const ConversionProgress&) = delete;
    ConversionProgress& operator=(const ConversionProgress&) = delete;

    std::string GetOutputPath() const;
    void SetOutputPath(const std::string& path);
    double GetDuration() const { return m_duration.load(); }
    void SetDuration(double seconds) { m_duration.store(seconds); }
    // The encoder's latest reported position, in seconds.
    double GetTime() const { return m_time.load(); }
    void SetTime(double seconds) { m_time.store(seconds); }

    // 0 when the line was a progress line (the time is taken from it), -1 otherwise.
    int ParseProgressLine(const std::string& line);
    // 0 to 100; 100 only once the run has finished successfully.
    int GetPercent() const;

    // Set once, last, by the worker: everything else it wrote is visible once this is true.
    bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }
    ConversionOutcome GetOutcome() const;
    // The encoder's exit status (-1 when it did not exit normally or never started).
    int GetExitStatus() const;
    // The last line the encoder printed that was not a progress line, as it printed it.
    std::string GetLastErrorLine() const;
    // Why a failed run failed, in the words and letter case of whoever found the fault (the
    // encoder's own for its faults): "No space left on device". Empty unless the outcome is
    // Failed.
    std::string GetFailureReason() const;
    // What the encoder warned of in a run that still completed (a source that seems damaged),
    // as a sentence: "the source seems damaged: the output holds 00:00:04 of 00:00:10". Empty
    // when it warned of nothing.
    std::string GetWarning() const;

    // Called by the worker: a line that is not a progress line, and the end of the run. The
    // reason is kept only for a failed run.
    void SetLastErrorLine(const std::string& line);
    // The plan of a run under a size limit (its limit is 0 without one), set before it starts.
    SizePlan GetSizePlan() const;
    void SetSizePlan(const SizePlan& plan);
    void SetWarning(const std::string& warning);
    void Finish(ConversionOutcome outcome, int exitStatus,
                const std::string& failureReason = std::string());

private:
    mutable std::mutex m_mutex;  // guards the strings and the outcome
    std::string m_outputPath;
    std::string m_lastErrorLine;
    std::string m_failureReason;
    SizePlan m_sizePlan;
    std::string m_warning;
    ConversionOutcome m_outcome = ConversionOutcome::Running;
    int m_exitStatus = -1;
    std::atomic<double> m_duration{0.0};
    std::atomic<double> m_time{0.0};
    std::atomic<bool> m_finished{false};
};
