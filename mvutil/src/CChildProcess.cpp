#include "mvutil/CChildProcess.h"

#include <chrono>
#include <csignal>

#include "posix/Process.h"

namespace posix = mvutil::posix;

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

CChildProcess::~CChildProcess() {
    CloseInput();
    if (IsRunning()) {
        SendSignal(SIGTERM);
        if (Wait(kDestroyGraceMs) == kStillRunning) {
            SendSignal(SIGKILL);
            Wait(-1);
        }
    }
    CloseOutputs();
}

int CChildProcess::Start(const std::vector<std::string>& arguments, int flags) {
    if (m_pid > 0) {
        return kAlreadyStarted;
    }
    if (arguments.empty()) {
        return kCannotStart;
    }
    posix::SpawnedChild child;
    const int result = posix::Spawn(arguments, (flags & kSeparateError) == 0,
                                    (flags & kEndWithStarter) != 0, child);
    if (result != 0) {
        return result == -1 ? kPipeFailed : kCannotStart;
    }
    m_pid = child.pid;
    m_input = child.input;
    m_output = child.output;
    m_error = child.error;
    m_exited = false;
    m_exitCode = -1;
    m_termSignal = 0;
    return kOk;
}

int CChildProcess::Read(std::string& output, std::string& error, int timeoutMs) {
    if (m_pid <= 0) {
        return kNotStarted;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_output >= 0 || m_error >= 0) {
        const int descriptors[2] = {m_output, m_error};
        bool ready[2] = {false, false};
        const int wait = timeoutMs < 0 ? -1 : MillisecondsLeft(deadline);
        const int result = posix::WaitReadable(descriptors, ready, 2, wait);
        if (result == 0) {
            return kTimeout;
        }
        if (result < 0) {
            CloseOutputs();
            break;
        }
        long appended = 0;
        int* const owned[2] = {&m_output, &m_error};
        std::string* const targets[2] = {&output, &error};
        for (int i = 0; i < 2; ++i) {
            if (ready[i]) {
                const long got = posix::ReadSome(*owned[i], *targets[i]);
                if (got > 0) {
                    appended += got;
                } else {
                    posix::CloseDescriptor(*owned[i]);
                }
            }
        }
        if (appended > 0) {
            return static_cast<int>(appended);
        }
    }
    return kEndOfOutput;
}

int CChildProcess::WriteInput(const std::string& text) {
    if (m_input < 0) {
        return kFailed;
    }
    return posix::WriteToPipe(m_input, text) == 0 ? kOk : kFailed;
}

void CChildProcess::CloseInput() {
    posix::CloseDescriptor(m_input);
}

void CChildProcess::CloseOutputs() {
    posix::CloseDescriptor(m_output);
    posix::CloseDescriptor(m_error);
}

int CChildProcess::SendSignal(int signalNumber) {
    if (m_pid <= 0 || m_exited) {
        return kFailed;
    }
    return posix::SendSignal(m_pid, signalNumber) == 0 ? kOk : kFailed;
}

int CChildProcess::Wait(int timeoutMs) {
    if (m_pid <= 0) {
        return kNotStarted;
    }
    if (m_exited) {
        return kOk;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const int reaped = posix::Reap(m_pid, timeoutMs < 0, m_exitCode, m_termSignal);
        if (reaped != 0) {
            // -1: someone else reaped it; it is gone all the same.
            m_exited = true;
            return kOk;
        }
        const int left = MillisecondsLeft(deadline);
        if (left == 0) {
            return kStillRunning;
        }
        posix::SleepMilliseconds(left < 5 ? left : 5);
    }
}

bool CChildProcess::IsRunning() {
    return m_pid > 0 && Wait(0) == kStillRunning;
}

std::string CChildProcess::FindProgram(const std::string& name) {
    return posix::FindProgram(name);
}
