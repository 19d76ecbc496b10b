#include "cli/ConvertVerb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <thread>

#include "cli/CliMessages.h"
#include "cli/CliVerbs.h"
#include "cli/ProgressMeter.h"
#include "engine/AppSettings.h"
#include "engine/ConversionBatch.h"
#include "engine/ConversionController.h"
#include "engine/ConversionProgress.h"
#include "engine/RunPreparation.h"
#include "engine/SizeLimitText.h"
#include "engine/SizePlanner.h"
#include "engine/StartResult.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CConsole.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileCatalogue.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often stop requests and ended runs are looked for and the progress shown.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kBarInterval = std::chrono::milliseconds(200);
constexpr auto kLineInterval = std::chrono::seconds(1);
constexpr int kDefaultColumns = 80;
// Probes of a batch's sources at once: each mostly waits for the disk.
constexpr unsigned kMaxProbes = 8;

// Shows the progress on standard error: a bar redrawn in place, or plain lines; nothing when
// quiet.
class ProgressView {
public:
    ProgressView(std::ostream& err, bool shown)
        : m_err(err), m_shown(shown), m_terminal(CConsole::IsTerminal(CConsole::kError) == 1) {}

    double GetElapsed() const {
        return std::chrono::duration<double>(Clock::now() - m_start).count();
    }

    // label comes before the line ("[3/24] "), and is empty for a single run.
    void Show(const ProgressMeter::Reading& reading, const std::string& label, bool force) {
        const auto now = Clock::now();
        if (!m_shown || (!force && now < m_next)) {
            return;
        }
        m_next = now + (m_terminal ? kBarInterval : kLineInterval);
        if (m_terminal) {
            const int columns = CConsole::GetColumns(CConsole::kError);
            // One column short of the edge, so the cursor never wraps to the next line.
            const int width = (columns > 0 ? columns : kDefaultColumns) - 1;
            m_err << "\r" << label
                  << ProgressMeter::FormatBar(reading, width - static_cast<int>(label.size()))
                  << "\033[K" << std::flush;
            m_barShown = true;
        } else {
            m_err << label << ProgressMeter::FormatLine(reading) << "\n" << std::flush;
        }
    }

    // Ends the bar's line, so that messages start on a line of their own: kept as it stands,
    // or wiped when it is redrawn below the message.
    void EndLine(bool keep = false) {
        if (m_barShown) {
            m_err << (keep ? "\n" : "\r\033[K") << std::flush;
            m_barShown = false;
        }
    }

private:
    std::ostream& m_err;
    const bool m_shown;
    const bool m_terminal;
    const Clock::time_point m_start = Clock::now();
    Clock::time_point m_next = m_start + kLineInterval;
    bool m_barShown = false;
};

// One source of the verb, from its check to the end of its run.
struct Job {
    enum State { WAITING, RUNNING, DONE, FAILED, STOPPED };

    explicit Job(const ProfileCatalogue& catalogue) : request(catalogue) {}

    ConversionRequest request;
    State state = WAITING;
    std::string output;  // the free name the run writes
    std::shared_ptr<ConversionProgress> progress;
    std::string reason;  // why it failed
    int startResult = 0;
    // The source's facts from the batch's check, so that its run does not probe it again.
    std::shared_ptr<const MediaInfo> facts;
};

// The whole batch as one run: seconds encoded out of seconds to encode. A source not started
// yet, or of unknown length, counts as long as the average of those whose length is known.
ProgressMeter::Reading MeasureAll(const std::vector<Job>& jobs, double elapsed) {
    double known = 0.0;
    double encoded = 0.0;
    int measured = 0;
    bool allDone = true;
    for (const Job& job : jobs) {
        allDone = allDone && job.state == Job::DONE;
        if (!job.progress) {
            continue;
        }
        const double duration = job.progress->GetDuration();
        if (!ProgressEstimate::IsDurationKnown(duration)) {
            continue;
        }
        known += duration;
        ++measured;
        encoded +=
            job.state == Job::RUNNING ? std::min(job.progress->GetTime(), duration) : duration;
    }
    ProgressMeter::Reading reading;
    const std::size_t unknown = jobs.size() - static_cast<std::size_t>(measured);
    reading.duration = known + (measured > 0 ? known / measured * unknown : 0.0);
    reading.time = encoded;
    reading.elapsed = elapsed;
    reading.percent = allDone ? 100
                      : reading.duration > 0.0
                          ? std::min(99, static_cast<int>(100.0 * encoded / reading.duration))
                          : 0;
    return reading;
}

