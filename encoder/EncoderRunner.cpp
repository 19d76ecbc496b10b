#include "encoder/EncoderRunner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "contract/ConfigSeconds.h"
#include "contract/EncoderContract.h"
#include "contract/EncoderStopTiming.h"
#include "contract/ProgressLine.h"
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

// What one run keeps from its preparation through its attempts to its end.
struct EncoderRunner::RunState {
    explicit RunState(int probeDeadlineMs) : source(probeDeadlineMs, SourceCheck::HandedFacts()) {}

    std::unique_ptr<CTempDirectory> passFolder;
    std::string passLogPrefix;
    OptionTranslator::Result translation;
    SourceCheck source;
    std::string ffmpeg;
    std::string finalPath;
    OutputRule rule;
    CPartialFile partial;
    std::string placedPath;
    long long sizeLimit = 0;
    std::vector<std::string> attemptWords;
    // The words of the last output within the limit but short of it, while a correction runs;
    // once they are made again, nothing is raised any more.
    std::vector<std::string> shortWords;
    bool fellBack = false;
    std::optional<DamageCheck> fresh;
    std::optional<DamageCheck> damage;
    Pass pass;
};

int EncoderRunner::Run(const std::vector<std::string>& words) {
    RunState run(m_settings.GetProbeDeadlineMs());
    int status = Prepare(words, run);
    for (int attempt = 0; status == kGoOn; ++attempt) {
        status = Attempt(run, attempt);
        if (status != kGoOn) {
            break;
        }
        if (!Finished(run)) {
            return FailAsFfmpegDid(run);
        }
        long long bytes = 0;
        if (WithinLimit(run, bytes)) {
            status = Raise(run, attempt, bytes) ? kGoOn : Finish(run);
        } else {
            status = Fit(run, attempt, bytes);
        }
    }
    return status;
}

int EncoderRunner::Prepare(const std::vector<std::string>& words, RunState& run) {
    if (OptionTranslator::UsesPassLog(words)) {
        run.passFolder = std::make_unique<CTempDirectory>("morvane-pass-");
        if (run.passFolder->GetPath().empty()) {
            return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                        "cannot make a private folder for the pass log");
        }
        run.passLogPrefix = run.passFolder->GetPath() + "/pass";
    }
    OptionTranslator::Result& translation = run.translation;
    SourceCheck& source = run.source;
    if (OptionTranslator::Translate(words, run.passLogPrefix, translation, source.Reader()) !=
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
    run.ffmpeg = FindFfmpeg();
    if (run.ffmpeg.empty()) {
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
    run.finalPath = translation.outputPath;
    const std::string& finalPath = run.finalPath;
    run.rule = ReadOutputRule(translation.overwrite);
    const CFileUtil::NameKind kind = CFileUtil::GetNameKind(finalPath);
    if (const std::string problem = CFileUtil::DescribeOutputProblem(finalPath); !problem.empty()) {
        return Fail(EncoderContract::EXIT_USAGE, problem);
    }
    if (CFileUtil::GetIsSameFile(finalPath, translation.sourcePath) == 1) {
        return Fail(EncoderContract::EXIT_USAGE,
                    "the output " + finalPath + " is the source itself");
    }
    if (run.rule.kind == OutputRule::Keep && kind != CFileUtil::NameKind::Missing) {
        return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                    "File '" + finalPath + "' already exists");
    }
    const int created = run.partial.Create(finalPath);
    if (created != CPartialFile::kOk) {
        return Fail(EncoderContract::EXIT_ENCODER_FAILED,
                    "cannot write " + finalPath + ": " + CPartialFile::Describe(created));
    }
    m_outputDescriptor = run.partial.GetDescriptor();
    m_writtenPath = kDescriptorFolder + std::to_string(CChildProcess::kPassedDescriptorNumber);
    run.sizeLimit = translation.sizeLimit;
    run.attemptWords = words;
    run.fresh.emplace(source.GetKnownDuration(), IsWholeLength(translation.arguments));
    run.damage = run.fresh;
    return kGoOn;
}

bool EncoderRunner::Finished(const RunState& run) {
    // ffmpeg finished the file only when it said nothing against writing it.
    const Pass& done = run.pass;
    return done.exitCode == 0 && done.termSignal == 0 && !done.failure.HasOutputError() &&
           run.partial.GetSize() > 0;
}

std::string EncoderRunner::Place(RunState& run) {
    const std::string problem =
        FinishOutput(run.partial, run.rule, run.translation.sourcePath, run.placedPath);
    if (problem.empty() && run.placedPath != run.finalPath) {
        PrintLine(std::string(EncoderContract::OUTPUT_LINE_PREFIX) + run.placedPath);
    }
    return problem;
}

bool EncoderRunner::WithinLimit(const RunState& run, long long& bytes) {
    // What the limit leaves of the output: true when it may keep its final name.
    bytes = run.partial.GetSize();
    return run.sizeLimit <= 0 || bytes <= run.sizeLimit;
}

