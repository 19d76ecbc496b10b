#include "posix/TempDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "posix/Environment.h"
#include "posix/FileDescriptor.h"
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

// Calls onName with each name in the open folder but "." and "..".
void ForEachName(int folder, const std::function<void(const std::string&)>& onName) {
    const int listed = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    const std::unique_ptr<DIR, DirCloser> dir(listed >= 0 ? fdopendir(listed) : nullptr);
    if (!dir) {
        if (listed >= 0) {
            close(listed);
        }
        return;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            onName(name);
        }
    }
}

// Removes the folder when nobody holds its lock. The sweeper takes the lock itself (making the
// lock file of a folder that has none yet) and holds it while the folder's files go, the lock
// file last, so an owner that comes between finds its lock taken or its lock file unnamed.
void RemoveWhenUnlocked(int base, const std::string& name) {
    const FileDescriptor folder(
        openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const FileDescriptor lock(folder.IsOpen() ? OpenLock(folder.Get(), 0) : -1);
    if (!lock.IsOpen() || !TryLockFile(lock.Get())) {
        return;
    }
    ForEachName(folder.Get(), [&](const std::string& entry) {
        if (entry != kTempLockName) {
            unlinkat(folder.Get(), entry.c_str(), 0);
        }
    });
    if (NameIsDescriptor(folder.Get(), kTempLockName, lock.Get())) {
        unlinkat(folder.Get(), kTempLockName, 0);
    }
    unlinkat(base, name.c_str(), AT_REMOVEDIR);
}

void SweepUnlockedFolders(const std::string& base, const std::string& prefix) {
    const FileDescriptor folder(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen()) {
        return;
    }
    ForEachName(folder.Get(), [&](const std::string& name) {
        struct stat info {};
        // Only this user's folders of exactly the form mkdtemp gives.
        if (name.size() == prefix.size() + kTemplateLetters &&
            name.compare(0, prefix.size(), prefix) == 0 &&
            fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode) && info.st_uid == geteuid()) {
            RemoveWhenUnlocked(folder.Get(), name);
        }
    });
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
        const FileDescriptor folder(
            open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        FileDescriptor lock(folder.IsOpen() ? OpenLock(folder.Get(), O_EXCL) : -1);
        // A sweeper that came between the folder and its lock has it, or has removed it.
        if (lock.IsOpen() && TryLockFile(lock.Get()) &&
            NameIsDescriptor(folder.Get(), kTempLockName, lock.Get())) {
            lockDescriptor = lock.Release();
            return pattern;
        }
    }
    return {};
}

}  // namespace mvutil::posix
