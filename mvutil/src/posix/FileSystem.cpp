#include "posix/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "PathText.h"
#include "posix/FileDescriptor.h"
#include "posix/FileLock.h"

namespace mvutil::posix {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Removes a temporary file unless it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFile() {
        if (!m_path.empty()) {
            unlink(m_path.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void Keep() { m_path.clear(); }
    void Reset(std::string path) { m_path = std::move(path); }

private:
    std::string m_path;
};

// Makes a rename durable; a failure here loses nothing that is not already on its way to disk.
void SyncDirectory(const std::string& directory) {
    const FileDescriptor fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen()) {
        fsync(fd.Get());
    }
}

// Temporary files of a target are ".<name>.tmp.<pid>.<n>" beside it, the name cut (on a UTF-8
// character boundary) so that the whole fits in a folder entry however long the target's is.
std::string TemporaryPrefix(const std::string& name) {
    constexpr std::size_t kKept = 200;
    std::size_t length = std::min(name.size(), kKept);
    while (length > 0 && length < name.size() &&
           (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
        --length;
    }
    return "." + name.substr(0, length) + ".tmp.";
}

// Removes the temporary files of this target that writers killed before their rename left
// behind: those whose lock is free (the process id in the name decides nothing, as a writer may
// run in another process namespace or on another host of a shared folder). The sweeper holds the
// lock while the name goes, and a running writer's file is left alone.
void SweepTemporaryFiles(const std::string& folder, const std::string& prefix) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        return;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string entryName = entry->d_name;
        if (entryName.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const FileDescriptor held(openat(dirfd(dir.get()), entryName.c_str(),
                                         O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (held.IsOpen() && fstat(held.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
            TryLockFile(held.Get()) == LockResult::Taken) {
            unlinkat(dirfd(dir.get()), entryName.c_str(), 0);
        }
    }
}

// Gives an unnamed (O_TMPFILE) file the first free name "<stem><n>"; linkat through the
// descriptor's entry in /proc needs no privilege, and it never replaces an existing file.
bool NameUnnamedFile(int fd, const std::string& stem, std::string& name) {
    static std::atomic<unsigned long> counter{0};
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        name = stem + std::to_string(counter++);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

}  // namespace

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool CanAccess(const std::string& path, bool write) {
    return access(path.c_str(), write ? W_OK : R_OK) == 0;
}

namespace {

EntryKind KindOfFailure(int errorNumber) {
    if (errorNumber == ENAMETOOLONG) {
        return EntryKind::TooLong;
    }
    return errorNumber == ENOENT || errorNumber == ENOTDIR ? EntryKind::Missing
                                                           : EntryKind::Unknown;
}

EntryKind KindOf(const struct stat& info) {
    if (S_ISREG(info.st_mode)) {
        return EntryKind::File;
    }
    if (S_ISLNK(info.st_mode)) {
        return EntryKind::Link;
    }
    if (S_ISDIR(info.st_mode)) {
        return EntryKind::Folder;
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return EntryKind::Device;
    }
    if (S_ISFIFO(info.st_mode)) {
        return EntryKind::Pipe;
    }
    return S_ISSOCK(info.st_mode) ? EntryKind::Socket : EntryKind::Unknown;
}

// Whether the folder of a path is a process's descriptor table (/proc/<pid>/fd, also as
// /dev/fd or /proc/self/fd).
bool IsInDescriptorTable(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char resolved[PATH_MAX] = {};
    if (realpath(folder.c_str(), resolved) == nullptr) {
        return false;
    }
    const std::string canonical = resolved;
    return canonical.rfind("/proc/", 0) == 0 && canonical.size() > 3 &&
           canonical.compare(canonical.size() - 3, 3, "/fd") == 0;
}

}  // namespace

EntryKind GetEntryKind(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return KindOfFailure(errno);
    }
    return KindOf(info);
}

EntryKind GetLinkTargetKind(const std::string& path) {
    // The kernel's own limit on links in a row.
    constexpr int kMaxSteps = 40;
    std::string current = path;
    for (int step = 0; step < kMaxSteps; ++step) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0) {
            return KindOfFailure(errno);
        }
        if (!S_ISLNK(info.st_mode)) {
            return KindOf(info);
        }
        if (IsInDescriptorTable(current)) {
            return EntryKind::Descriptor;
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t length = readlink(current.c_str(), text.data(), text.size());
        if (length <= 0) {
            return EntryKind::Unknown;
        }
        text.resize(static_cast<std::size_t>(length));
        const auto slash = current.rfind('/');
        current = text.front() == '/' || slash == std::string::npos
                      ? text
                      : current.substr(0, slash + 1) + text;
    }
    return EntryKind::Unknown;
}

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat one {};
    struct stat two {};
    return stat(first.c_str(), &one) == 0 && stat(second.c_str(), &two) == 0 &&
           one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

bool RemoveName(const std::string& path) {
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

int FolderWriteError(const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        return errno;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ENOTDIR;
    }
    return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool GetFileStamp(const std::string& path, unsigned long long& device, unsigned long long& inode,
                  long long& size, long long& modifiedNs) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    device = static_cast<unsigned long long>(info.st_dev);
    inode = static_cast<unsigned long long>(info.st_ino);
    size = static_cast<long long>(info.st_size);
    modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return true;
}

bool MakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0;
}

bool MakeDirectories(const std::string& path, unsigned mode) {
    if (IsDirectory(path)) {
        return true;
    }
    // Each ancestor in turn; one that exists, or that another process makes at the same
    // moment, is as good as one made here.
    for (auto slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), static_cast<mode_t>(mode));
    }
    mkdir(path.c_str(), static_cast<mode_t>(mode));
    return IsDirectory(path);
}

