#pragma once

#include <memory>
#include <string>
#include <thread>

#include "engine/ConversionProgress.h"
#include "profiles/ProfileParameters.h"

// Runs one conversion at a time: probes the source, checks that the profile can be served,
// builds the encoder command line, and runs the encoder on a worker thread that reads its
// output, logs every line and keeps the run's progress record up to date.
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
    // Waits for the worker of the last run (see WaitForWorker).
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // The output path may be replaced by a free name. The worker of an earlier run must have
    // ended (the controller waits for it first); while it runs, Start gives START_THREAD_FAILED
    // and leaves both runs alone.
    int Start(const std::string& sourcePath, std::string& outputPath,
              const ProfileParameters& parameters, std::shared_ptr<ConversionProgress> progress);

    // Start's first steps, shared with the command line's preview: probes the source, refuses a
    // profile the source cannot serve, and builds the command line (the output path may become a
    // free name). 0, START_BAD_PROFILE (before anything else), the probe's code, START_NO_AUDIO
    // or START_NO_VIDEO; the source's duration in seconds on success.
    static int BuildRunCommand(const std::string& sourcePath, std::string& outputPath,
                               const ProfileParameters& parameters, std::string& commandLine,
                               double& duration);

    // Start's last two steps, public for tests and tools: make a ready command line and record
    // the current run (after waiting for an earlier worker), then run it on a worker. StartWorker
    // gives START_OK, or START_THREAD_FAILED with the record finished as failed.
    void PrepareRun(const std::string& commandLine, std::shared_ptr<ConversionProgress> progress);
    int StartWorker();

    // Notes that the encoder of the current run has been asked to stop (OptCode "q"), so its end
    // counts as stopped rather than failed.
    void RequestStop();
    // Waits until the worker of the last run has ended; when it has not ended after timeoutMs
    // (< 0: no limit) the encoder is terminated (SIGTERM, then SIGKILL) and then waited for.
    // Returns at once when no worker runs.
    void WaitForWorker(int timeoutMs);
    bool IsWorkerRunning() const;

    // The worker's body and its output handling; public so tests can feed output directly.
    int RunEncoder();
    void ConsumeOutput(const std::string& chunk);

    const std::string& GetCommandLine() const { return m_commandLine; }

private:
    // Everything one run's worker touches lives here, shared with the worker.
    struct Run;
    std::shared_ptr<Run> m_run;
    std::thread m_worker;
    std::string m_commandLine;
};
