#pragma once

namespace mvutil::posix {

// An open file descriptor, closed on destruction.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Hands the descriptor over, open, to the caller, who closes it.
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    bool IsOpen() const { return m_fd >= 0; }
    void Reset(int fd = -1);
    // Closing can report a delayed write error, so a writer closes explicitly and checks.
    bool Close();

private:
    int m_fd = -1;
};

// Writes all bytes, resuming after signals and short writes; false on an error.
bool WriteAll(int fd, const char* data, unsigned long size);

}  // namespace mvutil::posix
