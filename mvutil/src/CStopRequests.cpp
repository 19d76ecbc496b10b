#include "mvutil/CStopRequests.h"

#include "posix/Process.h"
#include "posix/Signals.h"

CStopRequests::CStopRequests()
    : m_inputIsPipe(mvutil::posix::StandardInputIsPipe()),
      m_parent(mvutil::posix::ParentProcessId()) {
    mvutil::posix::CatchTerminationSignals();
}

bool CStopRequests::IsStarterGone() {
    if (!m_gone) {
        m_gone = m_inputIsPipe ? mvutil::posix::StandardInputAtEnd()
                               : mvutil::posix::ParentProcessId() != m_parent;
    }
    return m_gone;
}

int CStopRequests::GetTerminationSignal() const {
    return mvutil::posix::CaughtTerminationSignal();
}
