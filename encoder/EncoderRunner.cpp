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
#include "encoder/DamageCheck.h"
#include "encoder/FfmpegLogLine.h"
#include "encoder/OptionTranslator.h"
#include "encoder/ProgressReport.h"
#include "encoder/SizeFit.h"
#include "encoder/SourceCheck.h"
#include "encoder/StallWatchdog.h"
#include "encoder/StopSource.h"
#include "mvutil/CChildProcess.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CLineSplitter.h"
#include "mvutil/CPartialFile.h"
#include "mvutil/CStringUtil.h"
#include "mvutil/CTempDirectory.h"

namespace {

using LineSplitter = CLineSplitter;

// Lines of ffmpeg's own: a "\n" ends them, and so does the "\r" of a redrawn status line.
constexpr std::string_view kFfmpegLineEnds = "\r\n";
// ffmpeg tags every line with its level, so that the cause of a failure can be told from
// chatter; the tag is taken off again before the line is passed on.
constexpr std::array<std::string_view, 2> kLogLevel = {"-loglevel", "level+info"};
// Options after which the output holds only part of the source by design.
constexpr std::array<std::string_view, 8> kPartOptions = {
    "-t", "-to", "-ss", "-fs", "-frames", "-frames:v", "-vframes", "-update"};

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

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Whether the output is meant to hold the whole of the source.
bool IsWholeLength(const std::vector<std::string>& arguments) {
    return std::none_of(arguments.begin(), arguments.end(), [](const std::string& word) {
        return std::find(kPartOptions.begin(), kPartOptions.end(), word) != kPartOptions.end();
    });
}

// Where ffmpeg finds the descriptors it inherited: opening an entry there opens that very file,
// whatever names its folder holds by then.
constexpr const char* kDescriptorFolder = "/proc/self/fd/";

}  // namespace

EncoderRunner::EncoderRunner(StopSource* stopSource)
    : EncoderRunner(stopSource, EncoderSettings()) {}

