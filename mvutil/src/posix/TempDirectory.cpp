#include "posix/TempDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "posix/Environment.h"
#include "posix/FileLock.h"

namespace mvutil::posix {

namespace {

constexpr int kAttempts = 100;
// The letters mkdtemp puts after the prefix.
constexpr std::size_t kTemplateLetters = 6;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Opens the lock file of the folder, making it when it is missing; -1 when it cannot be.
int OpenLock(int folder, int extraFlags) {
    return openat(folder, kTempLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | extraFlags,
                  0600);
}

bool NameIsDescriptor(int folder, const char* name, int descriptor) {
    struct stat named {};
    struct stat open {};
    return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstat(descriptor, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// Removes the folder when nobody holds its lock. The sweeper takes the lock itself (making the
// lock file of a folder that has none yet) and holds it while the folder's files go, the lock
// file last, so an owner that comes between finds its lock taken or its lock file unnamed.
void RemoveWhenUnlocked(int base, const std::string& name) {
    const int folder = openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    const int lock = OpenLock(folder, 0);
    if (lock >= 0 && TryLockFile(lock)) {
        const int listed = fcntl(folder, F_DUPFD_CLOEXEC, 0);
        std::unique_ptr<DIR, DirCloser> dir(listed >= 0 ? fdopendir(listed) : nullptr);
        if (!dir && listed >= 0) {
            close(listed);
        }
        while (dir) {
            const dirent* entry = readdir(dir.get());
            if (entry == nullptr) {
                break;
            }
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != ".." && entryName != kTempLockName) {
                unlinkat(folder, entryName.c_str(), 0);
            }
        }
        if (NameIsDescriptor(folder, kTempLockName, lock)) {
            unlinkat(folder, kTempLockName, 0);
        }
        unlinkat(base, name.c_str(), AT_REMOVEDIR);
    }
    if (lock >= 0) {
        close(lock);
    }
    close(folder);
}

void SweepUnlockedFolders(const std::string& base, const std::string& prefix) {
    const int folder = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    const int listed = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    std::unique_ptr<DIR, DirCloser> dir(listed >= 0 ? fdopendir(listed) : nullptr);
    if (!dir && listed >= 0) {
        close(listed);
    }
    while (dir) {
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            break;
        }
        const std::string name = entry->d_name;
        struct stat info {};
        // Only this user's folders of exactly the form mkdtemp gives.
        if (name.size() == prefix.size() + kTemplateLetters &&
            name.compare(0, prefix.size(), prefix) == 0 &&
            fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode) && info.st_uid == geteuid()) {
            RemoveWhenUnlocked(folder, name);
        }
    }
    close(folder);
}

}  // namespace

std::string MakePrivateTempDirectory(const std::string& prefix, int& lockDescriptor) {
    const std::string variable = GetVariable("TMPDIR");
    const std::string base = variable.empty() ? "/tmp" : variable;
    SweepUnlockedFolders(base, prefix);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string pattern = base + "/" + prefix + "XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            return {};
        }
        const int folder = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int lock = folder >= 0 ? OpenLock(folder, O_EXCL) : -1;
        // A sweeper that came between the folder and its lock has it, or has removed it.
        const bool owned =
            lock >= 0 && TryLockFile(lock) && NameIsDescriptor(folder, kTempLockName, lock);
        if (folder >= 0) {
            close(folder);
        }
        if (owned) {
            lockDescriptor = lock;
            return pattern;
        }
        if (lock >= 0) {
            close(lock);
        }
    }
    return {};
}

}  // namespace mvutil::posix
