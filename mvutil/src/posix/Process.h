#pragma once

#include <string>
#include <vector>

// Child processes and the pipes to them. Every call into the operating system for them lives in
// Process.cpp.
namespace mvutil::posix {

// The descriptors and id of a started child; -1 where there is none.
struct SpawnedChild {
    int pid = -1;
    int input = -1;   // write end of the child's standard input
    int output = -1;  // read end of its standard output (and error, when merged)
    int error = -1;   // read end of its standard error when kept apart
};

struct SpawnOptions {
    bool mergeError = true;        // standard error on the output pipe
    bool endWithParent = false;    // killed (SIGKILL) when the calling thread ends
    bool ownProcessGroup = false;  // leads a new process group
    // "NAME=value" entries the child gets besides (or instead of the same names in) this
    // process's environment.
    std::vector<std::string> environment;
    // A descriptor the child gets as its descriptor 3, or -1.
    int passedDescriptor = -1;
};

// Starts arguments[0] (a path, not searched on PATH) with the arguments, no shell. The child
// gets pipes as its three standard handles and no other descriptor but the passed one, default
// signal handling and an empty signal mask. Returns 0, -1 when a pipe cannot be made, -2 when the
// program cannot be started.
int Spawn(const std::vector<std::string>& arguments, const SpawnOptions& options,
          SpawnedChild& child);

// Waits up to timeoutMs (< 0: no limit) until one of the descriptors (-1 entries are skipped)
// can be read or has been closed by its writer; ready[i] tells which. Returns how many are
// ready, 0 after the timeout, -1 on failure.
int WaitReadable(const int* descriptors, bool* ready, int count, int timeoutMs);
// Appends what can be read at once (up to 64 KiB): the byte count, 0 at end of file, -1 on
// failure.
long ReadSome(int descriptor, std::string& text);
// Writes all of the text, without dying of SIGPIPE when the reader is gone; 0 or -1.
int WriteToPipe(int descriptor, const std::string& text);
void CloseDescriptor(int& descriptor);

int SendSignal(int pid, int signalNumber);
// Reaps the child when it has ended: 1 reaped (exit code or signal filled in), 0 still running,
// -1 no such child. With block it waits for the end.
int Reap(int pid, bool block, int& exitCode, int& signalNumber);
void SleepMilliseconds(int milliseconds);

// The executable file the name stands for: the name itself when it holds a "/", else the first
// match in the folders of PATH. Empty when there is none.
std::string FindProgram(const std::string& name);

int ParentProcessId();
// True when standard input is a pipe or a socket, which the starter holds open.
bool StandardInputIsPipe();
// Appends what waits on standard input without blocking; true at end of file.
bool ReadStandardInput(std::string& text);

}  // namespace mvutil::posix
