#include "encoder/EncoderRunner.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "contract/EncoderContract.h"
#include "encoder/OptionTranslator.h"
#include "encoder/ProgressReport.h"
#include "encoder/SizeFit.h"
#include "encoder/StopSource.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CChildProcess.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CPartialFile.h"
#include "mvutil/CStringUtil.h"
#include "mvutil/CTempDirectory.h"

namespace {

using LineSplitter = EncoderContract::LineSplitter;

// Lines of ffmpeg's own: a "\n" ends them, and so does the "\r" of a redrawn status line.
constexpr std::string_view kFfmpegLineEnds = "\r\n";
// ffmpeg tags every line with its level, so that the cause of a failure can be told from
// chatter; the tag is taken off again before the line is passed on.
constexpr std::array<std::string_view, 2> kLogLevel = {"-loglevel", "level+info"};
constexpr std::array<std::string_view, 9> kLevels = {
    "quiet", "panic", "fatal", "error", "warning", "info", "verbose", "debug", "trace"};
// Levels that name a cause.
constexpr std::array<std::string_view, 3> kErrorLevels = {"panic", "fatal", "error"};
// ffmpeg's closing words after any failure, which name no cause.
constexpr std::string_view kGenericFailure = "Conversion failed!";
// How ffmpeg starts an error in writing a packet to the output.
constexpr std::string_view kWriteFailure = "av_interleaved_write_frame()";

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

// One line of ffmpeg's log: "[error] text", or "[name @ 0x...] [error] text" for a line of
// one of its parts.
struct FfmpegLine {
    std::string_view level;  // empty for a line without a tag
    std::string shown;       // the line without its level tag, as it is passed on
    std::string message;     // without the part's name either
};

FfmpegLine ParseFfmpegLine(const std::string& line) {
    std::size_t at = 0;
    if (line.rfind('[', 0) == 0) {
        const std::size_t close = line.find("] ");
        if (close != std::string::npos && line.find(" @ ") < close) {
            at = close + 2;
        }
    }
    FfmpegLine parsed{{}, line, line.substr(at)};
    const std::size_t close = line.compare(at, 1, "[") == 0 ? line.find("] ", at) : line.npos;
    if (close == std::string::npos) {
        return parsed;
    }
    const auto known = std::find(kLevels.begin(), kLevels.end(),
                                 std::string_view(line).substr(at + 1, close - at - 1));
    if (known != kLevels.end()) {
        parsed.level = *known;
        parsed.shown = line.substr(0, at) + line.substr(close + 2);
        parsed.message = line.substr(close + 2);
    }
    return parsed;
}

// The cause in an error line: ffmpeg ends a failed step's line with ": " and the system's or its
// own words for what went wrong ("Error writing trailer of x.mp4: No space left on device").
std::string Cause(const std::string& line) {
    const std::size_t colon = line.rfind(": ");
    return colon == std::string::npos || colon + 2 == line.size() ? line : line.substr(colon + 2);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Why ffmpeg failed, in its own words where it gave any.
std::string FfmpegReason(int exitCode, int termSignal, const std::string& outputError,
                         const std::string& lastError, const std::string& lastMessage) {
    if (termSignal != 0) {
        return "ffmpeg was killed by signal " + std::to_string(termSignal);
    }
    if (!outputError.empty()) {
        return Cause(outputError);
    }
    if (!lastError.empty()) {
        return Cause(lastError);
    }
    if (!lastMessage.empty()) {
        return lastMessage;
    }
    return exitCode == 0 ? std::string("ffmpeg wrote no output")
                         : "ffmpeg ended with exit status " + std::to_string(exitCode);
}

// Whether the output holds anything. An image-sequence pattern names no single file.
bool HasOutput(const std::string& path) {
    std::error_code ignored;
    if (path.find('%') != std::string::npos) {
        return true;
    }
    return std::filesystem::exists(path, ignored) &&
           (!std::filesystem::is_regular_file(path, ignored) ||
            std::filesystem::file_size(path, ignored) > 0);
}

// Only a regular file is read twice: from a pipe or a device the probe would take what ffmpeg
// must read.
int ReadSource(const std::string& path, MediaInfo& info) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored) ? MediaProbe::Probe(path, info) : -1;
}

}  // namespace

