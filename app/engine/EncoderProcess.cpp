#include "engine/EncoderProcess.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

#include "contract/EncoderContract.h"
#include "engine/EncoderCommand.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CChildProcess.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CSimpleLogger.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileValueCheck.h"

namespace {

// A line longer than this keeps its first bytes; the rest is dropped, so a flood without line
// ends cannot exhaust memory.
constexpr std::size_t kMaxLineLength = 64 * 1024;
// How long one read waits before the worker looks whether the encoder has ended.
constexpr int kReadTimeoutMs = 250;
// How long an encoder has after SIGTERM before it is killed.
constexpr int kKillGraceMs = 2000;
// How long the runner's destructor lets a running encoder stop by itself.
constexpr int kStopGraceMs = 10000;

// Worker results.
enum {
    WORKER_OK = 0,
    WORKER_NO_OUTPUT_PIPE = -1,
    WORKER_NO_PROCESS = -3,
};

void Log(const std::string& text) {
    CSimpleLogger::GetInstance()->Logger(text, LOG_INFO, false, false);
}

bool IsProgressLine(const std::string& line) {
    return CStringUtil::IsStartWith(line, std::string(EncoderContract::FRAME_PREFIX), false) ||
           CStringUtil::IsStartWith(line, std::string(EncoderContract::SIZE_PREFIX), false);
}

}  // namespace

struct EncoderProcess::Run {
    std::string commandLine;
    std::shared_ptr<ConversionProgress> progress;
    // The output after the last line end, not yet a whole line.
    std::string line;
    std::atomic<bool> stopRequested{false};

    // The owner signals the encoder while the worker reads and reaps it: both take the lock,
    // so a signal never reaches a process that has already been reaped.
    std::mutex mutex;
    std::condition_variable overChanged;
    CChildProcess child;
    bool terminated = false;
    bool inputClosed = false;
    bool over = false;

    int Execute();
    void Consume(const std::string& chunk);
    void EndLine(std::string& latestProgress);
    void ReadOutput();
    bool HasEnded();
    void WaitForExit();
    ConversionOutcome Judge(bool faulted);
    void Finish(ConversionOutcome outcome, int exitStatus);
    bool WaitOver(int timeoutMs);
    void Signal(int signalNumber);
    void CloseInput();
};

int EncoderProcess::Run::Execute() {
    std::vector<std::string> arguments;
    CCommandLineUtil::SplitArguments(commandLine, arguments);
    int started = CChildProcess::kCannotStart;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Standard input is a pipe nobody writes to: its end of file tells the encoder that
        // this program is gone. Standard error shares the output pipe.
        started = child.Start(arguments, 0);
        // A stop through the input may come before the encoder has started.
        if (inputClosed) {
            child.CloseInput();
        }
    }
    if (started != CChildProcess::kOk) {
        // The facility makes every pipe in one step, so a pipe failure is reported as the first.
        const bool pipeFailed = started == CChildProcess::kPipeFailed;
        const std::string message =
            pipeFailed ? "Error On CreatePipe Out." : "Error On CreateProcess.";
        Log(message);
        progress->SetLastErrorLine(message);
        Finish(ConversionOutcome::Failed, -1);
        return pipeFailed ? WORKER_NO_OUTPUT_PIPE : WORKER_NO_PROCESS;
    }
    bool faulted = false;
    try {
        ReadOutput();
    } catch (const std::exception&) {
        faulted = true;
    }
    if (faulted) {
        Log("Error detected.");
        CloseInput();
    }
    WaitForExit();
    const ConversionOutcome outcome = Judge(faulted);
    Finish(outcome, child.HasExited() ? child.GetExitCode() : -1);
    return WORKER_OK;
}

void EncoderProcess::Run::Consume(const std::string& chunk) {
    std::string latestProgress;
    for (const char c : chunk) {
        if (c == '\r') {
            EndLine(latestProgress);
        } else if (c != '\n' && line.size() < kMaxLineLength) {
            line.push_back(c);
        }
    }
    if (!latestProgress.empty()) {
        progress->ParseProgressLine(latestProgress);
    }
}

void EncoderProcess::Run::EndLine(std::string& latestProgress) {
    std::string text = CStringUtil::ToLower(std::move(line));
    line.clear();
    if (IsProgressLine(text)) {
        latestProgress = text;
    } else if (!text.empty()) {
        progress->SetLastErrorLine(text);
    }
    Log(text);
}

void EncoderProcess::Run::ReadOutput() {
    std::string output;
    std::string unused;
    while (true) {
        output.clear();
        const int got = child.Read(output, unused, kReadTimeoutMs);
        if (got > 0) {
            Consume(output);
        } else if (got != CChildProcess::kTimeout || HasEnded()) {
            // Output that a process the encoder left behind still holds open is not waited for
            // once the encoder itself has ended.
            break;
        }
    }
    // A last line without its line end still counts.
    if (!line.empty()) {
        std::string latestProgress;
        EndLine(latestProgress);
        if (!latestProgress.empty()) {
            progress->ParseProgressLine(latestProgress);
        }
    }
}

bool EncoderProcess::Run::HasEnded() {
    std::lock_guard<std::mutex> lock(mutex);
    return child.Wait(0) == CChildProcess::kOk;
}

