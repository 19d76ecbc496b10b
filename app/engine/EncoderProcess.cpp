#include "engine/EncoderProcess.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

#include "contract/ConfigSeconds.h"
#include "contract/EncoderContract.h"
#include "contract/EncoderStopTiming.h"
#include "contract/ProgressLine.h"
#include "engine/AppSettings.h"
#include "engine/RunPreparation.h"
#include "engine/StartResult.h"
#include "mvutil/CChildProcess.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CLineSplitter.h"
#include "mvutil/CSimpleLogger.h"
#include "mvutil/CStringUtil.h"

namespace {

// How often the worker looks at the stop request and the termination schedule while it waits
// for output.
constexpr int kTickMs = 100;

}  // namespace

struct EncoderProcess::Run {
    std::string commandLine;
    std::string outputRule;
    // The source's facts for the encoder (EncoderContract::SOURCE_FACTS_VARIABLE); empty: none.
    std::string sourceFacts;
    std::shared_ptr<ConversionProgress> progress;
    // The encoder ends its lines with "\r"; a "\n" after it is left out.
    CLineSplitter lines{"\r", "\n"};
    // The reason the encoder gave in its failure line, as it wrote it.
    std::string failureReason;
    StopTiming stopTiming;
    // When the encoder last printed anything; silent for the limit, it is frozen and ended.
    std::chrono::steady_clock::time_point lastHeard;
    bool silenced = false;

    // The owner's thread writes the stop request to the encoder's input while the worker reads
    // the output: the input and these flags are guarded by the mutex, everything else of the
    // child belongs to the worker.
    std::mutex mutex;
    std::condition_variable overChanged;
    CChildProcess child;
    bool started = false;
    bool stopRequested = false;
    bool stopWritten = false;
    bool over = false;

    // Held while the worker logs or reports its end: once its owner has let go of the run,
    // neither happens again.
    std::mutex ownerMutex;
    bool orphaned = false;
    std::function<void()> onEnded;

    WorkerResult Execute();
    void Supervise();
    void Consume(const std::string& chunk);
    void EndLine(const std::string& line, std::string& latestProgress);
    ConversionOutcome Judge(bool faulted, std::string& reason);
    void Finish(ConversionOutcome outcome, int exitStatus, const std::string& reason);
    void Log(const std::string& text);

    void RequestStop();
    bool IsStopRequested();
    void WriteStopLocked();
    bool IsOver();
    bool WaitOver(int timeoutMs);
    void SetOnEnded(std::function<void()> callback);
    void Orphan();
};

EncoderProcess::WorkerResult EncoderProcess::Run::Execute() {
    std::vector<std::string> arguments;
    CCommandLineUtil::SplitArguments(commandLine, arguments);
    CChildProcess::Result result = CChildProcess::Result::CannotStart;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Standard error shares the output pipe; standard input carries only a stop request,
        // and its end of file tells the encoder that this program is gone.
        std::vector<std::string> environment;
        if (!outputRule.empty()) {
            environment.push_back(std::string(EncoderContract::OUTPUT_RULE_VARIABLE) + "=" +
                                  outputRule);
        }
        if (!sourceFacts.empty()) {
            environment.push_back(std::string(EncoderContract::SOURCE_FACTS_VARIABLE) + "=" +
                                  sourceFacts);
        }
        result = child.Start(arguments, 0, environment);
        started = result == CChildProcess::Result::Ok;
        if (started && stopRequested) {
            WriteStopLocked();
        }
    }
    if (result != CChildProcess::Result::Ok) {
        // The facility makes every pipe in one step, so a pipe failure is reported as the first.
        const bool pipeFailed = result == CChildProcess::Result::PipeFailed;
        const std::string message =
            pipeFailed ? "Error On CreatePipe Out." : "Error On CreateProcess.";
        Log(message);
        progress->SetLastErrorLine(message);
        Finish(ConversionOutcome::Failed, -1, message);
        return pipeFailed ? WorkerResult::NoOutputPipe : WorkerResult::NoProcess;
    }
    bool faulted = false;
    try {
        Supervise();
    } catch (const std::exception&) {
        faulted = true;
    }
    if (faulted) {
        Log("Error detected.");
        {
            // End of input without a stop request: the encoder abandons its run.
            std::lock_guard<std::mutex> lock(mutex);
            child.CloseInput();
        }
        child.ScheduleTermination(stopTiming.stopGraceMs, stopTiming.killGraceMs);
        try {
            child.ReadToEnd([](const std::string&, const std::string&) {}, kTickMs, [] {});
        } catch (const std::exception&) {
            // The child's own destructor ends and reaps it.
        }
    }
    std::string reason;
    const ConversionOutcome outcome = Judge(faulted, reason);
    Finish(outcome, child.HasExited() ? child.GetExitCode() : -1, reason);
    return WorkerResult::Ok;
}

