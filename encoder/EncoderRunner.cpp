#include "encoder/EncoderRunner.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "contract/EncoderContract.h"
#include "encoder/LineSplitter.h"
#include "encoder/OptionTranslator.h"
#include "encoder/ProgressReport.h"
#include "encoder/StopSource.h"
#include "mvutil/CChildProcess.h"
#include "mvutil/CStringUtil.h"
#include "mvutil/CTempDirectory.h"

namespace {

using Clock = std::chrono::steady_clock;

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void PrintLine(const std::string& line) {
    Print(line + "\r\n");
}

// The option word in ffmpeg's "Unrecognized option 'xyz'.", or empty.
std::string RefusedOption(const std::string& line) {
    static const std::string marker = "Unrecognized option '";
    const auto at = line.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const auto start = at + marker.size();
    return "-" + line.substr(start, line.find('\'', start) - start);
}

bool IsProgressLike(const std::string& line) {
    const std::string lower = CStringUtil::ToLower(line);
    return lower.rfind(EncoderContract::FRAME_PREFIX, 0) == 0 ||
           lower.rfind(EncoderContract::SIZE_PREFIX, 0) == 0;
}

int MillisecondsUntil(Clock::time_point when) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A file name pattern of an image sequence names no single file.
bool OutputMissing(const std::string& path) {
    std::error_code ignored;
    return path.find('%') == std::string::npos && !std::filesystem::exists(path, ignored);
}

}  // namespace

int EncoderRunner::Run(const std::vector<std::string>& words) {
    std::unique_ptr<CTempDirectory> passFolder;
    std::string passLogPrefix;
    if (OptionTranslator::UsesPassLog(words)) {
        passFolder = std::make_unique<CTempDirectory>("morvane-pass-");
        if (passFolder->GetPath().empty()) {
            PrintLine("convert: cannot make a private folder for the pass log");
            return EncoderContract::EXIT_ENCODER_FAILED;
        }
        passLogPrefix = passFolder->GetPath() + "/pass";
    }
    OptionTranslator::Result translation;
    if (OptionTranslator::Translate(words, passLogPrefix, translation) != OptionTranslator::kOk) {
        PrintLine(translation.error);
        return EncoderContract::EXIT_USAGE;
    }
    const std::string ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) {
        PrintLine(
            std::string("convert: ffmpeg not found: install the ffmpeg package (or name it in ") +
            kFfmpegVariable + ")");
        return EncoderContract::EXIT_NO_ENCODER;
    }

    std::vector<std::vector<std::string>> runs;
    if (!translation.firstPass.empty()) {
        runs.push_back(translation.firstPass);
    }
    runs.push_back(translation.arguments);
    // With two passes each covers half of the progress span.
    const double scale = 1.0 / runs.size();
    Pass pass;
    for (std::vector<std::string>& arguments : runs) {
        arguments.insert(arguments.begin(), ffmpeg);
        if (RunFfmpeg(arguments, pass.shownSeconds, scale, pass) != 0) {
            PrintLine("convert: cannot start ffmpeg (" + ffmpeg + ")");
            return EncoderContract::EXIT_NO_ENCODER;
        }
        if (!pass.refusedOption.empty()) {
            PrintLine("convert: unknown option " + pass.refusedOption);
            return EncoderContract::EXIT_USAGE;
        }
        if (pass.stopped || IsStopAsked()) {
            PrintLine("convert: stopped");
            return EncoderContract::EXIT_STOPPED;
        }
        if (pass.exitCode != 0) {
            break;
        }
    }
    if (pass.exitCode == 0 && !OutputMissing(translation.outputPath)) {
        return EncoderContract::EXIT_COMPLETE;
    }
    const std::string how = pass.termSignal != 0
                                ? "killed by signal " + std::to_string(pass.termSignal)
                                : "exit " + std::to_string(pass.exitCode);
    PrintLine("convert: encoding failed (ffmpeg " + how + ")" +
              (pass.lastMessage.empty() ? std::string() : ": " + pass.lastMessage));
    return EncoderContract::EXIT_ENCODER_FAILED;
}

bool EncoderRunner::IsStopAsked() {
    return m_outside.GetTerminationSignal() != 0 || m_outside.IsStarterGone() ||
           (m_stopSource != nullptr && m_stopSource->IsStopRequested());
}

int EncoderRunner::RunFfmpeg(const std::vector<std::string>& arguments, double offsetSeconds,
                             double scale, Pass& pass) {
    pass = Pass();
    pass.shownSeconds = offsetSeconds;
    CChildProcess child;
    if (child.Start(arguments, CChildProcess::kSeparateError | CChildProcess::kEndWithStarter) !=
        CChildProcess::kOk) {
        return -1;
    }
    ProgressReport progress(offsetSeconds, scale);
    LineSplitter progressLines;
    LineSplitter messageLines;
    const auto onProgress = [&](const std::string& line) {
        const std::string report = progress.TakeLine(line);
        if (!report.empty()) {
            Print(report);
            pass.shownSeconds = progress.GetShownSeconds();
        }
    };
    const auto onMessage = [&](const std::string& line) {
        // ffmpeg's own closing statistics line would read as progress with a clock time that
        // is not in seconds; the progress stream has already said the same.
        if (IsProgressLike(line)) {
            return;
        }
        PrintLine(line);
        pass.lastMessage = line;
        if (pass.refusedOption.empty()) {
            pass.refusedOption = RefusedOption(line);
        }
    };

    const auto pollInterval = std::chrono::milliseconds(EncoderContract::STOP_POLL_INTERVAL_MS);
    Clock::time_point nextPoll = Clock::now();
    Clock::time_point nextStep = Clock::time_point::max();
    int signalsSent = 0;
    bool outputOpen = true;
    while (true) {
        const bool running = child.IsRunning();
        if (!outputOpen && !running) {
            break;
        }
        const Clock::time_point now = Clock::now();
        if (now >= nextPoll) {
            nextPoll = now + pollInterval;
            if (!pass.stopped && IsStopAsked()) {
                // "q" lets ffmpeg finish the file; signals are for an ffmpeg that does not.
                pass.stopped = true;
                child.WriteInput(std::string(EncoderContract::OPTCODE_STOP));
                nextStep = now + std::chrono::milliseconds(kQuitGraceMs);
            }
        }
        if (now >= nextStep && signalsSent < 2) {
            child.SendSignal(signalsSent == 0 ? SIGTERM : SIGKILL);
            ++signalsSent;
            nextStep = signalsSent < 2 ? now + std::chrono::milliseconds(kTerminateGraceMs)
                                       : Clock::time_point::max();
        }
        const int wait = MillisecondsUntil(std::min(nextPoll, nextStep));
        if (outputOpen) {
            std::string output;
            std::string error;
            const int got = child.Read(output, error, running ? wait : 0);
            progressLines.Feed(output, onProgress);
            messageLines.Feed(error, onMessage);
            // Once ffmpeg has ended, all it wrote is in the pipes; a pipe still open after that
            // is held by some process it left behind, and is not waited for.
            outputOpen = got != CChildProcess::kEndOfOutput && (running || got > 0);
        } else {
            child.Wait(wait);
        }
    }
    progressLines.Finish(onProgress);
    messageLines.Finish(onMessage);
    pass.exitCode = child.GetExitCode();
    pass.termSignal = child.GetTermSignal();
    return 0;
}

std::string EncoderRunner::FindFfmpeg() {
    const char* chosen = std::getenv(kFfmpegVariable);
    return CChildProcess::FindProgram(chosen != nullptr && *chosen != '\0' ? chosen : "ffmpeg");
}
