#include "posix/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "PathText.h"
#include "posix/FileDescriptor.h"
#include "posix/FileSystem.h"

namespace mvutil::posix {

namespace {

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

private:
    FileDescriptor m_fd;
};

}  // namespace

bool EditFileAtomically(const std::string& path, std::size_t maxBytes,
                        const std::function<bool(std::string&)>& edit) {
    const std::string resolved = RealPath(path);
    const std::string target = resolved.empty() ? path : resolved;
    const FolderLock lock(mvutil::path::Parent(target));
    if (!lock.IsHeld()) {
        return false;
    }
    std::string content;
    struct stat info {};
    const bool exists = lstat(target.c_str(), &info) == 0;
    if (exists && ReadWholeFile(target, content, maxBytes) != ReadResult::Ok) {
        return false;
    }
    if (!exists && errno != ENOENT) {
        return false;
    }
    return edit(content) && WriteFileAtomically(target, content);
}

}  // namespace mvutil::posix