EncoderRunner::EncoderRunner(StopSource* stopSource, const EncoderSettings& settings)
    : m_stopSource(stopSource),
      m_settings(settings),
      m_outside(std::string(EncoderContract::STOP_LINE)) {}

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
    SourceCheck source(m_settings.GetProbeDeadlineMs(), SourceCheck::HandedFacts());
    if (OptionTranslator::Translate(words, passLogPrefix, translation, source.Reader()) !=
        OptionTranslator::kOk) {
        // The translator's explanation names the program already.
        const std::string named = "convert: ";
        std::string& reason = translation.error;
        return Fail(EncoderContract::EXIT_USAGE,
                    reason.rfind(named, 0) == 0 ? reason.substr(named.size()) : reason);
    }
    // Read here when the mapping did not need it: the policy and the length check do.
    source.Read(translation.sourcePath);
    const std::string refusal = source.GetRefusal();
    if (!refusal.empty()) {
        return Fail(EncoderContract::EXIT_ENCODER_FAILED, refusal);
    }
    const std::string ffmpeg = FindFfmpeg();
    if (ffmpeg.empty()) {
        return Fail(EncoderContract::EXIT_NO_ENCODER,
                    std::string("ffmpeg not found: install the ffmpeg package (or name it in ") +
                        kFfmpegVariable + ")");
    }

    // ffmpeg writes the file this run created and locked under a hidden name, through the
    // descriptor it inherits, and never opens a name of the folder: a link planted under the
    // hidden name leads nowhere. The final name is given only at the end, by the output rule.
    // Only a file is written: what the name stands for now is looked at link by link (a link
    // to a pipe or a descriptor is no place for a file), so no spelling and no link leads back
    // to the source.
    const std::string& finalPath = translation.outputPath;
    const OutputRule rule = ReadOutputRule(translation.overwrite);
    const CFileUtil::NameKind kind = CFileUtil::GetNameKind(finalPath);
    if (const std::string problem = CFileUtil::DescribeOutputProblem(finalPath); !problem.empty()) {
        return Fail(EncoderContract::EXIT_USAGE, problem);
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
    m_outputDescriptor = partial.GetDescriptor();
    m_writtenPath = kDescriptorFolder + std::to_string(CChildProcess::kPassedDescriptorNumber);
    // ffmpeg finished the file only when it said nothing against writing it.
    const auto finished = [&partial](const Pass& done) {
        return done.exitCode == 0 && done.termSignal == 0 && !done.failure.HasOutputError() &&
               partial.GetSize() > 0;
    };
    std::string placedPath;
    const auto place = [&]() {
        const std::string problem = FinishOutput(partial, rule, translation.sourcePath, placedPath);
        if (problem.empty() && placedPath != finalPath) {
            PrintLine(std::string(EncoderContract::OUTPUT_LINE_PREFIX) + placedPath);
        }
        return problem;
    };

    const long long sizeLimit = translation.sizeLimit;
    // What the limit leaves of the output: true when it may keep its final name.
    const auto withinLimit = [&](long long& bytes) {
        bytes = partial.GetSize();
        return sizeLimit <= 0 || bytes <= sizeLimit;
    };

    std::vector<std::string> attemptWords = words;
    const DamageCheck fresh(source.GetKnownDuration(), IsWholeLength(translation.arguments));
    DamageCheck damage = fresh;
    Pass pass;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0 && OptionTranslator::Translate(attemptWords, passLogPrefix, translation,
                                                       source.Reader()) != OptionTranslator::kOk) {
            return Fail(EncoderContract::EXIT_USAGE, translation.error);
        }
        translation.arguments.back() = "file:" + m_writtenPath;
        const auto keep = std::find(translation.arguments.begin(), translation.arguments.end(),
                                    std::string("-n"));
        if (keep != translation.arguments.end()) {
            *keep = "-y";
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
            source.AddInputOptions(arguments);
            arguments.insert(arguments.begin(), kLogLevel.begin(), kLogLevel.end());
            arguments.insert(arguments.begin(), ffmpeg);
            // Both passes read the whole source; the last one's errors are the ones to tell.
            damage = fresh;
            if (RunFfmpeg(arguments, pass.shownSeconds, scale, damage, pass) != 0) {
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
            if (pass.stalled) {
                return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                            StallWatchdog(m_settings.GetStallLimitMs()).Describe());
            }
            if (pass.stopAsked || later == StopKind::Finalise) {
                if (pass.terminated) {
                    return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                                "ffmpeg did not finish the file within " +
                                    EncoderContract::DescribeMs(m_settings.GetQuitGraceMs()) +
                                    " of the stop and had to be ended");
                }
                if (pass.exitCode != 0 || pass.termSignal != 0 || pass.failure.HasOutputError()) {
                    break;
                }
                // Stopped in a first pass, nothing has been written yet; stopped before ffmpeg
                // wrote any picture or sound, the file is a container with nothing in it. Neither
                // is a part to keep, nor is a part over the limit.
                long long bytes = 0;
                if (&arguments == &runs.back() && finished(pass) &&
                    (pass.frames > 0 || pass.writtenSeconds > 0) && withinLimit(bytes)) {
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
        if (!finished(pass)) {
            break;
        }
        long long bytes = 0;
        if (withinLimit(bytes)) {
            // The output stands for the source, so it sorts with it by date; set through the
            // descriptor, before the file has a name anybody else could put a link under. A
            // time that cannot be set loses nothing of the conversion.
            partial.TakeModifyTime(translation.sourcePath);
            const std::string problem = place();
            if (!problem.empty()) {
                return Fail(EncoderContract::EXIT_ENCODER_FAILED, problem);
            }
            const std::string warning = damage.Warning(pass.writtenSeconds);
            if (!warning.empty()) {
                PrintLine(std::string(EncoderContract::WARNING_PREFIX) + warning);
            }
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
    std::string reason = pass.failure.Describe(pass.exitCode, pass.termSignal);
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(finalPath).parent_path();
    if (pass.exitCode == 0 && !folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
        // ffmpeg goes on writing into a folder removed under it, and says nothing.
        reason = "the output folder " + folder.string() + " was removed during the conversion";
    }
    ReplaceAll(reason, m_writtenPath, finalPath);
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
        ffmpeg.ScheduleTermination(m_settings.GetQuitGraceMs(), m_settings.GetTerminateGraceMs());
    }
}

int EncoderRunner::RunFfmpeg(const std::vector<std::string>& arguments, double offsetSeconds,
                             double scale, DamageCheck& damage, Pass& pass) {
    pass = Pass();
    pass.failure = FailureReason(m_writtenPath);
    pass.shownSeconds = offsetSeconds;
    StallWatchdog watchdog(m_settings.GetStallLimitMs());
    // A process group of its own: a Ctrl-C on the terminal reaches this program only, which
    // then stops ffmpeg its own way.
    // It dies with this program, however this program ends, and inherits the output's
    // descriptor, the one file it writes.
    CChildProcess child;
    if (child.Start(arguments,
                    CChildProcess::kSeparateError | CChildProcess::kEndWithStarter |
                        CChildProcess::kOwnProcessGroup,
                    {}, m_outputDescriptor) != CChildProcess::Result::Ok) {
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
            pass.writtenSeconds = progress.GetMicroseconds() / 1e6;
            pass.frames = progress.GetFrames();
            watchdog.Observe(progress.GetMicroseconds(), progress.GetBytes());
        }
    };
    const auto onMessage = [&](const std::string& line) {
        const FfmpegLogLine parsed = FfmpegLogLine::Parse(line);
        // ffmpeg's own closing statistics line would read as progress with a clock time that
        // is not in seconds; the progress stream has already said the same.
        if (parsed.shown.empty() ||
            EncoderContract::IsProgressLine(CStringUtil::ToLower(parsed.message))) {
            return;
        }
        PrintLine(parsed.shown);
        pass.failure.TakeLine(parsed);
        // Errors of its parts, the decoders and the demuxer, are about the source.
        if (parsed.fromPart && parsed.IsError()) {
            damage.TakeError(parsed.message);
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
        EncoderContract::STOP_POLL_INTERVAL_MS,
        [&] {
            ActOnStops(child, pass);
            if (!pass.stalled && !pass.stopAsked && !pass.abandoned && watchdog.IsStalled()) {
                // The usual stop, so that an ffmpeg that only waited for its input still
                // finishes its part; the run fails all the same.
                pass.stalled = true;
                pass.stopAsked = true;
                child.WriteInput(std::string(EncoderContract::OPTCODE_STOP));
                child.ScheduleTermination(m_settings.GetQuitGraceMs(),
                                          m_settings.GetTerminateGraceMs());
            }
        });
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