// "9.6 MB of 10 MB" for an output under a size limit, else empty.
std::string SizeAgainstLimit(const std::string& output, long long limit) {
    if (limit <= 0 || CFileUtil::GetIsFileExist(output) != 1) {
        return {};
    }
    std::error_code ignored;
    const auto bytes = static_cast<long long>(std::filesystem::file_size(output, ignored));
    return SizeLimitText::Format(bytes) + " of " + SizeLimitText::Format(limit);
}

// What became of a stopped run: only a part, never to be taken for a finished file (standard
// output names finished files only).
std::string StoppedLine(const Job& job) {
    return CFileUtil::GetIsFileExist(job.output) == 1
               ? "stopped: the part converted so far is " + job.output
               : "stopped: " + job.request.GetSourcePath() + ", before any output was written";
}

// Probes every source of a batch, several at once, and names each one that cannot be
// converted with the profile (not a media file, a kind the input policy refuses, no stream the
// profile needs). ExitStatus::Ok when all can.
CliVerbs::ExitStatus CheckSources(std::vector<Job>& jobs, CliMessages& messages) {
    const ProfileParameters parameters = jobs.front().request.MakeParameters();
    std::vector<int> results(jobs.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto probeSome = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            auto info = std::make_shared<MediaInfo>();
            results[i] = FromProbeResult(MediaProbe::Probe(jobs[i].request.GetSourcePath(), *info));
            if (results[i] == 0) {
                results[i] = RunPreparation::CheckStreams(*info, parameters);
                jobs[i].facts = std::move(info);
            }
        }
    };
    const unsigned probes = std::min<std::size_t>(
        std::clamp(std::thread::hardware_concurrency(), 1u, kMaxProbes), jobs.size());
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < probes; ++i) {
        threads.emplace_back(probeSome);
    }
    probeSome();
    for (std::thread& thread : threads) {
        thread.join();
    }
    CliVerbs::ExitStatus status = CliVerbs::ExitStatus::Ok;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (results[i] != ToCode(StartResult::Ok)) {
            messages.Error(CliVerbs::DescribeStartFailure(results[i], jobs[i].request));
            status = CliVerbs::ExitStatus::Usage;
        }
    }
    if (status != CliVerbs::ExitStatus::Ok) {
        messages.Error("nothing was converted");
    }
    return status;
}

// Checks every source before anything runs; a collision of two outputs is refused too, since
// the second run would replace or rename the first one's file. A single source is probed by its
// run's own start, which refuses it the same way before anything runs.
CliVerbs::ExitStatus PrepareJobs(const ProfileCatalogue& catalogue,
                                 const ConvertVerb::Options& options, std::vector<Job>& jobs,
                                 CliMessages& messages) {
    const bool several = options.sources.size() > 1;
    if (several && !options.output.empty() &&
        CFileUtil::GetIsDirectoryExist(CFileUtil::GetFullPath(options.output)) != 1) {
        messages.Error("with several sources the output must be an existing folder: " +
                       options.output);
        return CliVerbs::ExitStatus::Usage;
    }
    std::map<std::string, std::string> writers;
    for (const std::string& source : options.sources) {
        jobs.emplace_back(catalogue);
        Job& job = jobs.back();
        job.request.SetSizeLimit(options.sizeLimit);
        const CliVerbs::ExitStatus prepared = CliVerbs::PrepareRequest(
            job.request, options.profile, source, options.output, options.rule, messages);
        if (prepared != CliVerbs::ExitStatus::Ok) {
            return prepared;
        }
        const auto [taken, added] = writers.emplace(job.request.GetOutputPath(), source);
        if (!added) {
            messages.Error(taken->second + " and " + source + " would both be written to " +
                           taken->first + "; convert them into different folders");
            return CliVerbs::ExitStatus::Usage;
        }
    }
    return several ? CheckSources(jobs, messages) : CliVerbs::ExitStatus::Ok;
}

