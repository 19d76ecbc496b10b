/*
 * Starts programs with pipes on their standard input, output and error, plus an optional fourth
 * descriptor, and gives the caller the low-level calls to feed, drain, signal and reap them. Spawn
 * builds the argument and environment arrays and the descriptor plan. It then starts the child
 * with posix_spawn, or with fork and exec when the child must die with this process. The parent
 * keeps only its own pipe ends, in SpawnedChild, which WaitReadable, ReadSome and WriteToPipe then
 * work on until Reap collects the exit status. FindProgram resolves a bare name along PATH, and
 * the last helpers inspect this process's own standard input.
 */
#include "posix/Process.h"

#include "posix/Environment.h"
#include "posix/FileDescriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>
#include <string_view>

extern char** environ;

namespace mvutil::posix {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Both ends close-on-exec, and neither may take a standard handle's number: a descriptor
// already numbered 0, 1 or 2 would not survive its own dup2 in the child.
bool MakePipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        if (ends[i] < 3) {
            // For example, with descriptor 0 closed at start-up pipe2 may return {0, 4}; end 0 is
            // copied to the lowest free number of at least 3 and the original is closed.
            const int moved = fcntl(ends[i], F_DUPFD_CLOEXEC, 3);
            close(ends[i]);
            ends[i] = moved;
        }
    }
    // A failed move leaves -1 in that slot; the other end is closed too, so a failure owns
    // nothing.
    if (ends[0] < 0 || ends[1] < 0) {
        CloseDescriptor(ends[0]);
        CloseDescriptor(ends[1]);
        return false;
    }
    return true;
}

// Owns the pipe ends while a child is being started.
struct PipeSet {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    ~PipeSet() {
        // With mergeError the err pair is never made and stays {-1, -1}, which CloseDescriptor
        // skips.
        for (int* ends : {in, out, err}) {
            CloseDescriptor(ends[0]);
            CloseDescriptor(ends[1]);
        }
    }
};

std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        // The pointers borrow the strings' buffers, so arguments must outlive the vector. argv[0]
        // is used as the path itself, with no PATH search.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// This process's environment, with the given entries in place of those of the same names.
std::vector<char*> EnvironmentVector(const std::vector<std::string>& entries) {
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view present = *entry;
        const std::string_view name = present.substr(0, present.find('='));
        const bool replaced = std::any_of(entries.begin(), entries.end(), [&](const auto& given) {
            // Only an entry whose name is followed directly by '=' replaces: given "LANGUAGE=x"
            // leaves "LANG=C" in place, since 'U' stands where '=' must. Given "LANG=en" drops it,
            // and the given entry is appended after all kept ones.
            return given.size() > name.size() && given.compare(0, name.size(), name) == 0 &&
                   given[name.size()] == '=';
        });
        if (!replaced) {
            envp.push_back(*entry);
        }
    }
    for (const std::string& given : entries) {
        envp.push_back(const_cast<char*>(given.c_str()));
    }
    envp.push_back(nullptr);
    return envp;
}

// handles: the child's descriptors 0 to 3; the fourth may be -1. None of them is numbered 3
// itself, as a descriptor moved onto its own number would keep its close-on-exec.
int SpawnDirect(const std::vector<char*>& argv, char* const* envp, const int handles[4],
                bool ownProcessGroup, int& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The copies run in order 0 to 3, so a pipe end that happens to be numbered 3 reaches its
    // standard slot before 3 is overwritten by the passed descriptor.
    for (int target = 0; target < 4; ++target) {
        if (handles[target] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, handles[target], target);
        }
    }
    // Descriptors some library opened without close-on-exec must not leak either.
    posix_spawn_file_actions_addclosefrom_np(&actions, handles[3] >= 0 ? 4 : 3);
    sigset_t defaults;
    sigset_t empty;
    sigfillset(&defaults);
    // SIGKILL and SIGSTOP cannot have their handling changed, so they are taken out of the set to
    // reset.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &empty);
    short spawnFlags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (ownProcessGroup) {
        // A group id of 0 makes the child the leader of a new group numbered by its own pid.
        posix_spawnattr_setpgroup(&attributes, 0);
        spawnFlags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, spawnFlags);
    pid_t child = -1;
    const int result = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    pid = result == 0 ? child : -1;
    // Any posix_spawn error, including a failed exec, is reduced to -1.
    return result == 0 ? 0 : -1;
}