void EncoderProcess::Run::Supervise() {
    bool terminationScheduled = false;
    lastHeard = std::chrono::steady_clock::now();
    child.ReadToEnd(
        [this](const std::string& output, const std::string&) {
            lastHeard = std::chrono::steady_clock::now();
            Consume(output);
        },
        kTickMs,
        [this, &terminationScheduled] {
            if (!terminationScheduled && IsStopRequested()) {
                terminationScheduled = true;
                child.ScheduleTermination(stopTiming.stopGraceMs, stopTiming.killGraceMs);
            }
            // A stopped (SIGSTOP) or hung encoder would hold the run for ever; SIGKILL ends it
            // even when it is stopped.
            if (!silenced && stopTiming.silenceLimitMs > 0 &&
                std::chrono::steady_clock::now() - lastHeard >=
                    std::chrono::milliseconds(stopTiming.silenceLimitMs)) {
                silenced = true;
                child.ScheduleTermination(0, stopTiming.killGraceMs);
            }
        });
    // A last line without its line end still counts.
    std::string latestProgress;
    lines.Finish([&](const std::string& line) { EndLine(line, latestProgress); });
    if (!latestProgress.empty()) {
        progress->ParseProgressLine(latestProgress);
    }
}

void EncoderProcess::Run::Consume(const std::string& chunk) {
    // Only the latest position of a chunk matters.
    std::string latestProgress;
    lines.Feed(chunk, [&](const std::string& line) { EndLine(line, latestProgress); });
    if (!latestProgress.empty()) {
        progress->ParseProgressLine(latestProgress);
    }
}

void EncoderProcess::Run::EndLine(const std::string& line, std::string& latestProgress) {
    // Lower case serves the reading of progress only; every line is kept as it was written.
    std::string lower = CStringUtil::ToLower(line);
    if (ProgressLine::IsProgress(lower)) {
        latestProgress = std::move(lower);
    } else if (line.rfind(EncoderContract::OUTPUT_LINE_PREFIX, 0) == 0) {
        // The name was taken during the run and the output has another.
        progress->SetOutputPath(line.substr(EncoderContract::OUTPUT_LINE_PREFIX.size()));
    } else if (line.rfind(EncoderContract::WARNING_PREFIX, 0) == 0) {
        progress->SetWarning(line.substr(EncoderContract::WARNING_PREFIX.size()));
    } else if (!line.empty()) {
        progress->SetLastErrorLine(line);
        if (line.rfind(EncoderContract::FAILURE_PREFIX, 0) == 0) {
            failureReason = line.substr(EncoderContract::FAILURE_PREFIX.size());
        }
    }
    Log(line);
}

