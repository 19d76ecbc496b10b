#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "mvutil/Export.h"

// One child program, started without a shell, with pipes as its three standard handles and no
// other descriptor of ours. The parent writes to the child's standard input and reads its
// standard output and error, merged into one stream or kept apart.
//
// The child is always reaped. Destroying the object while the child still runs closes the
// child's standard input, sends SIGTERM, waits up to kDestroyGraceMs and then sends SIGKILL and
// waits for the end: a child that must end cleanly (say, finish a file) is asked to first, by
// its own protocol, and waited for.
class MVUTIL_API CChildProcess {
public:
    // Start flags.
    enum {
        kSeparateError = 1,  // standard error on a pipe of its own (read as `error` by Read)
        // The child is killed (SIGKILL) when the thread that started it ends (the starter
        // died, however), so it never outlives its starter. The start forks for this, so use
        // it only from a process without other threads that hold locks the child could need
        // before its exec.
        kEndWithStarter = 2,
        // The child leads a process group of its own, so a Ctrl-C on the terminal reaches only
        // this process, which decides how the child ends.
        kOwnProcessGroup = 4,
    };
    // Results of every call; each value means one thing.
    enum class Result : int {
        Ok = 0,               // done; for Read: output was appended
        Timeout = 1,          // Read: nothing came within the time
        EndOfOutput = 2,      // Read: every output stream of the child is closed
        StillRunning = 3,     // Wait: the child runs on after the time
        NotStarted = -2,      // no child was started
        AlreadyStarted = -3,  // Start: this object has its child already
        PipeFailed = -4,      // Start: a pipe could not be made
        CannotStart = -5,     // Start: the program cannot be run (missing, not executable)
        Failed = -6,          // WriteInput, SendSignal: the call failed
    };
    // The result in words, for logs and test messages.
    static const char* Describe(Result result);
    static constexpr int kDestroyGraceMs = 2000;

    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // The number a passed descriptor has in the child.
    static constexpr int kPassedDescriptorNumber = 3;
    // arguments[0] is the program's path (use FindProgram to look a name up on PATH). The child
    // gets this process's environment, with the "NAME=value" entries given in place of those of
    // the same names, and this process's current folder. A passedDescriptor other than -1 (an
    // open file of ours) is the child's descriptor kPassedDescriptorNumber, its only one beside
    // the standard handles.
    Result Start(const std::vector<std::string>& arguments, int flags = 0,
                 const std::vector<std::string>& environment = {}, int passedDescriptor = -1);
    int GetPid() const { return m_pid; }

    // Waits up to timeoutMs (< 0: no limit) for output and appends what has come: to `output`
    // from standard output (and merged standard error), to `error` from a separate standard
    // error. Returns Ok when something was appended, Timeout, EndOfOutput or NotStarted.
    Result Read(std::string& output, std::string& error, int timeoutMs);
    // Writes all of the text to the child's standard input: Ok, or Failed when the input is
    // closed or the child no longer reads it.
    Result WriteInput(const std::string& text);
    // End of file on the child's standard input. WriteInput and CloseInput touch nothing but
    // the input, so another thread than the one that reads may call them (one at a time).
    void CloseInput();

    Result SendSignal(int signalNumber);
    // Waits up to timeoutMs (< 0: no limit) for the child to end and reaps it: Ok,
    // StillRunning or NotStarted.
    Result Wait(int timeoutMs);
    // False once the child has ended (it is reaped then).
    bool IsRunning();

    // For a child that has been asked to stop by its own protocol: unless it has ended, it is
    // sent SIGTERM termAfterMs from now and SIGKILL killAfterMs after that. ReadToEnd sends
    // them when due. A later call can only bring the signals closer.
    void ScheduleTermination(int termAfterMs, int killAfterMs);
    // True once a scheduled signal has been sent: the child did not stop by itself in time.
    bool WasTerminated() const { return m_signalsSent > 0; }

    // Reads until the child has ended and all it wrote has been read, handing every piece to
    // onOutput (standard output, separate standard error). onTick runs at once and then every
    // tickMs; it may write to the child or schedule its termination. Once the child has ended,
    // a pipe that some process it left behind still holds open is not waited for.
    using OutputHandler = std::function<void(const std::string& output, const std::string& error)>;
    void ReadToEnd(const OutputHandler& onOutput, int tickMs, const std::function<void()>& onTick);

    // After the end: the exit code when the child exited, else -1; the signal that ended it,
    // else 0.
    bool HasExited() const { return m_exited; }
    int GetExitCode() const { return m_exitCode; }
    int GetTermSignal() const { return m_termSignal; }

    // The executable a program name stands for: the name itself when it holds a "/", else the
    // first executable file of that name in the folders of PATH (empty entries, which would
    // mean the current folder, are skipped). Empty when there is none.
    static std::string FindProgram(const std::string& name);

private:
    using Clock = std::chrono::steady_clock;

    void CloseOutputs();
    void SendDueSignal();

    int m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_error = -1;
    bool m_exited = false;
    int m_exitCode = -1;
    int m_termSignal = 0;
    Clock::time_point m_nextSignal = Clock::time_point::max();
    int m_killAfterMs = 0;
    int m_signalsSent = 0;
};
