#pragma once

#include <string>

#include "posix/FileDescriptor.h"

namespace mvutil::posix {

// A log file open for appending. Each Write is one append to the file, so lines of several
// writers, in this process or another, never mix.
class LogFile {
public:
    // Opens the file, creating it. With truncate, earlier content is dropped unless another
    // process has the same file open as its log at this moment: then both append to it.
    bool Open(const std::string& path, bool truncate);
    bool IsOpen() const { return m_fd.IsOpen(); }
    void Close() { m_fd.Reset(); }
    bool Write(const std::string& bytes) const;

private:
    FileDescriptor m_fd;
};

}  // namespace mvutil::posix
