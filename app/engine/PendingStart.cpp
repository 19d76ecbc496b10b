#include "engine/PendingStart.h"

#include <utility>

bool PendingStart::IsUsable(const SourceReading& reading, const std::string& source,
                            const CFileUtil::FileStamp& now) {
    // A missing file has the empty stamp, and is never taken for the file that was read.
    return reading.path == source && now.size >= 0 && reading.stamp == now;
}

PendingStart::Step PendingStart::Begin(const std::string& source,
                                       std::shared_ptr<const SourceReading> latest) {
    m_waiting = false;
    m_ticket = 0;
    m_reading = nullptr;
    if (latest != nullptr && IsUsable(*latest, source, CFileUtil::GetFileStamp(source))) {
        m_reading = std::move(latest);
        return Step::Start;
    }
    m_waiting = true;
    m_source = source;
    return Step::Read;
}

void PendingStart::WaitFor(std::uint64_t ticket) {
    m_ticket = ticket;
}

PendingStart::Step PendingStart::Arrive(const std::shared_ptr<const SourceReading>& reading) {
    if (!m_waiting || reading == nullptr || m_ticket == 0 || reading->ticket != m_ticket ||
        reading->path != m_source) {
        return Step::None;
    }
    // Read after Convert: the freshest word on the file there is, taken as it stands.
    m_waiting = false;
    m_reading = reading;
    return Step::Start;
}

bool PendingStart::Cancel() {
    const bool waiting = m_waiting;
    m_waiting = false;
    m_ticket = 0;
    return waiting;
}
