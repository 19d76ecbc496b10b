#include "posix/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace mvutil::posix {

namespace {

int LockRetrying(int fd, int operation) {
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

bool LogFile::Open(const std::string& path, bool truncate) {
    m_fd.Reset(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!m_fd.IsOpen()) {
        return false;
    }
    // Every holder keeps a shared lock; only a writer that can take the lock alone may empty
    // the file, so a second process starting in the same second does not wipe the first's lines.
    if (truncate && LockRetrying(m_fd.Get(), LOCK_EX | LOCK_NB) == 0) {
        if (ftruncate(m_fd.Get(), 0) != 0) {
            m_fd.Reset();
            return false;
        }
    }
    LockRetrying(m_fd.Get(), LOCK_SH);
    return true;
}

bool LogFile::Write(const std::string& bytes) const {
    return m_fd.IsOpen() && WriteAll(m_fd.Get(), bytes.data(), bytes.size());
}

}  // namespace mvutil::posix
