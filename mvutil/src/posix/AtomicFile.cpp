#include "posix/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "posix/FileDescriptor.h"
#include "posix/FileSystem.h"

namespace mvutil::posix {

namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The exclusive writer lock of one folder, held for the object's life. flock locks belong to
// the open file description, so two threads of one process exclude each other as two processes
// do.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder)
        : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (m_fd.IsOpen() && flock(m_fd.Get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_fd.Reset();
            }
        }
    }
    ~FolderLock() {
        if (m_fd.IsOpen()) {
            flock(m_fd.Get(), LOCK_UN);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool IsHeld() const { return m_fd.IsOpen(); }
    int Fd() const { return m_fd.Get(); }

  private:
    FileDescriptor m_fd;
};

// A temp file that is removed unless it was renamed into place.
class TempFile {
  public:
    explicit TempFile(const std::string& target) {
        static std::atomic<unsigned> counter{0};
        const std::string directory = DirectoryOf(target);
        const std::string name = target.substr(target.rfind('/') + 1);
        for (int attempt = 0; attempt < 100 && !m_fd.IsOpen(); ++attempt) {
            m_path = directory + "/." + name + "." + std::to_string(getpid()) + "." +
                     std::to_string(counter++) + ".tmp";
            m_fd.Reset(open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (!m_fd.IsOpen() && errno != EEXIST) {
                break;
            }
        }
    }
    ~TempFile() {
        m_fd.Reset();
        if (!m_committed && !m_path.empty()) {
            unlink(m_path.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Write(const std::string& content, const struct stat* keepMode) {
        return m_fd.IsOpen() && WriteAll(m_fd.Get(), content.data(), content.size()) &&
               (keepMode == nullptr || fchmod(m_fd.Get(), keepMode->st_mode & 07777) == 0) &&
               fsync(m_fd.Get()) == 0;
    }
    bool RenameOver(const std::string& target) {
        m_fd.Reset();
        m_committed = rename(m_path.c_str(), target.c_str()) == 0;
        return m_committed;
    }

  private:
    FileDescriptor m_fd;
    std::string m_path;
    bool m_committed = false;
};

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& content) {
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    content.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd.Get(), chunk, sizeof chunk);
        if (got == 0) {
            return ReadResult::Read;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadResult::Failed;
        }
        content.append(chunk, static_cast<std::size_t>(got));
    }
}

bool EditFileAtomically(const std::string& path, const std::function<bool(std::string&)>& edit) {
    const std::string resolved = RealPath(path);
    const std::string target = resolved.empty() ? path : resolved;
    const FolderLock lock(DirectoryOf(target));
    if (!lock.IsHeld()) {
        return false;
    }
    std::string content;
    const ReadResult read = ReadWholeFile(target, content);
    if (read == ReadResult::Failed || !edit(content)) {
        return false;
    }
    struct stat old {};
    const bool exists = read == ReadResult::Read && stat(target.c_str(), &old) == 0;
    TempFile temp(target);
    if (!temp.Write(content, exists ? &old : nullptr) || !temp.RenameOver(target)) {
        return false;
    }
    // The rename itself lasts only once the folder's entry is on disk.
    return fsync(lock.Fd()) == 0;
}

}  // namespace mvutil::posix
