#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ConversionJob.h"
#include "engine/RunPresenter.h"
#include "engine/SourceReader.h"
#include "profiles/ProfileItemType.h"

class ConversionController;
class JobStore;
class ProfileCatalogue;

// Several sources converted, without the window: the jobs in their order with their states,
// which job runs next, and the jobs left unfinished for the next start. Each job's facts are
// read on a thread of its own once added (a few jobs at a time), so a start never probes, and
// a source that cannot be read or does not fit its profile fails as soon as it is read. Jobs
// run one at a time, or one per core while every running job and the next have a sound profile
// (DefaultJobs), or as many at once as the caller asks. Jobs may be added, removed, moved,
// skipped and tried again while the batch runs. Nothing here waits for a reading or an encoder.
class ConversionBatch {
public:
    using State = ConversionJob::State;
    // Prepares each run's controller (registry path, end notice).
    using Prepare = std::function<void(ConversionController&)>;
    // Called on any thread when a reading comes in or a run ends: time to Poll.
    using Notify = std::function<void()>;

    // The catalogue stays the caller's. `cores` is the machine's count (0 when unknown); the
    // clock measures each run's speed; the read function reads a source's facts (the media
    // probe when empty).
    ConversionBatch(const ProfileCatalogue& catalogue, unsigned cores,
                    RunPresenter::Clock clock = RunPresenter::Clock(),
                    SourceReader::ReadFunction read = SourceReader::ReadFunction());
    ~ConversionBatch();
    ConversionBatch(const ConversionBatch&) = delete;
    ConversionBatch& operator=(const ConversionBatch&) = delete;

    // Runs at once that suit a profile's encoder on a machine with `cores` cores: the audio
    // encoders use one core each, so one run per core; a video encoder uses every core itself.
    static int DefaultJobs(ProfileItemType type, unsigned cores);
    // Reads only the facts a start needs (the media probe), no picture.
    static void ReadFacts(SourceReading& reading, const std::atomic<bool>& cancelled);

    void SetPrepare(Prepare prepare) { m_prepare = std::move(prepare); }
    void SetNotify(Notify notify);
    // Runs at once from now on; 0 for DefaultJobs.
    void SetJobsAtOnce(int jobs) { m_jobsAtOnce = jobs; }
    // Where the unfinished jobs are kept (none by default).
    void SetStore(std::unique_ptr<JobStore> store);

    // Sources read at once; the other jobs' readings start as these end, in the jobs' order.
    static constexpr std::size_t kReadsAtOnce = 4;

    // Adds a job at the end, waiting, and reads its source as soon as it is its turn; returns
    // its id. The same work as a job already there adds nothing and gives that job's id.
    std::uint64_t Add(const std::string& source, const std::string& output,
                      const std::string& profile, long long sizeLimit = 0);
    const std::vector<ConversionJob>& GetJobs() const { return m_jobs; }
    // The index of the job with this id, or -1.
    int Find(std::uint64_t id) const;
    // A job that is not converting goes; false otherwise.
    bool Remove(int index);
    // Moves a job one place up (-1) or down (+1); false at an end or out of range.
    bool Move(int index, int delta);
    // The output and profile of a job that is not converting; a finished job waits again
    // (unless its source does not fit).
    bool Edit(int index, const std::string& output, const std::string& profile);
    // The size limit of every waiting job.
    void LimitWaiting(long long sizeLimit);
    // Every job goes (a converting one is asked to stop and forgotten).
    void Clear();

    // Runs the waiting jobs in order from the next Poll on.
    void Start();
    // Asks the converting jobs to stop and starts no other: the waiting jobs stay waiting.
    void Stop();
    // Asks the converting job to stop, keeping its part as a stopped run's, while the others
    // go on; false when the job is not converting.
    bool Skip(int index);
    // A failed or stopped job waits again, under the first free name (a part it kept stays);
    // false for any other job.
    bool Retry(int index);
    // Whether jobs are run or still converting.
    bool IsRunning() const { return m_running || Count(State::Converting) > 0; }
    bool IsStopping() const { return !m_running && Count(State::Converting) > 0; }
    int Count(State state) const;

    // Takes the readings that came in, follows the converting jobs and starts the next ones.
    // True when a job changed its state (a percent alone is no change); a test hands in its
    // clock's time.
    bool Poll(double now);
    bool Poll();
    // The share of the jobs that have ended (whatever became of them), the converting ones
    // counted by their percent.
    int Percent() const;

    // The jobs the store keeps (of any batch), as waiting jobs to Add again.
    std::vector<ConversionJob> LoadKept() const;
    // Jobs another batch kept become this one's to keep or to forget: the next Keep replaces
    // them with this batch's jobs.
    void TakeOverKept(const std::vector<ConversionJob>& kept);
    // Writes this batch's unfinished jobs to the store when they differ from what it wrote
    // last; true when it wrote.
    bool Keep();

private:
    struct Mailbox;
    struct Run;

    void StartReadings();
    // A waiting job whose facts are in fails at once when its source cannot be read or cannot
    // give its profile a picture or sound.
    void Judge(ConversionJob& job) const;
    void TakeReadings();
    bool FollowRuns(double now);
    // What a run's end makes of its job: the one mapping of outcomes to states.
    static void End(ConversionJob& job, const RunPresenter::RunView& view);
    bool StartNext();
    bool StartJob(ConversionJob& job);
    int SlotsFor(const ConversionJob& job) const;
    const SourceReading* ReadingOf(std::uint64_t id) const;
    ProfileItemType TypeOf(const ConversionJob& job) const;

    const ProfileCatalogue& m_catalogue;
    unsigned m_cores;
    RunPresenter::Clock m_clock;
    SourceReader::ReadFunction m_read;
    Prepare m_prepare;
    std::shared_ptr<Mailbox> m_mailbox;
    std::vector<ConversionJob> m_jobs;
    // Each job's own reader, and its reading once it came in.
    std::map<std::uint64_t, std::unique_ptr<SourceReader>> m_readers;
    std::map<std::uint64_t, std::shared_ptr<const SourceReading>> m_readings;
    std::vector<std::unique_ptr<Run>> m_runs;
    std::unique_ptr<JobStore> m_store;
    std::string m_kept;  // what this batch wrote to the store last
    std::uint64_t m_nextId = 1;
    int m_jobsAtOnce = 0;
    bool m_running = false;
};
