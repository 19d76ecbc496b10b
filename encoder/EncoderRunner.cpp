#include "encoder/EncoderRunner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "contract/EncoderContract.h"
#include "encoder/OptionTranslator.h"
#include "encoder/ProgressReport.h"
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

// Whether the output holds anything.
bool HasOutput(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored) &&
           std::filesystem::file_size(path, ignored) > 0;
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

    // ffmpeg writes a file of the final name's kind under a hidden temporary name, which it may
    // overwrite, as the name is this run's own; the final name is given only at the end, by
    // the output rule. Only a file is written: what the name stands for now is looked at after
    // following links, so no spelling and no link leads back to the source.
    const std::string& finalPath = translation.outputPath;
    const OutputRule rule = ReadOutputRule(translation.overwrite);
    const CFileUtil::NameKind kind = CFileUtil::GetNameKind(finalPath);
    if (kind != CFileUtil::NameKind::Missing && kind != CFileUtil::NameKind::File &&
        kind != CFileUtil::NameKind::Link) {
        return Fail(EncoderContract::EXIT_USAGE, "the output " + finalPath + " is " +
                                                     CFileUtil::DescribeNameKind(kind) +
                                                     "; only a file can be written");
    }
    if (CFileUtil::GetIsSameFile(finalPath, translation.sourcePath) == 1) {
        return Fail(EncoderContract::EXIT_USAGE,
                    "the output " + finalPath + " is the source itself");
    }
    if (rule.kind == OutputRule::Keep && kind != CFileUtil::NameKind::Missing) {
        return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                    "File '" + finalPath + "' already exists");
    }
    CPartialFile partial;
    const int created = partial.Create(finalPath);
    if (created != CPartialFile::kOk) {
        return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                    "cannot write " + finalPath + ": " + CPartialFile::Describe(created));
    }
    translation.arguments.back() = "file:" + partial.GetPath();
    const auto keep =
        std::find(translation.arguments.begin(), translation.arguments.end(), std::string("-n"));
    if (keep != translation.arguments.end()) {
        *keep = "-y";
    }
    m_writtenPath = partial.GetPath();
    const std::string& writtenPath = m_writtenPath;
    // ffmpeg finished the file only when it said nothing against writing it.
    const auto finished = [&writtenPath](const Pass& done) {
        return done.exitCode == 0 && done.termSignal == 0 && done.outputError.empty() &&
               HasOutput(writtenPath);
    };
    std::string placedPath;
    const auto place = [&]() {
        const std::string problem = FinishOutput(partial, rule, translation.sourcePath, placedPath);
        if (problem.empty() && placedPath != finalPath) {
            PrintLine(std::string(EncoderContract::OUTPUT_LINE_PREFIX) + placedPath);
        }
        return problem;
    };

    std::vector<std::vector<std::string>> runs;
    if (!translation.firstPass.empty()) {
        runs.push_back(translation.firstPass);
    }
    runs.push_back(translation.arguments);
    // With two passes each covers half of the progress span.
    const double scale = 1.0 / runs.size();
    Pass pass;
    for (std::vector<std::string>& arguments : runs) {
        arguments.insert(arguments.begin(), kLogLevel.begin(), kLogLevel.end());
        arguments.insert(arguments.begin(), ffmpeg);
        if (RunFfmpeg(arguments, pass.shownSeconds, scale, pass) != 0) {
            return Fail(EncoderContract::EXIT_NO_ENCODER, "cannot start ffmpeg (" + ffmpeg + ")");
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
            // Stopped in a first pass, nothing has been written yet.
            if (&arguments == &runs.back() && finished(pass)) {
                const std::string problem = place();
                if (!problem.empty()) {
                    return Fail(EncoderContract::EXIT_ENCODER_FAILED, problem);
                }
            }
            PrintLine(std::string(EncoderContract::STOPPED_LINE));
            return EncoderContract::EXIT_STOPPED;
        }
        if (pass.exitCode != 0 || pass.termSignal != 0) {
            break;
        }
    }
    if (finished(pass)) {
        const std::string problem = place();
        if (!problem.empty()) {
            return Fail(EncoderContract::EXIT_ENCODER_FAILED, problem);
        }
        // The output stands for the source, so it sorts with it by date. A time that cannot be
        // set loses nothing of the conversion.
        CFileUtil::CopyFileModifyTime(translation.sourcePath, placedPath);
        return EncoderContract::EXIT_COMPLETE;
    }
    std::string reason = FfmpegReason(pass.exitCode, pass.termSignal, pass.outputError,
                                      pass.lastError, pass.lastMessage);
    ReplaceAll(reason, partial.GetPath(), finalPath);
    return Fail(EncoderContract::EXIT_ENCODER_FAILED, reason);
}

EncoderRunner::OutputRule EncoderRunner::ReadOutputRule(bool overwriteWord) {
    OutputRule rule;
    rule.kind = overwriteWord ? OutputRule::Replace : OutputRule::Keep;
    const char* given = std::getenv(EncoderContract::OUTPUT_RULE_VARIABLE.data());
    if (given == nullptr) {
        return rule;
    }
    const std::string_view text = given;
    if (text == EncoderContract::OUTPUT_RULE_REPLACE) {
        rule.kind = OutputRule::Replace;
    } else if (text.rfind(EncoderContract::OUTPUT_RULE_FREE, 0) == 0) {
        rule.kind = OutputRule::Free;
        rule.postfix = text.substr(EncoderContract::OUTPUT_RULE_FREE.size());
    } else {
        // Anything else, "keep" included, replaces nothing.
        rule.kind = OutputRule::Keep;
    }
    return rule;
}

std::string EncoderRunner::FinishOutput(CPartialFile& partial, const OutputRule& rule,
                                        const std::string& sourcePath, std::string& placedPath) {
    const std::string finalPath = partial.GetFinalPath();
    placedPath = finalPath;
    int result = CPartialFile::kOk;
    switch (rule.kind) {
        case OutputRule::Replace:
            // The source may have got the output's name during the run.
            if (CFileUtil::GetIsSameFile(finalPath, sourcePath) == 1) {
                return "the output " + finalPath +
                       " is the source itself; the conversion was not kept";
            }
            result = partial.Commit(true);
            break;
        case OutputRule::Keep:
            result = partial.Commit(false);
            if (result == -EEXIST) {
                return "File '" + finalPath +
                       "' appeared during the run and was left as it was; the conversion "
                       "was not kept";
            }
            break;
        case OutputRule::Free:
            result = partial.CommitToFreeName(rule.postfix, placedPath);
            break;
    }
    if (result != CPartialFile::kOk) {
        return "cannot name the output " + finalPath + ": " + CPartialFile::Describe(result);
    }
    return {};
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