// posix_spawn cannot ask for a parent-death signal, so this start forks and sets it in the
// child. Between fork and exec only async-signal-safe calls are made; an exec failure comes
// back through a close-on-exec pipe.
int SpawnEndingWithParent(const std::vector<char*>& argv, char* const* envp, const int handles[4],
                          bool ownProcessGroup, int& pid) {
    int report[2] = {-1, -1};
    if (!MakePipe(report)) {
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // SIGKILL: nothing the child does with other signals keeps it running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If this process died before the request took effect, the child has already been adopted
        // by another process and the signal can no longer come, so it gives up.
        if (getppid() != parent) {
            _exit(127);
        }
        if (ownProcessGroup) {
            setpgid(0, 0);
        }
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
            sigaction(signalNumber, &defaultAction, nullptr);
        }
        sigset_t empty;
        sigemptyset(&empty);
        sigprocmask(SIG_SETMASK, &empty, nullptr);
        for (int target = 0; target < 4; ++target) {
            if (handles[target] >= 0) {
                dup2(handles[target], target);
            }
        }
        // The flag marks the remaining descriptors close-on-exec instead of closing them, so
        // report[1] stays writable if execve fails.
        close_range(handles[3] >= 0 ? 4 : 3, ~0U, CLOSE_RANGE_CLOEXEC);
        execve(argv[0], argv.data(), envp);
        const int failure = errno;
        (void)!write(report[1], &failure, sizeof failure);
        _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see end-of-file after
    // a successful exec.
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return -1;
    }
    int failure = 0;
    ssize_t got;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // A successful exec closes report[1] unread, so read returns 0; any bytes mean exec failed,
    // and the child is waited for so that it leaves no zombie.
    if (got > 0) {
        waitpid(child, nullptr, 0);
        return -1;
    }
    pid = child;
    return 0;
}

}  // namespace

int Spawn(const std::vector<std::string>& arguments, const SpawnOptions& options,
          SpawnedChild& child) {
    PipeSet pipes;
    const bool merge = options.mergeError;
    // -1 means the pipes could not be made; -2 means the passed descriptor could not be copied or
    // the child did not start. PipeSet closes whatever was opened on either path.
    if (!MakePipe(pipes.in) || !MakePipe(pipes.out) || (!merge && !MakePipe(pipes.err))) {
        return -1;
    }
    int passed = -1;
    if (options.passedDescriptor >= 0) {
        // A copy numbered 4 or more, and close-on-exec, so dup2 onto 3 yields a fresh descriptor
        // that survives exec.
        passed = fcntl(options.passedDescriptor, F_DUPFD_CLOEXEC, 4);
        if (passed < 0) {
            return -2;
        }
    }
    const int handles[4] = {pipes.in[0], pipes.out[1], merge ? pipes.out[1] : pipes.err[1], passed};
    const std::vector<char*> argv = ArgumentVector(arguments);
    const std::vector<char*> envp = EnvironmentVector(options.environment);
    int pid = -1;
    const int started =
        options.endWithParent
            ? SpawnEndingWithParent(argv, envp.data(), handles, options.ownProcessGroup, pid)
            : SpawnDirect(argv, envp.data(), handles, options.ownProcessGroup, pid);
    CloseDescriptor(passed);
    if (started != 0) {
        return -2;
    }
    child.pid = pid;
    // Swapping hands the parent's ends to child. The child's ends, and whatever child held before,
    // stay in pipes and are closed on return, so end-of-file reaches each side once the other
    // closes.
    std::swap(child.input, pipes.in[1]);
    std::swap(child.output, pipes.out[0]);
    std::swap(child.error, pipes.err[0]);
    return 0;
}