EncoderRunner::EncoderRunner(StopSource* stopSource)
    : m_stopSource(stopSource), m_outside(std::string(EncoderContract::STOP_LINE)) {}

int EncoderRunner::Run(const std::vector<std::string>& words) {
    std::unique_ptr<CTempDirectory> passFolder;
    std::string passLogPrefix;
    if (OptionTranslator::UsesPassLog(words)) {
        passFolder = std::make_unique<CTempDirectory>("morvane-pass-");
        if (passFolder->GetPath().empty()) {
            return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                        "cannot make a private folder for the pass log");
        }
        passLogPrefix = passFolder->GetPath() + "/pass";
    }
    OptionTranslator::Result translation;
    if (OptionTranslator::Translate(words, passLogPrefix, translation, ReadSource) !=
        OptionTranslator::kOk) {
        // The translator's explanation names the program already.
        const std::string named = "convert: ";
        std::string& reason = translation.error;
        return Fail(EncoderContract::EXIT_USAGE,
                    reason.rfind(named, 0) == 0 ? reason.substr(named.size()) : reason);
    }
    const std::string ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) {
        return Fail(EncoderContract::EXIT_NO_ENCODER,
                    std::string("ffmpeg not found: install the ffmpeg package (or name it in ") +
                        kFfmpegVariable + ")");
    }

    // ffmpeg writes a file of the final name's kind under a temporary name, which it may
    // overwrite, as the name is this run's own. A pattern for many files, and a device or a
    // pipe, are written in place.
    const std::string finalPath = translation.outputPath;
    const long long sizeLimit = translation.sizeLimit;
    CPartialFile partial;
    if (finalPath.find('%') == std::string::npos && CPartialFile::CanStandFor(finalPath)) {
        std::error_code ignored;
        if (!translation.overwrite && std::filesystem::exists(finalPath, ignored)) {
            return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                        "File '" + finalPath + "' already exists");
        }
        const int created = partial.Create(finalPath);
        if (created != CPartialFile::kOk) {
            return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                        "cannot write " + finalPath + ": " + CPartialFile::Describe(created));
        }
    } else if (sizeLimit > 0) {
        // Only a file of its own can be measured before it counts.
        return Fail(EncoderContract::EXIT_USAGE,
                    "a size limit needs an output file of its own, not " + finalPath);
    }
    m_writtenPath = partial.GetPath().empty() ? finalPath : partial.GetPath();
    const std::string& writtenPath = m_writtenPath;
    // ffmpeg finished the file only when it said nothing against writing it.
    const auto finished = [&writtenPath](const Pass& done) {
        return done.exitCode == 0 && done.termSignal == 0 && done.outputError.empty() &&
               HasOutput(writtenPath);
    };
    const auto failToName = [&](int result) {
        return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                    "cannot name the output " + finalPath + ": " + CPartialFile::Describe(result));
    };
    // What the limit leaves of the output: true when it may keep its final name.
    const auto withinLimit = [&](long long& bytes) {
        std::error_code ignored;
        bytes = static_cast<long long>(std::filesystem::file_size(writtenPath, ignored));
        return sizeLimit <= 0 || bytes <= sizeLimit;
    };

    std::vector<std::string> attemptWords = words;
    Pass pass;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0 && OptionTranslator::Translate(attemptWords, passLogPrefix, translation,
                                                       ReadSource) != OptionTranslator::kOk) {
            return Fail(EncoderContract::EXIT_USAGE, translation.error);
        }
        if (!partial.GetPath().empty()) {
            translation.arguments.back() = "file:" + partial.GetPath();
            const auto keep = std::find(translation.arguments.begin(), translation.arguments.end(),
                                        std::string("-n"));
            if (keep != translation.arguments.end()) {
                *keep = "-y";
            }
        }
        std::vector<std::vector<std::string>> runs;
        if (!translation.firstPass.empty()) {
            runs.push_back(translation.firstPass);
        }
        runs.push_back(translation.arguments);
        // The passes share the attempt's part of the progress span; under a size limit the
        // first attempt leaves room for the retries, so the position only ever grows.
        const double share = sizeLimit > 0 ? SizeFit::SpanEnd(attempt) -
                                                 (attempt > 0 ? SizeFit::SpanEnd(attempt - 1) : 0)
                                           : 1.0;
        const double scale = share / runs.size();
        for (std::vector<std::string>& arguments : runs) {
            arguments.insert(arguments.begin(), kLogLevel.begin(), kLogLevel.end());
            arguments.insert(arguments.begin(), ffmpeg);
            if (RunFfmpeg(arguments, pass.shownSeconds, scale, pass) != 0) {
                return Fail(EncoderContract::EXIT_NO_ENCODER,
                            "cannot start ffmpeg (" + ffmpeg + ")");
            }
            if (!pass.refusedOption.empty()) {
                return Fail(EncoderContract::EXIT_USAGE, "unknown option " + pass.refusedOption);
            }
            const StopKind later = pass.stopAsked || pass.abandoned ? StopKind::None : PollStops();
            if (pass.abandoned || later == StopKind::Abandon) {
                return Fail(EncoderContract::EXIT_ENCODER_FAILED, m_abandonReason);
            }
            if (pass.stopAsked || later == StopKind::Finalise) {
                if (pass.terminated) {
                    return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                                "ffmpeg did not finish the file within " +
                                    std::to_string(EncoderContract::QUIT_GRACE_MS / 1000) +
                                    " s of the stop and had to be ended");
                }
                if (pass.exitCode != 0 || pass.termSignal != 0 || !pass.outputError.empty()) {
                    break;
                }
                // Stopped in a first pass, nothing has been written yet; a part over the
                // limit is not kept either.
                long long bytes = 0;
                if (&arguments == &runs.back() && finished(pass) && withinLimit(bytes)) {
                    const int named = FinishOutput(partial, translation.overwrite);
                    if (named != 0) {
                        return failToName(named);
                    }
                }
                PrintLine(std::string(EncoderContract::STOPPED_LINE));
                return EncoderContract::EXIT_STOPPED;
            }
            if (pass.exitCode != 0 || pass.termSignal != 0) {
                break;
            }
        }
        if (!finished(pass)) {
            break;
        }
        long long bytes = 0;
        if (withinLimit(bytes)) {
            const int named = FinishOutput(partial, translation.overwrite);
            if (named != 0) {
                return failToName(named);
            }
            // The output stands for the source, so it sorts with it by date. A time that
            // cannot be set loses nothing of the conversion.
            CFileUtil::CopyFileModifyTime(translation.sourcePath, finalPath);
            return EncoderContract::EXIT_COMPLETE;
        }
        const std::string over = std::to_string(bytes) + " bytes, over the limit of " +
                                 std::to_string(sizeLimit) + " bytes";
        if (attempt == SizeFit::kMaxRetries ||
            !SizeFit::ScaleRates(attemptWords, SizeFit::RetryFactor(sizeLimit, bytes))) {
            partial.Discard();
            return Fail(EncoderContract::EXIT_ENCODER_FAILED, "the output came to " + over);
        }
        PrintLine("convert: the output came to " + over + "; converting again at lower rates");
    }
    std::string reason = FfmpegReason(pass.exitCode, pass.termSignal, pass.outputError,
                                      pass.lastError, pass.lastMessage);
    ReplaceAll(reason, partial.GetPath(), finalPath);
    return Fail(EncoderContract::EXIT_ENCODER_FAILED, reason);
}

