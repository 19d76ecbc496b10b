#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/SourceReading.h"
#include "mvutil/CFileUtil.h"

// A start of a run that never probes on the window's thread. At Convert, the window's latest
// reading of the source stands in for the probe when it is a reading of this very file,
// unchanged since (same file, size and modification time); otherwise the source is read afresh
// on the reader's thread and the start waits for that reading, while the window goes on
// answering. Whatever the user does meanwhile (another source, profile or output; Convert,
// Stop or Escape) cancels the waiting start, so a run never begins from a choice the user has
// left. A reading that could not read the source refuses the start with its own reason.
class PendingStart {
public:
    enum class Step {
        None,   // nothing to start
        Start,  // start now, going by GetReading(): its facts, or its refusal
        Read,   // read the source afresh, tell WaitFor the reading's ticket, and wait
    };

    // Whether the reading speaks for the source as it stands now (stamped `now`): a reading of
    // that path, begun when the file had the same stamp.
    static bool IsUsable(const SourceReading& reading, const std::string& source,
                         const CFileUtil::FileStamp& now);

    // At Convert, with the latest reading the window has (nullptr while none is in). A start
    // that was waiting is replaced.
    Step Begin(const std::string& source, std::shared_ptr<const SourceReading> latest);
    // The fresh reading asked for after Step::Read.
    void WaitFor(std::uint64_t ticket);
    // A reading came in: Start when it is the one the waiting start asked for (the start then
    // waits no more), else None.
    Step Arrive(const std::shared_ptr<const SourceReading>& reading);
    // The user did something else: a waiting start is dropped. True when one was waiting.
    bool Cancel();

    bool IsWaiting() const { return m_waiting; }
    // The reading a start goes by, after Step::Start.
    std::shared_ptr<const SourceReading> GetReading() const { return m_reading; }

private:
    bool m_waiting = false;
    std::string m_source;
    std::uint64_t m_ticket = 0;
    std::shared_ptr<const SourceReading> m_reading;
};