int WaitReadable(const int* descriptors, bool* ready, int count, int timeoutMs) {
    std::vector<pollfd> polled;
    for (int i = 0; i < count; ++i) {
        ready[i] = false;
        if (descriptors[i] >= 0) {
            polled.push_back({descriptors[i], POLLIN, 0});
        }
    }
    int result;
    do {
        result = poll(polled.data(), polled.size(), timeoutMs);
    } while (result < 0 && errno == EINTR);
    // 0 means the timeout passed and -1 an error; ready is then all false. A negative timeout
    // waits without end.
    if (result <= 0) {
        return result;
    }
    for (const pollfd& entry : polled) {
        // Any event counts, POLLHUP included, so a pipe whose writer has gone is reported ready
        // and ReadSome then returns 0.
        if (entry.revents != 0) {
            for (int i = 0; i < count; ++i) {
                ready[i] = ready[i] || descriptors[i] == entry.fd;
            }
        }
    }
    return result;
}

long ReadSome(int descriptor, std::string& text) {
    const std::size_t start = text.size();
    text.resize(start + kReadChunk);
    ssize_t got;
    do {
        got = read(descriptor, text.data() + start, kReadChunk);
    } while (got < 0 && errno == EINTR);
    // For example, text of 10 bytes and a read of 100 leave it at 110; at end of input or on error
    // it is back to 10.
    text.resize(start + (got > 0 ? static_cast<std::size_t>(got) : 0));
    return got < 0 ? -1 : static_cast<long>(got);
}

int WriteToPipe(int descriptor, const std::string& text) {
    // SIGPIPE is held back while writing and a SIGPIPE this write raised is taken away again,
    // so a reader that has gone turns into a failed write, not a dead process.
    sigset_t pipeSignal;
    sigset_t previousMask;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // Checked before blocking, so a SIGPIPE that was already pending, raised elsewhere, is not
    // consumed here.
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    const bool written = WriteAll(descriptor, text.data(), text.size());
    if (!written && errno == EPIPE && !wasPending) {
        const timespec noWait{0, 0};
        // A zero timeout takes the pending signal at once, without waiting.
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return written ? 0 : -1;
}

void CloseDescriptor(int& descriptor) {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
}

int SendSignal(int pid, int signalNumber) {
    return pid > 0 && kill(pid, signalNumber) == 0 ? 0 : -1;
}

int Reap(int pid, bool block, int& exitCode, int& signalNumber) {
    int status = 0;
    pid_t result;
    do {
        result = waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    // Only with WNOHANG: the child is still running, and exitCode and signalNumber are left
    // untouched, as they are on -1.
    if (result == 0) {
        return 0;
    }
    if (result < 0) {
        return -1;
    }
    // For example, an exit with 3 gives exitCode 3 and signalNumber 0; death by signal 15 gives -1
    // and 15.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    signalNumber = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return 1;
}

void SleepMilliseconds(int milliseconds) {
    // For example, 1500 gives 1 second and 500000000 nanoseconds.
    timespec delay{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // nanosleep leaves the time still to go in delay, so an interrupted sleep resumes only for
    // what is left.
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

std::string FindProgram(const std::string& name) {
    const auto runnable = [](const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    if (name.empty()) {
        return {};
    }
    // A name with a slash is checked as given, relative to the working folder if it is not
    // absolute.
    if (name.find('/') != std::string::npos) {
        return runnable(name) ? name : std::string();
    }
    const std::string path = GetVariable("PATH");
    const std::string folders = path.empty() ? "/usr/local/bin:/usr/bin:/bin" : path;
    std::size_t start = 0;
    // The <= lets an entry end the string. For "/bin::/usr/bin" the empty middle entry is skipped
    // and the last one, ending at size, is still tried.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        // An empty entry would mean the current folder: never run a program found there.
        if (end > start) {
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (runnable(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

int ParentProcessId() {
    return static_cast<int>(getppid());
}

bool StandardInputIsPipe() {
    struct stat info {};
    // A socket counts as well as a FIFO.
    return fstat(STDIN_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// True only when standard input is not open (POLLNVAL) or a read hits end-of-file. Ready data is
// appended to text and gives false, as do no data and a failed poll or read.
bool ReadStandardInput(std::string& text) {
    pollfd entry{STDIN_FILENO, POLLIN, 0};
    if (poll(&entry, 1, 0) <= 0) {
        return false;
    }
    if ((entry.revents & POLLNVAL) != 0) {
        return true;
    }
    return ReadSome(STDIN_FILENO, text) == 0;
}

}  // namespace mvutil::posix
