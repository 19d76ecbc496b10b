/*
 * Notices two stop requests from the starting process: a stop line on piped standard input, or the
 * starter being gone. Without a pipe, a gone starter shows as a changed parent process id; with
 * one, it comes from ReadStandardInput's result. Both flags only ever turn on, and each query
 * reads input first. The constructor starts catching termination signals, which the last two
 * methods report.
 */
#include "mvutil/CStopRequests.h"

#include "posix/Process.h"
#include "posix/Signals.h"

namespace {

// Longer input lines cannot be the stop line; only their head is kept.
constexpr std::size_t kMaxKeptLine = 64;

}  // namespace

CStopRequests::CStopRequests(const std::string& stopLine)
    : m_stopLine(stopLine),
      m_inputIsPipe(mvutil::posix::StandardInputIsPipe()),
      m_parent(mvutil::posix::ParentProcessId()) {
    mvutil::posix::CatchTerminationSignals();
}

void CStopRequests::ReadInput() {
    if (m_gone) {
        return;
    }
    if (!m_inputIsPipe) {
        m_gone = mvutil::posix::ParentProcessId() != m_parent;
        return;
    }
    std::string text;
    m_gone = mvutil::posix::ReadStandardInput(text);
    for (const char c : text) {
        if (m_line.size() < kMaxKeptLine) {
            m_line.push_back(c);
        }
        // The kept line includes its '\n', so the stop line matches only if it ends in one; a line
        // past 64 bytes loses its break.
        if (c == '\n') {
            m_stopLineReceived =
                m_stopLineReceived || (!m_stopLine.empty() && m_line == m_stopLine);
            m_line.clear();
        }
    }
}

bool CStopRequests::IsStarterGone() {
    ReadInput();
    return m_gone;
}

bool CStopRequests::IsStopLineReceived() {
    ReadInput();
    return m_stopLineReceived;
}

int CStopRequests::GetTerminationSignal() const {
    return mvutil::posix::CaughtTerminationSignal();
}

bool CStopRequests::WasSignalCaught(int signalNumber) const {
    return mvutil::posix::WasSignalCaught(signalNumber);
}
