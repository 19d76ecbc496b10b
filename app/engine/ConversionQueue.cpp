/*
 * Keeps an ordered list of rows and turns them into conversion runs, driven entirely from the
 * owner's thread through Poll. Each row's source facts are read on reader threads that post
 * results into a shared mailbox. Poll drains the mailbox, judges newly read rows, follows live
 * runs and starts the next waiting rows within the job limit. Rows and runs are tied by id, never
 * by index, so rows may move or go while readings and runs are in flight. Unfinished rows are kept
 * as escaped, tab-separated lines in a registry value.
 */
#include "engine/ConversionQueue.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/OutputField.h"
#include "engine/SourceFit.h"
#include "lang/TextId.h"
#include "media/MediaProbe.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CRegUtil.h"
#include "profiles/ProfileCatalogue.h"

namespace {

// The value the unfinished rows are kept in, under the program's registry path.
constexpr const char* kQueueValue = "QueueRows";

// A field of a kept row: tabs, line ends and backslashes are written as escapes, so any path
// comes back whole.
std::string Escaped(const std::string& text) {
    // Each backslash is doubled first, so the escapes added for tab, newline and carriage return
    // cannot be confused with a backslash in the text: a path with a backslash in it comes out
    // with two.
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Splits on unescaped tabs and undoes Escaped, so there is always at least one field. An unknown
// escape keeps the character after the backslash, and a backslash that ends the line stays as it
// is. A source with one backslash, a tab, then an output and a profile gives three fields, the
// source back to one backslash.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            // The escaped character is consumed here, so an escaped tab never starts a new field.
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

// Where the reading threads leave their readings for the queue's own thread; it outlives the
// queue while a thread still holds it.
struct ConversionQueue::Mailbox {
    // Guards both the readings and notify, for reader threads, ending runs and the owner's thread
    // alike.
    std::mutex lock;
    // Readings paired with the row id they were read for; they are only taken on the owner's
    // thread, in TakeReadings.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const SourceReading>>> readings;
    Notify notify;

    // notify runs with the lock held, so SetNotify and the destructor, which take the same lock,
    // wait for a notify in progress to finish, and no notify runs after the destructor has cleared
    // it.
    void Tell() {
        const std::lock_guard<std::mutex> guard(lock);
        if (notify) {
            notify();
        }
    }
};

// One started row: its presenter and output field live as long as the run stays in m_runs, and id
// is how FollowRuns finds its row again.
struct ConversionQueue::Run {
    Run(std::uint64_t rowId, const ProfileCatalogue& catalogue, const RunPresenter::Clock& clock)
        : id(rowId),
          presenter(clock),
          field(catalogue.GetRenamePostfix(), catalogue.GetDefaultOutputFolder()) {}

    std::uint64_t id;
    RunPresenter presenter;
    OutputField field;
};

// An empty read function falls back to ReadFacts. The mailbox is shared so reader callbacks can
// hold it past the queue's life.
ConversionQueue::ConversionQueue(const ProfileCatalogue& catalogue, unsigned cores,
                                 RunPresenter::Clock clock, SourceReader::ReadFunction read)
    : m_catalogue(catalogue),
      m_cores(cores),
      m_clock(std::move(clock)),
      m_read(read ? std::move(read) : &ConversionQueue::ReadFacts),
      m_mailbox(std::make_shared<Mailbox>()) {}

// The lock makes this wait for a notify that is running on another thread.
ConversionQueue::~ConversionQueue() {
    // Readings and runs that end from now on tell nobody; each run's controller stops its
    // encoder as it goes.
    const std::lock_guard<std::mutex> guard(m_mailbox->lock);
    m_mailbox->notify = nullptr;
}

// With 8 cores an audio profile allows 8 runs and a video profile 1; with 0 cores (unknown) audio
// still allows 1.
int ConversionQueue::DefaultJobs(ProfileItemType type, unsigned cores) {
    return type == PROFILE_ITEM_AUDIO ? static_cast<int>(std::max(1u, cores)) : 1;
}

void ConversionQueue::ReadFacts(SourceReading& reading, const std::atomic<bool>& cancelled) {
    // The reader's cancel flag goes to the probe, so a reading can be given up part-way.
    MediaProbe::Limits limits;
    limits.cancel = &cancelled;
    reading.probeResult = MediaProbe::Probe(reading.path, reading.info, limits);
}

void ConversionQueue::SetNotify(Notify notify) {
    const std::lock_guard<std::mutex> guard(m_mailbox->lock);
    m_mailbox->notify = std::move(notify);
}

std::uint64_t ConversionQueue::Add(const std::string& source, const std::string& output,
                                   const std::string& profile) {
    Row row;
    // Ids start at 1 and are never reused within a queue, so a late reading or run for a removed
    // row can never land on another row.
    row.id = m_nextId++;
    row.source = source;
    row.output = output;
    row.profile = profile;
    m_rows.push_back(row);
    // Starts this row's reading at once if fewer than kReadsAtOnce are going; otherwise it waits
    // for a slot.
    StartReadings();
    return row.id;
}

// Walks rows in order and gives reader slots to rows that have neither a reader nor a reading,
// stopping once kReadsAtOnce readers exist; rows of any state are read.
void ConversionQueue::StartReadings() {
    for (const Row& row : m_rows) {
        if (m_readers.size() >= kReadsAtOnce) {
            return;
        }
        if (m_readers.count(row.id) != 0 || m_readings.count(row.id) != 0) {
            continue;
        }
        auto reader = std::make_unique<SourceReader>(m_read);
        // The callback captures the mailbox, not this, so a reading that ends on its thread only
        // posts and tells; it never touches the queue.
        reader->SetReadCallback([mailbox = m_mailbox, id = row.id](auto reading) {
            {
                const std::lock_guard<std::mutex> guard(mailbox->lock);
                mailbox->readings.emplace_back(id, std::move(reading));
            }
            mailbox->Tell();
        });
        reader->Read(row.source);
        m_readers[row.id] = std::move(reader);
    }
}

int ConversionQueue::Find(std::uint64_t id) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A converting row cannot go, since its run would lose its row. Dropping its reader or reading
// frees a slot, which StartReadings hands to the next unread row.
bool ConversionQueue::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(m_rows.size()) ||
        m_rows[index].state == State::Converting) {
        return false;
    }
    const std::uint64_t id = m_rows[index].id;
    m_readers.erase(id);
    m_readings.erase(id);
    m_rows.erase(m_rows.begin() + index);
    StartReadings();
    return true;
}