// A complete run's warning from the encoder (a source that seems damaged).
void ReportWarning(const Job& job, CliMessages& messages) {
    const std::string warning = job.progress ? job.progress->GetWarning() : std::string();
    if (!warning.empty()) {
        messages.Warning(job.request.GetSourcePath() + ": " + warning);
    }
}

}  // namespace

CliVerbs::ExitStatus ConvertVerb::Run(const ProfileCatalogue& catalogue, const Options& options,
                                      const StopRequested& stopRequested, std::ostream& out,
                                      CliMessages& messages) {
    std::vector<Job> jobs;
    jobs.reserve(options.sources.size());
    const CliVerbs::ExitStatus prepared = PrepareJobs(catalogue, options, jobs, messages);
    if (prepared != CliVerbs::ExitStatus::Ok || jobs.empty()) {
        return jobs.empty() ? CliVerbs::ExitStatus::Usage : prepared;
    }
    const bool single = jobs.size() == 1;
    const std::string& title = jobs.front().request.GetProfileTitle();
    ProfileParameters parameters = jobs.front().request.MakeParameters();
    int slots = options.jobs > 0 ? options.jobs
                                 : ConversionBatch::DefaultJobs(
                                       parameters.itemType, std::thread::hardware_concurrency());
    slots = std::min<int>(slots, static_cast<int>(jobs.size()));
    messages.Detail("profile \"" + title + "\", " + std::to_string(slots) + " at once");

    // One controller per run at once, each reused for the next source.
    const std::string registryPath = AppSettings().GetRegPath();
    std::vector<std::unique_ptr<ConversionController>> controllers;
    std::vector<Job*> running(static_cast<std::size_t>(slots), nullptr);
    for (int i = 0; i < slots; ++i) {
        controllers.push_back(std::make_unique<ConversionController>());
        controllers.back()->SetRegistryPath(registryPath);
        controllers.back()->SetSizeLimit(options.sizeLimit);
    }

    ProgressView view(messages.Stream(), !messages.IsQuiet());
    std::size_t next = 0;
    std::size_t ended = 0;
    bool stopping = false;
    const auto label = [&] {
        return single ? std::string()
                      : "[" + std::to_string(ended) + "/" + std::to_string(jobs.size()) + "] ";
    };
    for (;;) {
        if (!stopping && stopRequested && stopRequested()) {
            // Each worker ends an encoder that does not heed its stop; this only waits.
            stopping = true;
            for (std::size_t slot = 0; slot < running.size(); ++slot) {
                if (running[slot] != nullptr) {
                    controllers[slot]->RequestStop();
                }
            }
            view.EndLine(true);
            messages.Note(single ? "stopping; the encoder finishes the file first"
                                 : "stopping; each encoder finishes its file first");
        }
        bool busy = false;
        for (std::size_t slot = 0; slot < running.size(); ++slot) {
            Job*& job = running[slot];
            if (job != nullptr && controllers[slot]->WaitForRun(0)) {
                const ConversionOutcome outcome = job->progress->GetOutcome();
                if (outcome == ConversionOutcome::Succeeded) {
                    job->state = Job::DONE;
                } else if (outcome == ConversionOutcome::Stopped) {
                    job->state = Job::STOPPED;
                } else {
                    job->state = Job::FAILED;
                    job->reason = job->progress->GetFailureReason();
                }
                ++ended;
                // The encoder gives another free name when the one it was to take is taken by
                // the time the output is complete (a picture's name is not made free before).
                const std::string placed = job->progress->GetOutputPath();
                if (!placed.empty() && placed != job->output) {
                    view.EndLine();
                    messages.Warning(job->output + " is taken; the output is " + placed);
                    job->output = placed;
                }
                if (!single) {
                    view.EndLine();
                    const std::string name = job->request.GetSourcePath();
                    if (job->state == Job::DONE) {
                        const std::string size = SizeAgainstLimit(job->output, options.sizeLimit);
                        messages.Note(label() + "done: " + name + " -> " + job->output +
                                      (size.empty() ? "" : " (" + size + ")"));
                        ReportWarning(*job, messages);
                        out << CStringUtil::QuoteForLine(job->output) << "\n" << std::flush;
                    } else if (job->state == Job::FAILED) {
                        messages.Error(label() + "failed: " + name +
                                       (job->reason.empty() ? "" : ": " + job->reason));
                    } else {
                        messages.Outcome(label() + StoppedLine(*job));
                    }
                }
                // A single run's result follows its finished bar, after the loop.
                job = nullptr;
            }
            while (job == nullptr && !stopping && next < jobs.size()) {
                Job& candidate = jobs[next++];
                candidate.output = candidate.request.GetOutputPath();
                messages.Detail(candidate.request.GetSourcePath() + " -> " + candidate.output);
                candidate.startResult = controllers[slot]->Convert(
                    catalogue, candidate.request.GetSourcePath(), candidate.output, title,
                    candidate.request.GetRenameIfExists(), candidate.facts.get());
                if (candidate.startResult != 0) {
                    candidate.state = Job::FAILED;
                    candidate.request.SetSizePlan(controllers[slot]->GetProgress()->GetSizePlan());
                    ++ended;
                    if (single) {
                        return CliVerbs::ReportStartFailure(candidate.startResult,
                                                            candidate.request, messages);
                    }
                    view.EndLine();
                    candidate.reason =
                        CliVerbs::DescribeStartFailure(candidate.startResult, candidate.request);
                    messages.Error(label() + "failed: " + candidate.reason);
                    continue;
                }
                candidate.state = Job::RUNNING;
                candidate.progress = controllers[slot]->GetProgress();
                if (options.sizeLimit > 0) {
                    messages.Detail("size plan: " +
                                    SizePlanner::Describe(candidate.progress->GetSizePlan()));
                }
                job = &candidate;
            }
            busy = busy || job != nullptr;
        }
        const double elapsed = view.GetElapsed();
        if (!busy) {
            if (single) {
                view.Show(ProgressEstimate::Read(*jobs.front().progress, elapsed), label(), true);
            } else if (!stopping) {
                view.Show(MeasureAll(jobs, elapsed), label(), true);
            }
            break;
        }
        view.Show(single ? ProgressEstimate::Read(*jobs.front().progress, elapsed)
                         : MeasureAll(jobs, elapsed),
                  label(), false);
        std::this_thread::sleep_for(kPollInterval);
    }
    view.EndLine(true);

    std::vector<std::string> failed;
    std::size_t done = 0;
    std::size_t stopped = 0;
    for (const Job& job : jobs) {
        done += job.state == Job::DONE ? 1 : 0;
        stopped += job.state == Job::STOPPED ? 1 : 0;
        if (job.state == Job::FAILED) {
            failed.push_back(job.request.GetSourcePath());
        }
    }
    if (single) {
        const Job& job = jobs.front();
        if (job.state == Job::DONE) {
            const std::string size = SizeAgainstLimit(job.output, options.sizeLimit);
            if (!size.empty()) {
                messages.Note("fits: " + size);
            }
            ReportWarning(job, messages);
            out << CStringUtil::QuoteForLine(job.output) << "\n";
            return CliVerbs::ExitStatus::Ok;
        }
        if (job.state == Job::STOPPED) {
            messages.Outcome(StoppedLine(job));
            return CliVerbs::ExitStatus::Stopped;
        }
        messages.Error("the conversion failed" + (job.reason.empty() ? "" : ": " + job.reason));
        return CliVerbs::ExitStatus::Failed;
    }
    std::string summary =
        std::to_string(done) + " of " + std::to_string(jobs.size()) + " converted";
    if (!failed.empty()) {
        summary += ", " + std::to_string(failed.size()) + " failed";
    }
    if (stopping || stopped > 0) {
        summary += ", " + std::to_string(stopped) + " stopped (parts only)";
    }
    if (stopping) {
        summary += ", " + std::to_string(jobs.size() - ended) + " not started";
    }
    if (failed.empty()) {
        messages.Note(summary);
    } else {
        messages.Error(summary + ":");
        for (const std::string& name : failed) {
            messages.Stream() << "  " << name << "\n";
        }
    }
    if (stopping) {
        return CliVerbs::ExitStatus::Stopped;
    }
    return failed.empty() ? CliVerbs::ExitStatus::Ok : CliVerbs::ExitStatus::Failed;
}