ConversionOutcome EncoderProcess::Run::Judge(bool faulted, std::string& reason) {
    const int exitStatus = child.HasExited() ? child.GetExitCode() : -1;
    const std::string output = progress->GetOutputPath();
    if (!faulted && exitStatus == EncoderContract::EXIT_COMPLETE &&
        CFileUtil::GetIsFileCanRead(output)) {
        return ConversionOutcome::Succeeded;
    }
    // An encoder that had to be ended did not finish its output.
    if (silenced) {
        reason = "the encoder printed nothing for " +
                 ConfigSeconds::DescribeMs(stopTiming.silenceLimitMs) +
                 " (frozen or stopped) and had to be ended";
    } else if (child.WasTerminated()) {
        reason = "the encoder did not end within " +
                 ConfigSeconds::DescribeMs(stopTiming.stopGraceMs) +
                 " of the stop and had to be ended";
    } else if (faulted) {
        reason = "Error detected.";
    } else if (child.GetTermSignal() != 0) {
        reason = "the encoder was ended by signal " + std::to_string(child.GetTermSignal());
    } else if (exitStatus == EncoderContract::EXIT_STOPPED) {
        return ConversionOutcome::Stopped;
    } else if (exitStatus == EncoderContract::EXIT_COMPLETE) {
        reason = "the encoder left no readable file at " + output;
    } else if (!failureReason.empty()) {
        reason = failureReason;
    } else {
        reason = progress->GetLastErrorLine();
        if (reason.empty()) {
            reason = "the encoder ended with exit status " + std::to_string(exitStatus);
        }
    }
    return ConversionOutcome::Failed;
}

void EncoderProcess::Run::Finish(ConversionOutcome outcome, int exitStatus,
                                 const std::string& reason) {
    progress->Finish(outcome, exitStatus, reason);
    {
        std::lock_guard<std::mutex> lock(mutex);
        over = true;
    }
    overChanged.notify_all();
    std::lock_guard<std::mutex> owner(ownerMutex);
    if (!orphaned && onEnded) {
        onEnded();
    }
}

void EncoderProcess::Run::Log(const std::string& text) {
    std::lock_guard<std::mutex> owner(ownerMutex);
    if (!orphaned) {
        CSimpleLogger::GetInstance()->Logger(text, LOG_INFO, false, false);
    }
}

void EncoderProcess::Run::RequestStop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopRequested = true;
    // Written at once rather than by the worker, so that the request is in the pipe even when
    // this program ends right after asking.
    if (started && !over) {
        WriteStopLocked();
    }
}

void EncoderProcess::Run::WriteStopLocked() {
    if (!stopWritten) {
        stopWritten = true;
        child.WriteInput(std::string(EncoderContract::STOP_LINE));
    }
}

bool EncoderProcess::Run::IsStopRequested() {
    std::lock_guard<std::mutex> lock(mutex);
    return stopRequested;
}