// Only neighbours swap; a converting row may move too, because runs find their row by id.
bool ConversionQueue::Move(int index, int delta) {
    const int to = index + delta;
    const int count = static_cast<int>(m_rows.size());
    if (index < 0 || index >= count || to < 0 || to >= count || (delta != 1 && delta != -1)) {
        return false;
    }
    std::swap(m_rows[index], m_rows[to]);
    return true;
}

bool ConversionQueue::Edit(int index, const std::string& output, const std::string& profile) {
    if (index < 0 || index >= static_cast<int>(m_rows.size()) ||
        m_rows[index].state == State::Converting) {
        return false;
    }
    Row& row = m_rows[index];
    // Nothing changed: the row keeps its state, percent and reason.
    if (row.output == output && row.profile == profile) {
        return true;
    }
    row.output = output;
    row.profile = profile;
    // Any state but Converting (refused above) is reset to waiting, so a done, failed or stopped
    // row runs again, unless Judge fails it at once against its new profile.
    row.state = State::Waiting;
    row.percent = 0;
    row.reason = {};
    row.part.clear();
    Judge(row);
    return true;
}

// Does nothing until the row's reading is in, and only ever fails a row that is still waiting.
void ConversionQueue::Judge(Row& row) const {
    const SourceReading* reading = ReadingOf(row.id);
    if (reading == nullptr || row.state != State::Waiting) {
        return;
    }
    if (!reading->IsReadable()) {
        row.state = State::Failed;
        row.reason = {TextId::kUnreadableSourceText};
        return;
    }
    // What the run would refuse is said before it: the same rule the run applies.
    switch (SourceFit::Check(TypeOf(row), reading->info)) {
        case SourceFit::Result::Fits:
            break;
        case SourceFit::Result::NoPicture:
            row.state = State::Failed;
            row.reason = {TextId::kNoPictureText};
            break;
        case SourceFit::Result::NoSound:
            row.state = State::Failed;
            row.reason = {TextId::kNoSoundText};
            break;
    }
}

// Runs, readers, readings and rows all go together, so no run or reading is left for an id without
// a row.
void ConversionQueue::Clear() {
    m_running = false;
    m_runs.clear();
    m_readers.clear();
    m_readings.clear();
    m_rows.clear();
}

void ConversionQueue::Start() {
    // Only sets the flag; StartNext in the next Poll does the starting.
    m_running = true;
}

