/*
 * Runs one child program with pipes to its input and outputs, reads what it writes, signals it and
 * reaps it. Start fills the descriptors and resets the exit state; Read and ReadToEnd drain the
 * pipes, and Wait and IsRunning reap the child into m_exited and m_exitCode. ScheduleTermination
 * sets a deadline, and SendDueSignal, called from ReadToEnd's loop, sends SIGTERM and later
 * SIGKILL when it passes. The destructor ends a child that is still running.
 */
#include "mvutil/CChildProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>

#include "posix/Process.h"

namespace posix = mvutil::posix;

namespace {

using Clock = std::chrono::steady_clock;

// Rounded up: a wait cut down to 0 for the last fraction of a millisecond would spin.
int MillisecondsLeft(Clock::time_point deadline) {
    // Example: 2.3 ms left gives 3, and a deadline already passed gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Closing the input first lets a child that reads to end-of-input finish before any signal is
// sent.
CChildProcess::~CChildProcess() {
    CloseInput();
    if (IsRunning()) {
        SendSignal(SIGTERM);
        // If the grace period runs out, SIGKILL follows, and the blocking wait makes sure the
        // child is reaped before the object goes.
        if (Wait(kDestroyGraceMs) == Result::StillRunning) {
            SendSignal(SIGKILL);
            Wait(-1);
        }
    }
    CloseOutputs();
}

CChildProcess::Result CChildProcess::Start(const std::vector<std::string>& arguments, int flags,
                                           const std::vector<std::string>& environment,
                                           int passedDescriptor) {
    // One object runs at most one child: a second Start is refused even after the first child has
    // ended.
    if (m_pid > 0) {
        return Result::AlreadyStarted;
    }
    if (arguments.empty()) {
        return Result::CannotStart;
    }
    posix::SpawnedChild child;
    posix::SpawnOptions options;
    // Unless kSeparateError is given, the child's error output goes into the output pipe.
    options.mergeError = (flags & kSeparateError) == 0;
    options.endWithParent = (flags & kEndWithStarter) != 0;
    options.ownProcessGroup = (flags & kOwnProcessGroup) != 0;
    options.environment = environment;
    options.passedDescriptor = passedDescriptor;
    const int result = posix::Spawn(arguments, options, child);
    if (result != 0) {
        // A result of -1 from Spawn means a pipe could not be made; any other failure means the
        // program could not be run.
        return result == -1 ? Result::PipeFailed : Result::CannotStart;
    }
    m_pid = child.pid;
    m_input = child.input;
    m_output = child.output;
    m_error = child.error;
    // The exit state is reset here because Wait and SendSignal test m_exited before they do
    // anything.
    m_exited = false;
    m_exitCode = -1;
    m_termSignal = 0;
    m_nextSignal = Clock::time_point::max();
    m_signalsSent = 0;
    return Result::Ok;
}

CChildProcess::Result CChildProcess::Read(std::string& output, std::string& error, int timeoutMs) {
    if (m_pid <= 0) {
        return Result::NotStarted;
    }
    // A negative timeout waits without limit; the deadline is then unused, because the wait passed
    // on is -1.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_output >= 0 || m_error >= 0) {
        const int descriptors[2] = {m_output, m_error};
        bool ready[2] = {false, false};
        const int wait = timeoutMs < 0 ? -1 : MillisecondsLeft(deadline);
        const int result = posix::WaitReadable(descriptors, ready, 2, wait);
        if (result == 0) {
            return Result::Timeout;
        }
        if (result < 0) {
            // A failed wait ends reading: both outputs are closed and the loop ends with
            // EndOfOutput.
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
                    // A read of zero or less means end of file or an error on that pipe, so it is
                    // closed and the loop goes on with the other one.
                    posix::CloseDescriptor(*owned[i]);
                }
            }
        }
        // If a pass only closes pipes and appends nothing, the loop waits again on whatever is
        // still open.
        if (appended > 0) {
            return Result::Ok;
        }
    }
    // EndOfOutput comes once both descriptors are closed, even if the child is still running.
    return Result::EndOfOutput;
}

CChildProcess::Result CChildProcess::WriteInput(const std::string& text) {
    if (m_input < 0) {
        return Result::Failed;
    }
    return posix::WriteToPipe(m_input, text) == 0 ? Result::Ok : Result::Failed;
}

void CChildProcess::CloseInput() {
    posix::CloseDescriptor(m_input);
}

void CChildProcess::CloseOutputs() {
    posix::CloseDescriptor(m_output);
    posix::CloseDescriptor(m_error);
}