std::string ExecutablePath() {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return {};
    }
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

ReadResult ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one for ever.
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return ReadResult::CannotOpen;
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return ReadResult::NotRegularFile;
    }
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return ReadResult::TooLarge;
    }
    std::string content(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t used = 0;
    while (true) {
        // A file that grew since fstat is read one byte past the cap, which is enough to tell.
        if (used == content.size()) {
            if (used > maxBytes) {
                return ReadResult::TooLarge;
            }
            content.resize(std::min(maxBytes + 1, std::max<std::size_t>(used * 2, 4096)));
        }
        const ssize_t got = read(fd.Get(), content.data() + used, content.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadResult::ReadFailed;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    if (used > maxBytes) {
        return ReadResult::TooLarge;
    }
    content.resize(used);
    bytes.swap(content);
    return ReadResult::Ok;
}

namespace {

std::function<void(int)>& AtomicWriteHook() {
    static std::function<void(int)> hook;
    return hook;
}

void AtomicWriteStep(int step) {
    if (AtomicWriteHook()) {
        AtomicWriteHook()(step);
    }
}

}  // namespace

void SetAtomicWriteHook(std::function<void(int step)> hook) {
    AtomicWriteHook() = std::move(hook);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    std::string target = path;
    mode_t mode = 0644;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        // Only a regular file the caller may write is replaced: a device or a pipe would be
        // turned into a plain file, and a read-only file changed behind its owner's back.
        if (!S_ISREG(info.st_mode) || access(path.c_str(), W_OK) != 0) {
            return false;
        }
        mode = info.st_mode & 07777;
        target = RealPath(path);
        if (target.empty()) {
            return false;
        }
    }
    const std::string folder = mvutil::path::Parent(target);
    const std::string prefix = TemporaryPrefix(mvutil::path::Name(target));
    SweepTemporaryFiles(folder, prefix);

    // An unnamed file vanishes by itself when the writer is killed; it gets a name only once it
    // is complete, just before the rename. Where the folder's filesystem has no unnamed files,
    // a named one is made, and a writer killed before the rename leaves it for the next sweep.
    // Its lock says the writer is alive until the rename: a named file that a sweeper took in
    // the instant before it was locked is given up.
    const std::string stem = mvutil::path::Join(folder, prefix + std::to_string(getpid()) + ".");
    std::string temporary = stem + "XXXXXX";
    FileDescriptor fd(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    const bool unnamed = fd.IsOpen();
    if (!unnamed) {
        fd.Reset(mkostemp(temporary.data(), O_CLOEXEC));
        if (!fd.IsOpen()) {
            return false;
        }
    }
    TemporaryFile guard(unnamed ? std::string() : temporary);
    struct stat written {};
    if (TryLockFile(fd.Get()) == LockResult::Held || fstat(fd.Get(), &written) != 0 ||
        (!unnamed && written.st_nlink == 0)) {
        return false;
    }
    // Holds the lock on from the close, which reports delayed write errors, to the rename.
    const FileDescriptor lock(fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), bytes.data(), bytes.size()) ||
        fsync(fd.Get()) != 0) {
        return false;
    }
    AtomicWriteStep(1);
    if (unnamed) {
        if (!NameUnnamedFile(fd.Get(), stem, temporary)) {
            return false;
        }
        guard.Reset(temporary);
    }
    AtomicWriteStep(2);
    if (!fd.Close() || std::rename(temporary.c_str(), target.c_str()) != 0) {
        return false;
    }
    guard.Keep();
    AtomicWriteStep(3);
    SyncDirectory(folder);
    return true;
}

bool CopyModificationTime(const std::string& source, const std::string& target) {
    struct stat from {};
    struct stat to {};
    if (stat(source.c_str(), &from) != 0 || stat(target.c_str(), &to) != 0 ||
        !S_ISREG(to.st_mode)) {
        return false;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, from.st_mtim};
    return utimensat(AT_FDCWD, target.c_str(), times, 0) == 0;
}

}  // namespace mvutil::posix
