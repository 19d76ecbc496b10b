#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/ConversionProgress.h"
#include "profiles/ProfileParameters.h"

// Runs conversions: probes the source, checks that the profile can be served, builds the
// encoder command line, and runs the encoder on a worker thread that reads its output, logs
// every line and keeps the run's progress record up to date.
//
// Nothing here makes its caller wait for an encoder. A stop is asked of the run's own encoder
// through its standard input (no other run hears of it); the worker gives the encoder
// EncoderContract::ENGINE_STOP_GRACE_MS to end and then terminates it. A new run may start
// while an earlier one is still ending: that one goes on ending on its own thread.
class EncoderProcess {
public:
    // Results of Start besides the probe's own negative codes.
    enum {
        START_OK = 0,
        START_THREAD_FAILED = -1,
        START_NO_AUDIO = -11,     // an audio profile, and no decodable first audio stream
        START_NO_VIDEO = -12,     // a video profile, and no decodable first video stream
        START_BAD_PROFILE = -13,  // a profile value the encoder would refuse (ProfileValueCheck)
    };

    EncoderProcess() = default;
    // Stops every run still going and lets it end on its own (see ReleaseRuns).
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // The output path may be replaced by a free name. A run still going is asked to stop and
    // ends on its own thread; the new run does not wait for it.
    int Start(const std::string& sourcePath, std::string& outputPath,
              const ProfileParameters& parameters, std::shared_ptr<ConversionProgress> progress);

    // Start's first steps, shared with the command line's preview: probes the source, refuses a
    // profile the source cannot serve, and builds the command line (the output path may become a
    // free name). 0, START_BAD_PROFILE (before anything else), the probe's code, START_NO_AUDIO
    // or START_NO_VIDEO; the source's duration in seconds on success.
    static int BuildRunCommand(const std::string& sourcePath, std::string& outputPath,
                               const ProfileParameters& parameters, std::string& commandLine,
                               double& duration);

    // Start's last two steps, public for tests and tools: make a ready command line the current
    // run (an earlier run still going is asked to stop and left to end), then run it on a
    // worker. StartWorker gives START_OK, or START_THREAD_FAILED with the record finished as
    // failed.
    void PrepareRun(const std::string& commandLine, std::shared_ptr<ConversionProgress> progress);
    int StartWorker();

    // Called on the worker's thread once for each run started from now on, when its record is
    // final (outcome, exit status and reason set). Not called for a run that a later one
    // replaced, nor after this object is gone. It must not wait for the run's owner.
    void SetRunEndedCallback(std::function<void()> callback);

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
    int RunEncoder();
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
    std::string m_commandLine;
};
