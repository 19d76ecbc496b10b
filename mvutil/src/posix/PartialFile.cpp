#include "posix/PartialFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "posix/Process.h"

namespace mvutil::posix {

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kAttempts = 100;

std::string RandomLetters() {
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's randomness, the clock and the process id still differ per call.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const unsigned long mixed =
            static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20);
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            bytes[i] = static_cast<unsigned char>(mixed >> (i * 5));
        }
    }
    std::string letters;
    for (const unsigned char byte : bytes) {
        letters.push_back(kLetters[byte % (sizeof kLetters - 1)]);
    }
    return letters;
}

}  // namespace

int CreateUniqueFile(const std::string& head, const std::string& tail, std::string& path) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string candidate = head + RandomLetters() + tail;
        const int descriptor =
            open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor >= 0) {
            close(descriptor);
            path = candidate;
            return 0;
        }
        if (errno != EEXIST) {
            return -errno;
        }
    }
    return -EEXIST;
}

int MoveFile(const std::string& from, const std::string& to, bool replace) {
    if (replace) {
        return rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
    }
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -errno;
    }
    // A file system without the flag: a new link fails on an existing name just the same.
    if (link(from.c_str(), to.c_str()) != 0) {
        return -errno;
    }
    unlink(from.c_str());
    return 0;
}

int CurrentProcessId() {
    return static_cast<int>(getpid());
}

void SweepDeadWriters(const std::string& folder, const std::string& marker) {
    const auto closer = [](DIR* dir) { closedir(dir); };
    std::unique_ptr<DIR, decltype(closer)> dir(opendir(folder.empty() ? "." : folder.c_str()),
                                               closer);
    if (!dir) {
        return;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        const std::size_t at = name.rfind(marker);
        if (name.empty() || name.front() != '.' || at == std::string::npos) {
            continue;
        }
        const char* digits = name.data() + at + marker.size();
        const char* end = name.data() + name.size();
        int pid = 0;
        const auto [stop, failure] = std::from_chars(digits, end, pid);
        if (failure != std::errc() || stop == end || *stop != '-' || ProcessExists(pid)) {
            continue;
        }
        struct stat info {};
        if (fstatat(dirfd(dir.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            unlinkat(dirfd(dir.get()), name.c_str(), 0);
        }
    }
}

int RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : -errno;
}

std::string DescribeError(int errorNumber) {
    char buffer[256] = {};
    // The GNU form returns the text, which may or may not be in the buffer.
    return strerror_r(errorNumber, buffer, sizeof buffer);
}

}  // namespace mvutil::posix