int EncoderRunner::FinishOutput(CPartialFile& partial, bool overwrite) {
    if (partial.GetPath().empty()) {
        return 0;
    }
    return partial.Commit(overwrite);
}

int EncoderRunner::Fail(int status, const std::string& reason) {
    PrintLine(std::string(EncoderContract::FAILURE_PREFIX) + reason);
    return status;
}

EncoderRunner::StopKind EncoderRunner::PollStops() {
    const bool stopLine = m_outside.IsStopLineReceived();
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        if (m_outside.WasSignalCaught(signalNumber)) {
            m_abandonReason = "ended by signal " + std::to_string(signalNumber) +
                              " before the output was complete";
            return StopKind::Abandon;
        }
    }
    if (!stopLine && m_outside.IsStarterGone()) {
        m_abandonReason = "the program that started the conversion has gone";
        return StopKind::Abandon;
    }
    if (stopLine || m_outside.WasSignalCaught(SIGINT) ||
        (m_stopSource != nullptr && m_stopSource->IsStopRequested())) {
        return StopKind::Finalise;
    }
    return StopKind::None;
}

void EncoderRunner::ActOnStops(CChildProcess& ffmpeg, Pass& pass) {
    const StopKind stop = pass.abandoned ? StopKind::None : PollStops();
    if (stop == StopKind::Abandon) {
        // Nothing of an abandoned run is kept, so there is nothing to let ffmpeg finish.
        pass.abandoned = true;
        ffmpeg.SendSignal(SIGKILL);
    } else if (stop == StopKind::Finalise && !pass.stopAsked) {
        // "q" lets ffmpeg finish the file; signals are for an ffmpeg that does not.
        pass.stopAsked = true;
        ffmpeg.WriteInput(std::string(EncoderContract::OPTCODE_STOP));
        ffmpeg.ScheduleTermination(EncoderContract::QUIT_GRACE_MS,
                                   EncoderContract::TERMINATE_GRACE_MS);
    }
}

