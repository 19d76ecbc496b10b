#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/RunPresenter.h"
#include "engine/SourceReader.h"
#include "profiles/ProfileItemType.h"

class ConversionController;
class ProfileCatalogue;

// Several sources converted in turn, without the window: the rows in their order with their
// states, which row runs next, and the rows left unfinished for the next start. Each row's
// facts are read on a thread of its own once added (a few rows at a time), so a start never
// probes, and a source that cannot be read or does not fit its profile fails as soon as it is
// read; each running row has its own
// RunPresenter and output field. Runs go one at a time, or one per core while every running row and
// the next have a sound profile (DefaultJobs). Nothing here waits for a reading or an encoder.
class ConversionQueue {
public:
    enum class State {
        Waiting,     // to run (also while its facts are read)
        Converting,  // running, with its percent
        Done,
        Failed,   // with its reason
        Stopped,  // stopped by the user, with the part it kept (if any)
    };

    struct Row {
        std::uint64_t id = 0;
        std::string source;
        std::string output;   // the output the row writes; a taken name gives way at its start
        std::string profile;  // a catalogue title
        State state = State::Waiting;
        int percent = 0;
        RunPresenter::Text reason;  // Failed: why
        std::string part;           // Stopped: the part kept, empty when none was
        bool read = false;          // its facts are in
    };

    // Prepares each run's controller (registry path, size limit, end notice).
    using Prepare = std::function<void(ConversionController&)>;
    // Called on any thread when a reading comes in or a run ends: time to Poll.
    using Notify = std::function<void()>;

    // The catalogue stays the caller's. `cores` is the machine's count (0 when unknown); the
    // clock measures each run's speed; the read function reads a source's facts (the media
    // probe when empty).
    ConversionQueue(const ProfileCatalogue& catalogue, unsigned cores,
                    RunPresenter::Clock clock = RunPresenter::Clock(),
                    SourceReader::ReadFunction read = SourceReader::ReadFunction());
    ~ConversionQueue();
    ConversionQueue(const ConversionQueue&) = delete;
    ConversionQueue& operator=(const ConversionQueue&) = delete;

    // Runs at once that suit a profile's encoder on a machine with `cores` cores: the audio
    // encoders use one core each, so one run per core; a video encoder uses every core itself.
    static int DefaultJobs(ProfileItemType type, unsigned cores);
    // Reads only the facts a start needs (the media probe), no picture.
    static void ReadFacts(SourceReading& reading, const std::atomic<bool>& cancelled);

    void SetPrepare(Prepare prepare) { m_prepare = std::move(prepare); }
    void SetNotify(Notify notify);

    // Sources read at once; the other rows' readings start as these end, in the rows' order.
    static constexpr std::size_t kReadsAtOnce = 4;

    // Adds a row at the end, waiting, and reads its source as soon as it is its turn; returns
    // its id.
    std::uint64_t Add(const std::string& source, const std::string& output,
                      const std::string& profile);
    const std::vector<Row>& GetRows() const { return m_rows; }
    // The index of the row with this id, or -1.
    int Find(std::uint64_t id) const;
    // A row that is not converting goes; false otherwise.
    bool Remove(int index);
    // Moves a row one place up (-1) or down (+1); false at an end or out of range.
    bool Move(int index, int delta);
    // The output and profile of a row that is not converting; a finished row waits again
    // (unless its source does not fit).
    bool Edit(int index, const std::string& output, const std::string& profile);
    // Every row goes (a converting one is asked to stop and forgotten).
    void Clear();

    // Runs the waiting rows in order from the next Poll on.
    void Start();
    // Asks the converting rows to stop and starts no other: the waiting rows stay waiting.
    void Stop();
    // Whether rows are run or still converting.
    bool IsRunning() const { return m_running || Count(State::Converting) > 0; }
    bool IsStopping() const { return !m_running && Count(State::Converting) > 0; }
    int Count(State state) const;

    // Takes the readings that came in, follows the converting rows and starts the next ones.
    // True when a row changed its state (a percent alone is no change); a test hands in its
    // clock's time.
    bool Poll(double now);
    bool Poll();
    // The share of the rows done, the converting ones counted by their percent.
    int Percent() const;

    // The rows not done or failed, as the settings store keeps them (a line each).
    static std::string Encode(const std::vector<Row>& rows);
    static std::vector<Row> Decode(const std::string& text);
    // Keeps the unfinished rows under the registry path; an empty queue clears what was kept.
    void Save(const std::string& registryPath) const;
    // The rows kept by the last Save, as waiting rows to Add again.
    static std::vector<Row> Load(const std::string& registryPath);
    static void Forget(const std::string& registryPath);

private:
    struct Mailbox;
    struct Run;

    void StartReadings();
    // A waiting row whose facts are in fails at once when its source cannot be read or cannot
    // give its profile a picture or sound.
    void Judge(Row& row) const;
    void TakeReadings();
    bool FollowRuns(double now);
    bool StartNext();
    bool StartRow(Row& row);
    const SourceReading* ReadingOf(std::uint64_t id) const;
    ProfileItemType TypeOf(const Row& row) const;

    const ProfileCatalogue& m_catalogue;
    unsigned m_cores;
    RunPresenter::Clock m_clock;
    SourceReader::ReadFunction m_read;
    Prepare m_prepare;
    std::shared_ptr<Mailbox> m_mailbox;
    std::vector<Row> m_rows;
    // Each row's own reader, and its reading once it came in.
    std::map<std::uint64_t, std::unique_ptr<SourceReader>> m_readers;
    std::map<std::uint64_t, std::shared_ptr<const SourceReading>> m_readings;
    std::vector<std::unique_ptr<Run>> m_runs;
    std::uint64_t m_nextId = 1;
    bool m_running = false;
};
