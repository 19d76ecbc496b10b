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
        START_NO_AUDIO = -11,  // an audio profile, and no decodable first audio stream
        START_NO_VIDEO = -12,  // a video profile, and no decodable first video stream
    };

    EncoderProcess() = default;
    // Waits for the worker of the last run (see WaitForWorker).
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // The output path may be replaced by a free name. The worker of an earlier run must have
    // ended (the controller waits for it first).
    int Start(const std::string& sourcePath, std::string& outputPath,
              const ProfileParameters& parameters, std::shared_ptr<ConversionProgress> progress);

    // Waits until the worker of the last run has ended; when it has not ended after timeoutMs
    // (< 0: no limit) the encoder is terminated and then waited for. Returns at once when no
    // worker runs.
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