void ConversionQueue::Stop() {
    // Runs stay in m_runs until their presenter reports Ended, which FollowRuns turns into each
    // row's final state.
    m_running = false;
    for (const std::unique_ptr<Run>& run : m_runs) {
        run->presenter.Stop();
    }
}

int ConversionQueue::Count(State state) const {
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(),
                                          [state](const Row& row) { return row.state == state; }));
}

bool ConversionQueue::Poll() {
    // Without a clock every run is followed at time 0.
    return Poll(m_clock ? m_clock() : 0.0);
}

bool ConversionQueue::Poll(double now) {
    // Readings are taken first so that freed reader slots go to the next rows and the rows just
    // read are judged before StartNext picks.
    TakeReadings();
    StartReadings();
    bool changed = false;
    for (Row& row : m_rows) {
        // row.read is set once, so each row is judged once for its reading; Edit judges it again
        // itself.
        if (!row.read && ReadingOf(row.id) != nullptr) {
            row.read = true;
            Judge(row);
            changed = changed || row.state == State::Failed;
        }
    }
    // Runs are followed before starting new ones so that runs ended in this Poll free their slots
    // at once.
    changed = FollowRuns(now) || changed;
    changed = StartNext() || changed;
    if (m_running && m_runs.empty() && Count(State::Waiting) == 0) {
        // Nothing left to run: the queue is done until the next Start.
        m_running = false;
        // The end of the queue counts as a change so the owner sees the running state drop.
        changed = true;
    }
    return changed;
}

void ConversionQueue::TakeReadings() {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const SourceReading>>> readings;
    {
        const std::lock_guard<std::mutex> guard(m_mailbox->lock);
        // Swapping keeps the lock held only for the swap, not while the readings are filed.
        readings.swap(m_mailbox->readings);
    }
    for (auto& [id, reading] : readings) {
        // A reading for a row removed meanwhile is dropped here.
        if (Find(id) >= 0) {
            m_readings[id] = std::move(reading);
            m_readers.erase(id);
        }
    }
}

bool ConversionQueue::FollowRuns(double now) {
    bool changed = false;
    for (auto run = m_runs.begin(); run != m_runs.end();) {
        // Each live run is polled even if its row is gone, before the run is dropped.
        const RunPresenter::RunView view = (*run)->presenter.Poll(now);
        const int index = Find((*run)->id);
        if (index < 0) {
            run = m_runs.erase(run);
            continue;
        }
        Row& row = m_rows[index];
        if (view.state == RunPresenter::State::Running) {
            // While the presenter is busy the row shows 0 rather than a stale percent.
            row.percent = view.busy ? 0 : view.percent;
        }
        if (view.state != RunPresenter::State::Ended) {
            ++run;
            continue;
        }
        // Ended: the final percent, the output actually written, and a state from the outcome.
        row.percent = view.percent;
        if (!view.output.empty()) {
            row.output = view.output;
        }
        switch (view.outcome) {
            case ConversionOutcome::Succeeded:
                row.state = State::Done;
                break;
            case ConversionOutcome::Stopped:
                row.state = State::Stopped;
                // A stopped run keeps its partial output as part only if that file exists.
                row.part = CFileUtil::GetIsFileExist(view.output) == 1 ? view.output : "";
                break;
            // An ended run that still reports Running is taken as failed.
            case ConversionOutcome::Running:
            case ConversionOutcome::Failed:
                row.state = State::Failed;
                // The first offer message, when there is one, is the reason shown; otherwise the
                // presenter's status.
                row.reason = view.offerMessage.empty() ? view.status : view.offerMessage.front();
                break;
        }
        changed = true;
        run = m_runs.erase(run);
    }
    return changed;
}

bool ConversionQueue::StartNext() {
    bool changed = false;
    while (m_running) {
        const auto next = std::find_if(m_rows.begin(), m_rows.end(),
                                       [](const Row& row) { return row.state == State::Waiting; });
        // The first waiting row gates the rest even if later rows are read.
        if (next == m_rows.end() || !next->read) {
            // In order: a row whose facts are still being read holds those after it.
            return changed;
        }
        // Slots are the smallest job count among the next row and every running one. With 4 cores
        // and two audio runs, a next audio row gets 4 slots and starts; a next video row gets 1
        // and waits, and any running video row likewise holds the queue to one run.
        int slots = DefaultJobs(TypeOf(*next), m_cores);
        for (const std::unique_ptr<Run>& run : m_runs) {
            slots = std::min(slots, DefaultJobs(TypeOf(m_rows[Find(run->id)]), m_cores));
        }
        if (static_cast<int>(m_runs.size()) >= slots) {
            return changed;
        }
        // A refused start fails the row, so the loop moves on to the next waiting row rather than
        // retrying it.
        StartRow(*next);
        changed = true;
    }
    return changed;
}