bool EncoderProcess::Run::IsOver() {
    std::lock_guard<std::mutex> lock(mutex);
    return over;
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

void EncoderProcess::Run::SetOnEnded(std::function<void()> callback) {
    std::lock_guard<std::mutex> owner(ownerMutex);
    onEnded = std::move(callback);
}

void EncoderProcess::Run::Orphan() {
    std::lock_guard<std::mutex> owner(ownerMutex);
    orphaned = true;
    onEnded = nullptr;
}

EncoderProcess::StopTiming EncoderProcess::StopTiming::ForRunSettings(const RunSettings& settings) {
    StopTiming timing;
    timing.stopGraceMs = settings.EngineStopGraceMs();
    timing.silenceLimitMs = settings.EngineSilenceLimitMs();
    return timing;
}

EncoderProcess::EncoderProcess()
    : m_stopTiming(StopTiming::ForRunSettings(AppSettings::GetRunSettings())) {}

EncoderProcess::~EncoderProcess() {
    ReleaseRuns();
}

int EncoderProcess::Start(const std::string& sourcePath, std::string& outputPath,
                          const ProfileParameters& parameters,
                          std::shared_ptr<ConversionProgress> progress, const MediaInfo* facts) {
    std::string commandLine;
    double duration = 0.0;
    SizePlan plan;
    std::string encoderFacts;
    const int built = RunPreparation::Prepare(sourcePath, outputPath, parameters, commandLine,
                                              duration, &plan, facts, &encoderFacts);
    progress->SetSizePlan(plan);
    if (built != ToCode(StartResult::Ok)) {
        return built;
    }
    progress->SetDuration(duration);
    progress->SetTime(0.0);
    progress->SetOutputPath(outputPath);
    PrepareRun(commandLine, std::move(progress), OutputRule(parameters), encoderFacts);
    return StartWorker();
}

std::string EncoderProcess::OutputRule(const ProfileParameters& parameters) {
    switch (parameters.renameIfExists) {
        case 1:
            return std::string(EncoderContract::OUTPUT_RULE_FREE) + parameters.renamePostfix;
        case ProfileParameters::kKeepExisting:
            return std::string(EncoderContract::OUTPUT_RULE_KEEP);
        default:
            return std::string(EncoderContract::OUTPUT_RULE_REPLACE);
    }
}

void EncoderProcess::PrepareRun(const std::string& commandLine,
                                std::shared_ptr<ConversionProgress> progress,
                                const std::string& outputRule, const std::string& sourceFacts) {
    JoinEndedRuns();
    if (m_current.thread.joinable()) {
        if (m_current.run->IsOver()) {
            m_current.thread.join();
        } else {
            // The replaced run goes on ending by itself; its end is no longer reported.
            m_current.run->RequestStop();
            m_current.run->SetOnEnded(nullptr);
            m_ending.push_back(std::move(m_current));
        }
    }
    m_current = Worker{std::make_shared<Run>(), std::thread()};
    m_current.run->commandLine = commandLine;
    m_current.run->outputRule = outputRule;
    m_current.run->sourceFacts = sourceFacts;
    m_current.run->progress = std::move(progress);
    m_current.run->onEnded = m_onRunEnded;
    m_current.run->stopTiming = m_stopTiming;
    m_commandLine = commandLine;
}

int EncoderProcess::StartWorker() {
    if (!m_current.run || m_current.thread.joinable()) {
        return ToCode(StartResult::ThreadFailed);
    }
    // The worker holds its run, so the run outlives whichever of the two ends last.
    std::shared_ptr<Run> run = m_current.run;
    try {
        m_current.thread = std::thread([run] { run->Execute(); });
    } catch (const std::system_error&) {
        // The caller learns of this from the result, not from the callback.
        run->SetOnEnded(nullptr);
        run->Finish(ConversionOutcome::Failed, -1, "the worker thread could not be started");
        return ToCode(StartResult::ThreadFailed);
    }
    return ToCode(StartResult::Ok);
}

void EncoderProcess::SetRunEndedCallback(std::function<void()> callback) {
    m_onRunEnded = std::move(callback);
    if (m_current.run && !m_current.run->IsOver()) {
        m_current.run->SetOnEnded(m_onRunEnded);
    }
}

void EncoderProcess::RequestStop() {
    if (m_current.run) {
        m_current.run->RequestStop();
    }
}

bool EncoderProcess::WaitForWorker(int timeoutMs) {
    if (!m_current.thread.joinable()) {
        return true;
    }
    if (!m_current.run->WaitOver(timeoutMs)) {
        return false;
    }
    m_current.thread.join();
    return true;
}

bool EncoderProcess::IsWorkerRunning() const {
    return m_current.thread.joinable() && !m_current.run->IsOver();
}

void EncoderProcess::ReleaseRuns() {
    m_ending.push_back(std::move(m_current));
    m_current = Worker();
    for (Worker& worker : m_ending) {
        if (!worker.thread.joinable()) {
            continue;
        }
        if (worker.run->IsOver()) {
            worker.thread.join();
            continue;
        }
        // Its thread outlives this object: it goes on stopping the encoder, touching only the
        // run and its record.
        worker.run->RequestStop();
        worker.run->Orphan();
        worker.thread.detach();
    }
    m_ending.clear();
}

void EncoderProcess::JoinEndedRuns() {
    for (auto worker = m_ending.begin(); worker != m_ending.end();) {
        if (worker->run->IsOver()) {
            worker->thread.join();
            worker = m_ending.erase(worker);
        } else {
            ++worker;
        }
    }
}

EncoderProcess::WorkerResult EncoderProcess::RunEncoder() {
    return m_current.run ? m_current.run->Execute() : WorkerResult::NoProcess;
}

void EncoderProcess::ConsumeOutput(const std::string& chunk) {
    if (m_current.run) {
        m_current.run->Consume(chunk);
    }
}
