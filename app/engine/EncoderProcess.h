#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "contract/EncoderContract.h"
#include "contract/RunSettings.h"
#include "engine/ConversionProgress.h"
#include "profiles/ProfileParameters.h"
#include "contract/EncoderStopTiming.h"

class MediaInfo;

// Supervises conversions: RunPreparation gets a run ready (probe, stream check, command line),
// and this runs the encoder on a worker thread that reads its output, logs every line and keeps
// the run's progress record up to date.
//
// Nothing here makes its caller wait for an encoder. A stop is asked of the run's own encoder
// through its standard input (no other run hears of it); the worker gives the encoder the stop
// timing's grace (derived from the encoder's own graces unless set) to end and then terminates
// it. A new run may start while an earlier one is still ending: that one goes on ending on its
// own thread.
class EncoderProcess {
public:
    // How long a stopped encoder is given before SIGTERM, and after it before SIGKILL: the
    // contract's values (whose static_assert keeps the first above the encoder's own budget)
    // unless a test shortens them to see the escalation in milliseconds.
    // An encoder that prints nothing for the silence limit is frozen (its heartbeat stopped):
    // it is sent SIGTERM at once and SIGKILL the kill grace later.
    struct StopTiming {
        int stopGraceMs = EncoderStopTiming::ENGINE_STOP_GRACE_MS;
        int killGraceMs = EncoderStopTiming::ENGINE_KILL_GRACE_MS;
        int silenceLimitMs = EncoderStopTiming::EngineSilenceLimitMs(
            EncoderContract::DEFAULT_STALL_LIMIT_S * 1000,
            EncoderContract::DEFAULT_PROBE_TIMEOUT_S * 1000, EncoderStopTiming::QUIT_GRACE_MS,
            EncoderStopTiming::TERMINATE_GRACE_MS);
        // The engine's grace for an encoder under these settings (config.ini may shorten its
        // graces): always above the encoder's whole budget for them; and the silence limit for
        // their stall limit and probe deadline.
        static StopTiming ForRunSettings(const RunSettings& settings);
    };

    // The stop timing follows the settings the encoder reads (AppSettings::GetRunSettings).
    EncoderProcess();
    // Stops every run still going and lets it end on its own (see ReleaseRuns).
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // 0, the code of RunPreparation::Prepare, or StartResult::ThreadFailed (as int). The
    // output path may be replaced by a free name. A run still going is asked to stop and ends
    // on its own thread; the new run does not wait for it. Facts read already stand in for
    // the probe (RunPreparation::Prepare).
    int Start(const std::string& sourcePath, std::string& outputPath,
              const ProfileParameters& parameters, std::shared_ptr<ConversionProgress> progress,
              const MediaInfo* facts = nullptr);

    // Start's last two steps, public for tests and tools: make a ready command line the current
    // run (an earlier run still going is asked to stop and left to end), then run it on a
    // worker. StartWorker gives StartResult::Ok, or StartResult::ThreadFailed with the record
    // finished as failed. outputRule is the encoder's output rule (EncoderContract), empty to
    // leave it to the line's "-y"; sourceFacts the source's facts for the encoder
    // (RunPreparation::EncoderFacts), empty to let it probe the source itself.
    void PrepareRun(const std::string& commandLine, std::shared_ptr<ConversionProgress> progress,
                    const std::string& outputRule = {}, const std::string& sourceFacts = {});
    // The encoder's output rule for the parameters' rename-if-exists and postfix.
    static std::string OutputRule(const ProfileParameters& parameters);
    int StartWorker();

    // Called on the worker's thread once for each run started from now on, when its record is
    // final (outcome, exit status and reason set). Not called for a run that a later one
    // replaced, nor after this object is gone. It must not wait for the run's owner.
    void SetRunEndedCallback(std::function<void()> callback);
    // The grace before SIGTERM and before SIGKILL for the runs started from now on.
    void SetStopTiming(const StopTiming& timing) { m_stopTiming = timing; }

    // Asks the current run's encoder to stop, and returns at once. The run then ends as
    // stopped when the encoder finalised its output, and as failed when it had to be ended.
    void RequestStop();
    // Waits until the current run has ended, at most timeoutMs (< 0: no limit). True when no
    // run is going any more.
    bool WaitForWorker(int timeoutMs);
    bool IsWorkerRunning() const;
    // Asks every run still going to stop and lets each end on its own thread, without logging
    // or reporting its end any more; runs that have ended are joined.
    void ReleaseRuns();

    // The worker's body and its output handling; public so tests can feed output directly.
    // RunEncoder gives 0 once the run has ended (its record says how), or a WorkerResult code
    // when no encoder could be run.
    enum class WorkerResult : int {
        Ok = 0,
        NoOutputPipe = -1,
        NoProcess = -3,
    };
    WorkerResult RunEncoder();
    void ConsumeOutput(const std::string& chunk);

    const std::string& GetCommandLine() const { return m_commandLine; }

private:
    // Everything one run's worker touches lives here, shared with the worker.
    struct Run;
    struct Worker {
        std::shared_ptr<Run> run;
        std::thread thread;
    };
    // Joins the threads of the earlier runs that have ended.
    void JoinEndedRuns();

    Worker m_current;
    std::vector<Worker> m_ending;  // earlier runs still ending
    std::function<void()> m_onRunEnded;
    StopTiming m_stopTiming;
    std::string m_commandLine;
};
