/*
 * Keeps an ordered list of conversion jobs, reads each source's facts on background readers and
 * starts runs as Poll is called on the batch's own thread. Readers and ending runs only push into
 * the shared Mailbox and call its notify. Poll takes the readings, judges the newly read jobs,
 * follows running presenters, ends finished jobs and starts waiting ones while Start has the batch
 * running. Jobs start in list order, and the number running at once is the smallest slot count
 * among the next job and the running ones.
 */
#include "engine/ConversionBatch.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/JobStore.h"
#include "engine/OutputField.h"
#include "engine/OutputName.h"
#include "engine/SourceFit.h"
#include "lang/TextId.h"
#include "media/MediaProbe.h"
#include "mvutil/CFileUtil.h"
#include "profiles/ProfileCatalogue.h"

// Where the reading threads leave their readings for the batch's own thread; it outlives the
// batch while a thread still holds it.
struct ConversionBatch::Mailbox {
    // Guards both readings and notify.
    std::mutex lock;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const SourceReading>>> readings;
    Notify notify;

    // The callback runs under the lock, so the destructor cannot clear it mid-call. It must not
    // call SetNotify, since the mutex is not recursive.
    void Tell() {
        const std::lock_guard<std::mutex> guard(lock);
        if (notify) {
            notify();
        }
    }
};

struct ConversionBatch::Run {
    Run(std::uint64_t jobId, const ProfileCatalogue& catalogue, const RunPresenter::Clock& clock)
        : id(jobId),
          presenter(clock),
          field(catalogue.GetRenamePostfix(), catalogue.GetDefaultOutputFolder()) {}

    std::uint64_t id;
    RunPresenter presenter;
    OutputField field;
};

ConversionBatch::ConversionBatch(const ProfileCatalogue& catalogue, unsigned cores,
                                 RunPresenter::Clock clock, SourceReader::ReadFunction read)
    : m_catalogue(catalogue),
      m_cores(cores),
      m_clock(std::move(clock)),
      m_read(read ? std::move(read) : &ConversionBatch::ReadFacts),
      m_mailbox(std::make_shared<Mailbox>()) {}

ConversionBatch::~ConversionBatch() {
    // Readings and runs that end from now on tell nobody; each run's controller stops its
    // encoder as it goes.
    const std::lock_guard<std::mutex> guard(m_mailbox->lock);
    // Cleared under the lock, so a Tell already running on another thread finishes first.
    m_mailbox->notify = nullptr;
}

int ConversionBatch::DefaultJobs(ProfileItemType type, unsigned cores) {
    // Audio runs one job per core (a count of 0 still gives 1), so 8 cores allow 8. Every other
    // type runs one at a time.
    return type == PROFILE_ITEM_AUDIO ? static_cast<int>(std::max(1u, cores)) : 1;
}

void ConversionBatch::ReadFacts(SourceReading& reading, const std::atomic<bool>& cancelled) {
    MediaProbe::Limits limits;
    // The reader's cancel flag reaches the probe through its limits.
    limits.cancel = &cancelled;
    reading.probeResult = MediaProbe::Probe(reading.path, reading.info, limits);
}

void ConversionBatch::SetNotify(Notify notify) {
    const std::lock_guard<std::mutex> guard(m_mailbox->lock);
    m_mailbox->notify = std::move(notify);
}

void ConversionBatch::SetStore(std::unique_ptr<JobStore> store) {
    m_store = std::move(store);
    // With m_kept empty, the next Keep writes any non-empty list.
    m_kept.clear();
}

std::uint64_t ConversionBatch::Add(const std::string& source, const std::string& output,
                                   const std::string& profile, long long sizeLimit) {
    // Work already in the list, as IsSameWork judges it, returns the existing id and adds nothing.
    for (const ConversionJob& job : m_jobs) {
        if (job.IsSameWork(source, output, profile)) {
            return job.id;
        }
    }
    ConversionJob job;
    job.id = m_nextId++;
    job.source = source;
    job.output = output;
    job.profile = profile;
    job.sizeLimit = sizeLimit;
    m_jobs.push_back(job);
    StartReadings();
    return job.id;
}