void EncoderProcess::Run::WaitForExit() {
    while (!HasEnded()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ConversionOutcome EncoderProcess::Run::Judge(bool faulted) {
    const int exitStatus = child.HasExited() ? child.GetExitCode() : -1;
    if (!faulted && exitStatus == EncoderContract::EXIT_COMPLETE &&
        CFileUtil::GetIsFileCanRead(progress->GetOutputPath())) {
        return ConversionOutcome::Succeeded;
    }
    bool terminatedByUs = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        terminatedByUs = terminated;
    }
    if (stopRequested.load() || terminatedByUs || exitStatus == EncoderContract::EXIT_STOPPED) {
        return ConversionOutcome::Stopped;
    }
    if (child.GetTermSignal() != 0) {
        progress->SetLastErrorLine("the encoder was ended by signal " +
                                   std::to_string(child.GetTermSignal()));
    }
    return ConversionOutcome::Failed;
}

void EncoderProcess::Run::Finish(ConversionOutcome outcome, int exitStatus) {
    progress->Finish(outcome, exitStatus);
    std::lock_guard<std::mutex> lock(mutex);
    over = true;
    overChanged.notify_all();
}

bool EncoderProcess::Run::WaitOver(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    if (timeoutMs < 0) {
        overChanged.wait(lock, [this] { return over; });
        return true;
    }
    return overChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return over; });
}

void EncoderProcess::Run::Signal(int signalNumber) {
    std::lock_guard<std::mutex> lock(mutex);
    terminated = true;
    child.SendSignal(signalNumber);
}

void EncoderProcess::Run::CloseInput() {
    std::lock_guard<std::mutex> lock(mutex);
    inputClosed = true;
    child.CloseInput();
}

EncoderProcess::~EncoderProcess() {
    if (IsWorkerRunning()) {
        // The end of its input stops the encoder as cleanly as OptCode "q" does.
        RequestStop();
        m_run->CloseInput();
    }
    WaitForWorker(kStopGraceMs);
}

int EncoderProcess::BuildRunCommand(const std::string& sourcePath, std::string& outputPath,
                                    const ProfileParameters& parameters, std::string& commandLine,
                                    double& duration) {
    const std::string problem = ProfileValueCheck::Check(parameters);
    if (!problem.empty()) {
        Log("Refused the profile: " + problem);
        return START_BAD_PROFILE;
    }
    MediaInfo info;
    const int probed = MediaProbe::Probe(sourcePath, info);
    if (probed != 0) {
        return probed;
    }
    if (parameters.itemType == PROFILE_ITEM_AUDIO && !info.HasAudioDecoder(0)) {
        return START_NO_AUDIO;
    }
    if (parameters.itemType == PROFILE_ITEM_VIDEO && !info.HasVideoDecoder(0)) {
        return START_NO_VIDEO;
    }
    duration = info.GetDuration();
    commandLine = EncoderCommand::BuildCommandLine(info, outputPath, parameters);
    return START_OK;
}

int EncoderProcess::Start(const std::string& sourcePath, std::string& outputPath,
                          const ProfileParameters& parameters,
                          std::shared_ptr<ConversionProgress> progress) {
    if (IsWorkerRunning()) {
        return START_THREAD_FAILED;
    }
    std::string commandLine;
    double duration = 0.0;
    const int built = BuildRunCommand(sourcePath, outputPath, parameters, commandLine, duration);
    if (built != START_OK) {
        return built;
    }
    progress->SetDuration(duration);
    progress->SetTime(0.0);
    progress->SetOutputPath(outputPath);
    PrepareRun(commandLine, std::move(progress));
    return StartWorker();
}

void EncoderProcess::PrepareRun(const std::string& commandLine,
                                std::shared_ptr<ConversionProgress> progress) {
    WaitForWorker(-1);
    m_run = std::make_shared<Run>();
    m_run->commandLine = commandLine;
    m_run->progress = std::move(progress);
    m_commandLine = commandLine;
}

int EncoderProcess::StartWorker() {
    if (!m_run || m_worker.joinable()) {
        return START_THREAD_FAILED;
    }
    // The worker holds its run, so the run outlives whichever of the two ends last.
    std::shared_ptr<Run> run = m_run;
    try {
        m_worker = std::thread([run] { run->Execute(); });
    } catch (const std::system_error&) {
        run->Finish(ConversionOutcome::Failed, -1);
        return START_THREAD_FAILED;
    }
    return START_OK;
}

void EncoderProcess::RequestStop() {
    if (m_run) {
        m_run->stopRequested.store(true);
    }
}

void EncoderProcess::WaitForWorker(int timeoutMs) {
    if (!m_worker.joinable()) {
        return;
    }
    if (!m_run->WaitOver(timeoutMs)) {
        m_run->Signal(SIGTERM);
        if (!m_run->WaitOver(kKillGraceMs)) {
            m_run->Signal(SIGKILL);
        }
    }
    m_worker.join();
}

bool EncoderProcess::IsWorkerRunning() const {
    if (!m_worker.joinable()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_run->mutex);
    return !m_run->over;
}

int EncoderProcess::RunEncoder() {
    return m_run ? m_run->Execute() : WORKER_NO_PROCESS;
}

void EncoderProcess::ConsumeOutput(const std::string& chunk) {
    if (m_run) {
        m_run->Consume(chunk);
    }
}