CChildProcess::Result CChildProcess::SendSignal(int signalNumber) {
    if (m_pid <= 0 || m_exited) {
        return Result::Failed;
    }
    return posix::SendSignal(m_pid, signalNumber) == 0 ? Result::Ok : Result::Failed;
}

CChildProcess::Result CChildProcess::Wait(int timeoutMs) {
    if (m_pid <= 0) {
        return Result::NotStarted;
    }
    if (m_exited) {
        return Result::Ok;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // A negative timeout makes the reap block; otherwise each try is non-blocking and the loop
        // polls until the deadline.
        const int reaped = posix::Reap(m_pid, timeoutMs < 0, m_exitCode, m_termSignal);
        if (reaped != 0) {
            // -1: someone else reaped it; it is gone all the same.
            m_exited = true;
            return Result::Ok;
        }
        const int left = MillisecondsLeft(deadline);
        if (left == 0) {
            return Result::StillRunning;
        }
        // Polls at most every 5 ms, and sleeps less when less time is left.
        posix::SleepMilliseconds(left < 5 ? left : 5);
    }
}

bool CChildProcess::IsRunning() {
    // Wait(0) makes a single non-blocking reap, so calling this also records the exit code of a
    // child that has ended.
    return m_pid > 0 && Wait(0) == Result::StillRunning;
}

void CChildProcess::ScheduleTermination(int termAfterMs, int killAfterMs) {
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(termAfterMs);
    // Only the earliest due time counts, and only until the first signal goes out. Example: (1000,
    // 500) then (200, 2000) sets SIGTERM for 200 ms from now and keeps 500 ms before SIGKILL.
    if (m_signalsSent == 0 && due < m_nextSignal) {
        m_nextSignal = due;
    }
    // A zero m_killAfterMs counts as unset, and otherwise the shortest delay asked for wins.
    if (m_killAfterMs == 0 || killAfterMs < m_killAfterMs) {
        m_killAfterMs = killAfterMs;
    }
}

void CChildProcess::SendDueSignal() {
    const Clock::time_point now = Clock::now();
    // At most two signals go out: SIGTERM, then SIGKILL m_killAfterMs later. After that the due
    // time is pushed to the end of time.
    if (now < m_nextSignal || m_signalsSent >= 2) {
        return;
    }
    SendSignal(m_signalsSent == 0 ? SIGTERM : SIGKILL);
    ++m_signalsSent;
    m_nextSignal = m_signalsSent < 2 ? now + std::chrono::milliseconds(m_killAfterMs)
                                     : Clock::time_point::max();
}

void CChildProcess::ReadToEnd(const OutputHandler& onOutput, int tickMs,
                              const std::function<void()>& onTick) {
    if (m_pid <= 0) {
        return;
    }
    const auto tick = std::chrono::milliseconds(tickMs);
    Clock::time_point nextTick = Clock::now();
    // Tracks whether either pipe might still give output; a child that started with no pipes
    // begins with this false.
    bool outputOpen = m_output >= 0 || m_error >= 0;
    std::string output;
    std::string error;
    while (true) {
        if (Clock::now() >= nextTick) {
            nextTick = Clock::now() + tick;
            onTick();
        }
        SendDueSignal();
        const bool running = IsRunning();
        if (!running && !outputOpen) {
            break;
        }
        // The wait stops at the next tick or the next due signal, whichever comes first, so
        // neither is late.
        const int wait = MillisecondsLeft(std::min(nextTick, m_nextSignal));
        if (!outputOpen) {
            // With the pipes closed, waiting on the child alone takes the place of the read's
            // wait.
            Wait(wait);
            continue;
        }
        output.clear();
        error.clear();
        // Once the child has ended, the read does not wait: it only takes what is left in the
        // pipes.
        const Result got = Read(output, error, running ? wait : 0);
        if (got == Result::Ok) {
            onOutput(output, error);
        }
        // Once the child has ended, everything it wrote is in the pipes already.
        outputOpen = got != Result::EndOfOutput && (running || got == Result::Ok);
    }
}

// The strings are static, and the caller does not free them.
const char* CChildProcess::Describe(Result result) {
    switch (result) {
        case Result::Ok:
            return "done";
        case Result::Timeout:
            return "nothing came within the time";
        case Result::EndOfOutput:
            return "the child's output is closed";
        case Result::StillRunning:
            return "the child is still running";
        case Result::NotStarted:
            return "no child was started";
        case Result::AlreadyStarted:
            return "a child was started already";
        case Result::PipeFailed:
            return "a pipe could not be made";
        case Result::CannotStart:
            return "the program cannot be run";
        case Result::Failed:
            return "the call failed";
    }
    return "unknown result";
}

std::string CChildProcess::FindProgram(const std::string& name) {
    return posix::FindProgram(name);
}