int EncoderRunner::RunFfmpeg(const std::vector<std::string>& arguments, double offsetSeconds,
                             double scale, Pass& pass) {
    pass = Pass();
    pass.shownSeconds = offsetSeconds;
    // A process group of its own: a Ctrl-C on the terminal reaches this program only, which
    // then stops ffmpeg its own way.
    CChildProcess child;
    if (child.Start(arguments, CChildProcess::kSeparateError | CChildProcess::kEndWithStarter |
                                   CChildProcess::kOwnProcessGroup) != CChildProcess::Result::Ok) {
        return -1;
    }
    ProgressReport progress(offsetSeconds, scale);
    LineSplitter progressLines(kFfmpegLineEnds);
    LineSplitter messageLines(kFfmpegLineEnds);
    const auto onProgress = [&](const std::string& line) {
        const std::string report = progress.TakeLine(line);
        if (!report.empty()) {
            Print(report);
            pass.shownSeconds = progress.GetShownSeconds();
        }
    };
    const auto onMessage = [&](const std::string& line) {
        const FfmpegLine parsed = ParseFfmpegLine(line);
        // ffmpeg's own closing statistics line would read as progress with a clock time that
        // is not in seconds; the progress stream has already said the same.
        if (parsed.shown.empty() ||
            EncoderContract::IsProgressLine(CStringUtil::ToLower(parsed.message))) {
            return;
        }
        PrintLine(parsed.shown);
        pass.lastMessage = parsed.message;
        if (std::find(kErrorLevels.begin(), kErrorLevels.end(), parsed.level) !=
                kErrorLevels.end() &&
            parsed.message != kGenericFailure) {
            pass.lastError = parsed.message;
            if (parsed.message.find(m_writtenPath) != std::string::npos ||
                parsed.message.rfind(kWriteFailure, 0) == 0) {
                pass.outputError = parsed.message;
            }
        }
        if (pass.refusedOption.empty()) {
            pass.refusedOption = RefusedOption(parsed.message);
        }
    };
    child.ReadToEnd(
        [&](const std::string& output, const std::string& error) {
            progressLines.Feed(output, onProgress);
            messageLines.Feed(error, onMessage);
        },
        EncoderContract::STOP_POLL_INTERVAL_MS, [&] { ActOnStops(child, pass); });
    progressLines.Finish(onProgress);
    messageLines.Finish(onMessage);
    pass.exitCode = child.GetExitCode();
    pass.termSignal = child.GetTermSignal();
    pass.terminated = child.WasTerminated();
    return 0;
}

std::string EncoderRunner::FindFfmpeg() {
    const char* chosen = std::getenv(kFfmpegVariable);
    return CChildProcess::FindProgram(chosen != nullptr && *chosen != '\0' ? chosen : "ffmpeg");
}