bool ConversionQueue::StartRow(Row& row) {
    auto run = std::make_unique<Run>(row.id, m_catalogue, m_clock);
    if (m_prepare) {
        // The caller's preparation comes first, then the queue's end notice is set on the
        // controller.
        m_prepare(run->presenter.GetController());
    }
    run->presenter.GetController().SetRunEndedCallback([mailbox = m_mailbox] { mailbox->Tell(); });
    const std::string extension = m_catalogue.GetItemParameter(row.profile, "extension");
    // The field is given the source and the profile's extension before the row's own output text
    // is put in.
    run->field.ChooseSource(row.source, extension);
    run->field.SetText(row.output);
    const SourceReading* reading = ReadingOf(row.id);
    const RunPresenter::StartView view = run->presenter.Start(
        m_catalogue, row.source, run->field, row.profile, reading ? &reading->info : nullptr);
    row.percent = 0;
    row.part.clear();
    row.reason = {};
    if (view.refusal != RunPresenter::Refusal::None) {
        row.state = State::Failed;
        row.reason = view.status;
        return false;
    }
    row.state = State::Converting;
    // The presenter may pick another output than asked when the name is taken; the row shows the
    // one in use.
    row.output = view.output;
    m_runs.push_back(std::move(run));
    return true;
}

// The pointer stays valid while the reading stays in m_readings, which Remove and Clear end.
const SourceReading* ConversionQueue::ReadingOf(std::uint64_t id) const {
    const auto found = m_readings.find(id);
    return found == m_readings.end() ? nullptr : found->second.get();
}

ProfileItemType ConversionQueue::TypeOf(const Row& row) const {
    const ProfileItem* item = m_catalogue.FindItem(row.profile);
    // A profile the catalogue does not know counts as video, so it runs one at a time.
    return item == nullptr ? PROFILE_ITEM_VIDEO : item->type;
}

// Failed, stopped and waiting rows count 0. With one done row, one converting at 50 and two
// waiting: (100 + 50) / 4 = 37.
int ConversionQueue::Percent() const {
    if (m_rows.empty()) {
        return 0;
    }
    int sum = 0;
    for (const Row& row : m_rows) {
        sum += row.state == State::Done ? 100 : row.state == State::Converting ? row.percent : 0;
    }
    return sum / static_cast<int>(m_rows.size());
}

std::string ConversionQueue::Encode(const std::vector<Row>& rows) {
    std::string text;
    for (const Row& row : rows) {
        // Waiting, converting and stopped rows are kept; each becomes a line of three escaped
        // fields.
        if (row.state != State::Done && row.state != State::Failed) {
            text += Escaped(row.source) + "\t" + Escaped(row.output) + "\t" + Escaped(row.profile) +
                    "\n";
        }
    }
    return text;
}

// Decoded rows have id 0 and are waiting; they become queue rows only when Add is called with
// their fields.
std::vector<ConversionQueue::Row> ConversionQueue::Decode(const std::string& text) {
    std::vector<Row> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline still counts; a final newline adds no empty row, since
        // start then reaches the end.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::vector<std::string> fields = SplitFields(text.substr(start, end - start));
        start = end + 1;
        // A line that is not three fields, or names no source, was not written by Encode.
        if (fields.size() != 3 || fields[0].empty()) {
            continue;
        }
        Row row;
        row.source = fields[0];
        row.output = fields[1];
        row.profile = fields[2];
        rows.push_back(row);
    }
    return rows;
}

void ConversionQueue::Save(const std::string& registryPath) const {
    // An empty queue, or one with only done and failed rows, writes an empty value.
    CRegUtil().SaveCStringRegSZValue(HKEY_CURRENT_USER, registryPath, kQueueValue, Encode(m_rows));
}

std::vector<ConversionQueue::Row> ConversionQueue::Load(const std::string& registryPath) {
    return Decode(CRegUtil().GetCStringRegSZValue(HKEY_CURRENT_USER, registryPath, kQueueValue));
}

void ConversionQueue::Forget(const std::string& registryPath) {
    // Writes the empty value, which Decode reads as no rows.
    CRegUtil().SaveCStringRegSZValue(HKEY_CURRENT_USER, registryPath, kQueueValue, "");
}