void ConversionBatch::StartReadings() {
    // Walks in list order, so earlier jobs are read first. It starts at most kReadsAtOnce readers
    // and skips jobs being read or already read.
    for (const ConversionJob& job : m_jobs) {
        if (m_readers.size() >= kReadsAtOnce) {
            return;
        }
        if (m_readers.count(job.id) != 0 || m_readings.count(job.id) != 0) {
            continue;
        }
        auto reader = std::make_unique<SourceReader>(m_read);
        // The callback holds the mailbox and the id rather than the batch, so a reading that ends
        // after the batch is gone lands harmlessly.
        reader->SetReadCallback([mailbox = m_mailbox, id = job.id](auto reading) {
            {
                const std::lock_guard<std::mutex> guard(mailbox->lock);
                mailbox->readings.emplace_back(id, std::move(reading));
            }
            // Called after the inner lock is released, because Tell takes the same mutex.
            mailbox->Tell();
        });
        reader->Read(job.source);
        m_readers[job.id] = std::move(reader);
    }
}

// Runs refer to jobs by id, because indexes shift on Remove and Move.
int ConversionBatch::Find(std::uint64_t id) const {
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ConversionBatch::Remove(int index) {
    // A converting job cannot be removed. For any other job, its reader and reading go with it,
    // and the freed read slot goes to the next job.
    if (index < 0 || index >= static_cast<int>(m_jobs.size()) ||
        m_jobs[index].state == State::Converting) {
        return false;
    }
    const std::uint64_t id = m_jobs[index].id;
    m_readers.erase(id);
    m_readings.erase(id);
    m_jobs.erase(m_jobs.begin() + index);
    StartReadings();
    return true;
}

bool ConversionBatch::Move(int index, int delta) {
    const int to = index + delta;
    const int count = static_cast<int>(m_jobs.size());
    // Only one step up or down, between two existing entries. Moving changes which waiting job
    // starts next.
    if (index < 0 || index >= count || to < 0 || to >= count || (delta != 1 && delta != -1)) {
        return false;
    }
    std::swap(m_jobs[index], m_jobs[to]);
    return true;
}

bool ConversionBatch::Edit(int index, const std::string& output, const std::string& profile) {
    if (index < 0 || index >= static_cast<int>(m_jobs.size()) ||
        m_jobs[index].state == State::Converting) {
        return false;
    }
    ConversionJob& job = m_jobs[index];
    // An unchanged edit succeeds without touching state. A real change puts the job back to
    // Waiting and judges it again against the reading it already has, since the new profile's type
    // may fit differently.
    if (job.output == output && job.profile == profile) {
        return true;
    }
    job.output = output;
    job.profile = profile;
    job.state = State::Waiting;
    job.percent = 0;
    job.reason = {};
    job.part.clear();
    Judge(job);
    return true;
}

void ConversionBatch::LimitWaiting(long long sizeLimit) {
    // Jobs already converting keep the limit they were started with.
    for (ConversionJob& job : m_jobs) {
        if (job.state == State::Waiting) {
            job.sizeLimit = sizeLimit;
        }
    }
}

void ConversionBatch::Judge(ConversionJob& job) const {
    const SourceReading* reading = ReadingOf(job.id);
    // Only waiting jobs whose facts have arrived are judged.
    if (reading == nullptr || job.state != State::Waiting) {
        return;
    }
    if (!reading->IsReadable()) {
        job.state = State::Failed;
        job.reason = {TextId::kUnreadableSourceText};
        return;
    }
    // What the run would refuse is said before it: the same rule the run applies.
    switch (SourceFit::Check(TypeOf(job), reading->info)) {
        case SourceFit::Result::Fits:
            break;
        case SourceFit::Result::NoPicture:
            job.state = State::Failed;
            job.reason = {TextId::kNoPictureText};
            break;
        case SourceFit::Result::NoSound:
            job.state = State::Failed;
            job.reason = {TextId::kNoSoundText};
            break;
    }
}

void ConversionBatch::Clear() {
    m_running = false;
    m_runs.clear();
    m_readers.clear();
    m_readings.clear();
    m_jobs.clear();
}

void ConversionBatch::Start() {
    // Only sets the flag; the next Poll starts jobs.
    m_running = true;
}

void ConversionBatch::Stop() {
    m_running = false;
    for (const std::unique_ptr<Run>& run : m_runs) {
        // Waiting jobs stay waiting. The stopped runs end through FollowRuns on later polls.
        run->presenter.Stop();
    }
}

bool ConversionBatch::Skip(int index) {
    if (index < 0 || index >= static_cast<int>(m_jobs.size())) {
        return false;
    }
    for (const std::unique_ptr<Run>& run : m_runs) {
        if (run->id == m_jobs[index].id) {
            // Gives the presenter's answer for a running job and false for a job with no run.
            return run->presenter.Stop();
        }
    }
    return false;
}

bool ConversionBatch::Retry(int index) {
    if (index < 0 || index >= static_cast<int>(m_jobs.size()) ||
        (m_jobs[index].state != State::Failed && m_jobs[index].state != State::Stopped)) {
        return false;
    }
    ConversionJob& job = m_jobs[index];
    // Failed and stopped jobs get a new name from MakeUniqueOutputPath with the catalogue's rename
    // postfix.
    job.output = OutputName::MakeUniqueOutputPath(job.output, m_catalogue.GetRenamePostfix());
    job.state = State::Waiting;
    job.percent = 0;
    job.reason = {};
    job.part.clear();
    // A source that could not be read, or did not fit, is read again: it may have changed.
    m_readings.erase(job.id);
    job.read = false;
    StartReadings();
    return true;
}

int ConversionBatch::Count(State state) const {
    return static_cast<int>(
        std::count_if(m_jobs.begin(), m_jobs.end(),
                      [state](const ConversionJob& job) { return job.state == state; }));
}

bool ConversionBatch::Poll() {
    // Without a clock the time is 0.
    return Poll(m_clock ? m_clock() : 0.0);
}

bool ConversionBatch::Poll(double now) {
    // Readings come first so the judging below sees them. Runs are followed before new ones start
    // so that ended runs free their slots. Among judged jobs, only failures count as a change.
    TakeReadings();
    StartReadings();
    bool changed = false;
    for (ConversionJob& job : m_jobs) {
        if (!job.read && ReadingOf(job.id) != nullptr) {
            job.read = true;
            Judge(job);
            changed = changed || job.state == State::Failed;
        }
    }
    changed = FollowRuns(now) || changed;
    changed = StartNext() || changed;
    if (m_running && m_runs.empty() && Count(State::Waiting) == 0) {
        // Nothing left to run: the batch is done until the next Start.
        m_running = false;
        changed = true;
    }
    return changed;
}

void ConversionBatch::TakeReadings() {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const SourceReading>>> readings;
    {
        const std::lock_guard<std::mutex> guard(m_mailbox->lock);
        // Swapping holds the lock only briefly. Readings for jobs removed meanwhile are dropped.
        readings.swap(m_mailbox->readings);
    }
    for (auto& [id, reading] : readings) {
        if (Find(id) >= 0) {
            m_readings[id] = std::move(reading);
            m_readers.erase(id);
        }
    }
}

bool ConversionBatch::FollowRuns(double now) {
    bool changed = false;
    for (auto run = m_runs.begin(); run != m_runs.end();) {
        const RunPresenter::RunView view = (*run)->presenter.Poll(now);
        const int index = Find((*run)->id);
        // A run whose job is gone from the list is dropped.
        if (index < 0) {
            run = m_runs.erase(run);
            continue;
        }
        ConversionJob& job = m_jobs[index];
        if (view.state == RunPresenter::State::Running) {
            // While the presenter is busy the job shows 0 percent.
            job.percent = view.busy ? 0 : view.percent;
        }
        if (view.state != RunPresenter::State::Ended) {
            ++run;
            continue;
        }
        End(job, view);
        changed = true;
        run = m_runs.erase(run);
    }
    return changed;
}

void ConversionBatch::End(ConversionJob& job, const RunPresenter::RunView& view) {
    job.percent = view.percent;
    if (!view.output.empty()) {
        job.output = view.output;
    }
    switch (view.outcome) {
        case ConversionOutcome::Succeeded:
            job.state = State::Done;
            break;
        case ConversionOutcome::Stopped:
            job.state = State::Stopped;
            // A stopped job keeps its output path as the part only when that file exists.
            job.part = CFileUtil::GetIsFileExist(view.output) == 1 ? view.output : "";
            break;
        // A run that ends still reporting Running counts as failed. The reason is the first offer
        // message, or the status when there is none.
        case ConversionOutcome::Running:
        case ConversionOutcome::Failed:
            job.state = State::Failed;
            job.reason = view.offerMessage.empty() ? view.status : view.offerMessage.front();
            break;
    }
}

int ConversionBatch::SlotsFor(const ConversionJob& job) const {
    // A positive m_jobsAtOnce overrides the per-type default.
    return m_jobsAtOnce > 0 ? m_jobsAtOnce : DefaultJobs(TypeOf(job), m_cores);
}

bool ConversionBatch::StartNext() {
    bool changed = false;
    while (m_running) {
        const auto next = std::find_if(m_jobs.begin(), m_jobs.end(), [](const ConversionJob& job) {
            return job.state == State::Waiting;
        });
        if (next == m_jobs.end() || !next->read) {
            // In order: a job whose facts are still being read holds those after it.
            return changed;
        }
        // With 8 cores and three audio jobs running, a waiting video job gets min(1, 8) = 1 slot.
        // Three runs fill that, so it waits, and an audio job behind a running video job also
        // waits. A video job therefore always runs alone.
        int slots = SlotsFor(*next);
        for (const std::unique_ptr<Run>& run : m_runs) {
            slots = std::min(slots, SlotsFor(m_jobs[Find(run->id)]));
        }
        if (static_cast<int>(m_runs.size()) >= slots) {
            return changed;
        }
        // A refused start turns the job Failed, so the loop moves on to the next waiting job.
        StartJob(*next);
        changed = true;
    }
    return changed;
}

bool ConversionBatch::StartJob(ConversionJob& job) {
    auto run = std::make_unique<Run>(job.id, m_catalogue, m_clock);
    ConversionController& controller = run->presenter.GetController();
    // The prepare hook runs first, so the size limit and end callback set after it take
    // precedence.
    if (m_prepare) {
        m_prepare(controller);
    }
    controller.SetSizeLimit(job.sizeLimit);
    // An ending run wakes the owner through the mailbox, so it polls again.
    controller.SetRunEndedCallback([mailbox = m_mailbox] { mailbox->Tell(); });
    const std::string extension = m_catalogue.GetItemParameter(job.profile, "extension");
    run->field.ChooseSource(job.source, extension);
    run->field.SetText(job.output);
    const SourceReading* reading = ReadingOf(job.id);
    const RunPresenter::StartView view = run->presenter.Start(
        m_catalogue, job.source, run->field, job.profile, reading ? &reading->info : nullptr);
    job.percent = 0;
    job.part.clear();
    job.reason = {};
    if (view.refusal != RunPresenter::Refusal::None) {
        job.state = State::Failed;
        job.reason = view.offerMessage.empty() ? view.status : view.offerMessage.front();
        return false;
    }
    job.state = State::Converting;
    job.output = view.output;
    m_runs.push_back(std::move(run));
    return true;
}

const SourceReading* ConversionBatch::ReadingOf(std::uint64_t id) const {
    const auto found = m_readings.find(id);
    return found == m_readings.end() ? nullptr : found->second.get();
}

ProfileItemType ConversionBatch::TypeOf(const ConversionJob& job) const {
    const ProfileItem* item = m_catalogue.FindItem(job.profile);
    // An unknown profile counts as video and so runs alone.
    return item == nullptr ? PROFILE_ITEM_VIDEO : item->type;
}

int ConversionBatch::Percent() const {
    if (m_jobs.empty()) {
        return 0;
    }
    // A job that has ended, whatever became of it, is its whole share of the batch.
    int sum = 0;
    for (const ConversionJob& job : m_jobs) {
        // Done, Failed, Stopped and Done: four jobs that are done, converting at 50, waiting and
        // failed give (100+50+0+100)/4 = 62, since the division is by integers.
        sum += job.state == State::Converting ? job.percent : job.state == State::Waiting ? 0 : 100;
    }
    return sum / static_cast<int>(m_jobs.size());
}

std::vector<ConversionJob> ConversionBatch::LoadKept() const {
    return m_store == nullptr ? std::vector<ConversionJob>() : m_store->Load();
}

void ConversionBatch::TakeOverKept(const std::vector<ConversionJob>& kept) {
    // Appends the encoding of jobs loaded from the store to the text Keep treats as already
    // stored.
    m_kept += JobStore::Encode(kept);
}

bool ConversionBatch::Keep() {
    const std::string kept = JobStore::Encode(m_jobs);
    // Without a store, or with an unchanged encoding, nothing is written. Otherwise the store gets
    // both the old and the new text.
    if (m_store == nullptr || kept == m_kept) {
        return false;
    }
    m_store->Keep(m_kept, kept);
    m_kept = kept;
    return true;
}
