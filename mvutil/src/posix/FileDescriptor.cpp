/*
 * Owns a descriptor through move, reset and checked close, and writes buffers completely.
 */
#include "posix/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace mvutil::posix {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Skips self-move, where Reset would close the descriptor being taken.
    if (this != &other) {
        Reset(other.m_fd);
        other.m_fd = -1;
    }
    return *this;
}

void FileDescriptor::Reset(int fd) {
    if (m_fd >= 0) {
        close(m_fd);
    }
    m_fd = fd;
}

bool FileDescriptor::Close() {
    const int fd = m_fd;
    // Cleared first, so a failed close is never followed by a second.
    m_fd = -1;
    return fd >= 0 && close(fd) == 0;
}

bool WriteAll(int fd, const char* data, unsigned long size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        // A short write leaves the rest: of 10 bytes, 4 written, 6 go next.
        size -= static_cast<unsigned long>(written);
    }
    return true;
}

}  // namespace mvutil::posix
