/*
 * Carries out, through direct system calls, the folder-relative steps of writing a file under a
 * temporary name and then giving it its final one. A folder descriptor from OpenFolder anchors
 * every other call, so each step works in the same folder. CreateLockedFile makes a new, uniquely
 * named file and locks it before any content goes in. LinkDescriptor or MoveName then gives the
 * content its final name, and SweepUnlockedFiles removes partial files whose lock can still be
 * taken. Creating and sweeping both check again with NameIsDescriptor, after locking, that the
 * name still leads to the very file they hold open. Failures come back as negative errno values.
 */
#include "posix/PartialFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "posix/FileLock.h"

namespace mvutil::posix {

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kAttempts = 100;

std::string RandomLetters() {
    unsigned char bytes[6] = {};
    // Anything short of all six bytes, including a failure of -1 or an empty pool under
    // GRND_NONBLOCK, falls back to the clock.
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's randomness, the clock and the process id still differ per call.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const unsigned long mixed =
            static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20);
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            // The shift grows by 5 bits per byte, for i from 0 to 5, so the six bytes draw on bits
            // 0 to 32 of the mixed value.
            bytes[i] = static_cast<unsigned char>(mixed >> (i * 5));
        }
    }
    std::string letters;
    for (const unsigned char byte : bytes) {
        // sizeof kLetters counts the terminating NUL, so the divisor is 62 and every index lands
        // on a letter or digit; a byte of 200 gives 200 % 62 = 14, the letter o.
        letters.push_back(kLetters[byte % (sizeof kLetters - 1)]);
    }
    return letters;
}

FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<unsigned long long>(info.st_dev),
            static_cast<unsigned long long>(info.st_ino)};
}

// ".<anything><marker><digits>-<rest>": the names partial files are given, and no others.
bool IsPartialName(const std::string& name, const std::string& marker) {
    // rfind takes the last occurrence of the marker. For ".foo.part12-x" with marker ".part", the
    // digits start at 9, stop at the '-' at 11, and the name matches. ".foo.part-x" has no digits
    // and "..part12" has no '-', so neither matches.
    const std::size_t at = name.rfind(marker);
    if (name.empty() || name.front() != '.' || at == std::string::npos) {
        return false;
    }
    std::size_t digits = at + marker.size();
    const std::size_t first = digits;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])) != 0) {
        ++digits;
    }
    return digits > first && digits < name.size() && name[digits] == '-';
}

}  // namespace

int OpenFolder(const std::string& path, int& folder) {
    folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On failure open has set folder to -1, so the caller never holds a stale number.
    return folder >= 0 ? 0 : -errno;
}

int IdentifyPath(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return -errno;
    }
    identity = IdentityOf(info);
    return 0;
}

int IdentifyDescriptor(int descriptor, FileIdentity& identity) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0) {
        return -errno;
    }
    identity = IdentityOf(info);
    return 0;
}

bool NameIsDescriptor(int folder, const std::string& name, int descriptor) {
    struct stat named {};
    struct stat open {};
    // AT_SYMLINK_NOFOLLOW makes a symbolic link put in the name's place fail S_ISREG instead of
    // being followed to the open file.
    return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstat(descriptor, &open) == 0 && S_ISREG(named.st_mode) &&
           IdentityOf(named) == IdentityOf(open);
}

int CreateLockedFile(int folder, const std::string& head, const std::string& tail,
                     std::string& name, int& descriptor) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string candidate = head + RandomLetters() + tail;
        // O_EXCL with O_NOFOLLOW fails on any existing entry, a dangling link included, so only a
        // name that did not exist before is taken; a clash tries fresh letters, and any other
        // error ends the search.
        const int created = openat(folder, candidate.c_str(),
                                   O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (created < 0) {
            if (errno != EEXIST) {
                return -errno;
            }
            continue;
        }
        // A sweeper that found the file before it was locked holds the lock, or has removed the
        // name already; either way the file is lost to it, and a new one is made.
        if (TryLockFile(created) && NameIsDescriptor(folder, candidate, created)) {
            name = candidate;
            descriptor = created;
            return 0;
        }
        close(created);
    }
    // All 100 attempts met an existing name or a file lost to a sweeper.
    return -EEXIST;
}

void SweepUnlockedFiles(int folder, const std::string& marker) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // listed and the caller's folder descriptor stays open.
    const int listed = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    const auto closer = [](DIR* dir) { closedir(dir); };
    std::unique_ptr<DIR, decltype(closer)> dir(listed >= 0 ? fdopendir(listed) : nullptr, closer);
    if (!dir) {
        if (listed >= 0) {
            close(listed);
        }
        return;
    }
    // The duplicate shares its read position with the caller's descriptor, which may already have
    // been listed, so the listing starts over from the first entry.
    rewinddir(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (!IsPartialName(name, marker) ||
            fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        const int open =
            openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (open < 0) {
            continue;
        }
        // Held while the name goes, so that no writer can take the file in between.
        if (TryLockFile(open) && NameIsDescriptor(folder, name, open)) {
            unlinkat(folder, name.c_str(), 0);
        }
        close(open);
    }
}

int LinkDescriptor(int descriptor, int folder, const std::string& name) {
    // The descriptor's entry in /proc leads to the open file itself, never to a name.
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    return linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                        : -errno;
}

int MoveName(int folder, const std::string& from, const std::string& to, bool replace) {
    if (replace) {
        return renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : -errno;
    }
    if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -errno;
    }
    // A file system without the flag: a new link fails on an existing name just the same.
    if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) {
        return -errno;
    }
    unlinkat(folder, from.c_str(), 0);
    return 0;
}

int RemoveName(int folder, const std::string& name) {
    return unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : -errno;
}

long long DescriptorSize(int descriptor) {
    struct stat info {};
    return fstat(descriptor, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

int CopyModifyTimeTo(const std::string& path, int descriptor) {
    struct stat from {};
    if (stat(path.c_str(), &from) != 0) {
        return -errno;
    }
    // UTIME_OMIT leaves the access time alone, and st_mtim carries the source's modification time
    // to the nanosecond; stat follows links to the source's file.
    const struct timespec times[2] = {{0, UTIME_OMIT}, from.st_mtim};
    return futimens(descriptor, times) == 0 ? 0 : -errno;
}

int CurrentProcessId() {
    return static_cast<int>(getpid());
}

std::string DescribeError(int errorNumber) {
    char buffer[256] = {};
    // The GNU form returns the text, which may or may not be in the buffer.
    return strerror_r(errorNumber, buffer, sizeof buffer);
}

}  // namespace mvutil::posix