int EncoderRunner::Attempt(RunState& run, int attempt) {
    OptionTranslator::Result& translation = run.translation;
    Pass& pass = run.pass;
    if (attempt > 0 && OptionTranslator::Translate(run.attemptWords, run.passLogPrefix, translation,
                                                   run.source.Reader()) != OptionTranslator::kOk) {
        return Fail(EncoderContract::EXIT_USAGE, translation.error);
    }
    translation.arguments.back() = "file:" + m_writtenPath;
    const auto keep =
        std::find(translation.arguments.begin(), translation.arguments.end(), std::string("-n"));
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
    const double share = run.sizeLimit > 0 ? SizeFit::SpanEnd(attempt) -
                                                 (attempt > 0 ? SizeFit::SpanEnd(attempt - 1) : 0)
                                           : 1.0;
    const double scale = share / runs.size();
    for (std::vector<std::string>& arguments : runs) {
        run.source.AddInputOptions(arguments);
        arguments.insert(arguments.begin(), kLogLevel.begin(), kLogLevel.end());
        arguments.insert(arguments.begin(), run.ffmpeg);
        // Both passes read the whole source; the last one's errors are the ones to tell.
        run.damage = run.fresh;
        if (RunFfmpeg(arguments, pass.shownSeconds, scale, *run.damage, pass) != 0) {
            return Fail(EncoderContract::EXIT_NO_ENCODER,
                        "cannot start ffmpeg (" + run.ffmpeg + ")");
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
                                ConfigSeconds::DescribeMs(m_settings.GetQuitGraceMs()) +
                                " of the stop and had to be ended");
            }
            if (pass.exitCode != 0 || pass.termSignal != 0 || pass.failure.HasOutputError()) {
                break;
            }
            // Stopped in a first pass, nothing has been written yet; stopped before ffmpeg
            // wrote any picture or sound, the file is a container with nothing in it. Neither
            // is a part to keep, nor is a part over the limit.
            long long bytes = 0;
            if (&arguments == &runs.back() && Finished(run) &&
                (pass.frames > 0 || pass.writtenSeconds > 0) && WithinLimit(run, bytes)) {
                const std::string problem = Place(run);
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
    return kGoOn;
}

bool EncoderRunner::Raise(RunState& run, int attempt, long long bytes) {
    // A correction needs room for one more attempt should it come out over.
    const double raise = SizeFit::FillFactor(run.sizeLimit, bytes);
    std::vector<std::string> raised = run.attemptWords;
    if (run.sizeLimit <= 0 || raise <= 1.0 || run.fellBack ||
        attempt + 2 > SizeFit::kMaxRetries || SizeFit::KeepsQuality(run.attemptWords) ||
        !SizeFit::ScaleRates(raised, raise)) {
        return false;
    }
    run.shortWords = std::move(run.attemptWords);
    run.attemptWords = std::move(raised);
    PrintLine("convert: the output came to " + std::to_string(bytes) +
              " bytes, short of the limit of " + std::to_string(run.sizeLimit) +
              " bytes; converting again at higher rates");
    return true;
}

int EncoderRunner::Fit(RunState& run, int attempt, long long bytes) {
    const std::string over = std::to_string(bytes) + " bytes, over the limit of " +
                             std::to_string(run.sizeLimit) + " bytes";
    // A raised attempt that came out over: the rates that fitted are made again (the encoders
    // are deterministic), so a correction never loses a fit.
    if (!run.shortWords.empty() && !run.fellBack && attempt < SizeFit::kMaxRetries) {
        run.attemptWords = run.shortWords;
        run.fellBack = true;
        PrintLine("convert: the output came to " + over + "; converting again at the rates " +
                  "that fitted");
        return kGoOn;
    }
    if (attempt == SizeFit::kMaxRetries ||
        !SizeFit::ScaleRates(run.attemptWords, SizeFit::RetryFactor(run.sizeLimit, bytes))) {
        run.partial.Discard();
        return Fail(EncoderContract::EXIT_ENCODER_FAILED, "the output came to " + over);
    }
    PrintLine("convert: the output came to " + over + "; converting again at lower rates");
    return kGoOn;
}

int EncoderRunner::Finish(RunState& run) {
    // The output stands for the source, so it sorts with it by date; set through the
    // descriptor, before the file has a name anybody else could put a link under. A
    // time that cannot be set loses nothing of the conversion.
    run.partial.TakeModifyTime(run.translation.sourcePath);
    const std::string problem = Place(run);
    if (!problem.empty()) {
        return Fail(EncoderContract::EXIT_ENCODER_FAILED, problem);
    }
    const std::string warning = run.damage->Warning(run.pass.writtenSeconds);
    if (!warning.empty()) {
        PrintLine(std::string(EncoderContract::WARNING_PREFIX) + warning);
    }
    return EncoderContract::EXIT_COMPLETE;
}

int EncoderRunner::FailAsFfmpegDid(RunState& run) {
    const Pass& pass = run.pass;
    std::string reason = pass.failure.Describe(pass.exitCode, pass.termSignal);
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(run.finalPath).parent_path();
    if (pass.exitCode == 0 && !folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
        // ffmpeg goes on writing into a folder removed under it, and says nothing.
        reason = "the output folder " + folder.string() + " was removed during the conversion";
    }
    ReplaceAll(reason, m_writtenPath, run.finalPath);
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
            m_heartbeat.Heard(report);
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
            ProgressLine::IsProgress(CStringUtil::ToLower(parsed.message))) {
            return;
        }
        PrintLine(parsed.shown);
        m_heartbeat.Heard();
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
        EncoderStopTiming::STOP_POLL_INTERVAL_MS,
        [&] {
            const std::string beat = m_heartbeat.Due();
            if (!beat.empty()) {
                Print(beat);
            }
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
