#include "posix/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "PathText.h"
#include "posix/FileDescriptor.h"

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

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool ListRegularFiles(const std::string& directory, std::vector<std::string>& names) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
    if (!dir) {
        return false;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // A link to a regular file lists as that file; the kind is looked up only when
        // the listing does not tell it.
        const bool regular =
            entry->d_type == DT_REG || ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                                        IsRegularFile(directory + "/" + name));
        if (regular) {
            names.push_back(name);
        }
    }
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

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return false;
    }
    std::string content;
    if (S_ISREG(info.st_mode)) {
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::string chunk(64 * 1024, '\0');
    while (true) {
        const ssize_t got = read(fd.Get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        content.append(chunk.data(), static_cast<std::size_t>(got));
    }
    bytes.swap(content);
    return true;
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
    std::string temporary =
        mvutil::path::Join(folder, "." + mvutil::path::Name(target) + ".XXXXXX");
    FileDescriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.IsOpen()) {
        return false;
    }
    TemporaryFile guard(temporary);
    if (fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), bytes.data(), bytes.size()) ||
        fsync(fd.Get()) != 0 || !fd.Close() ||
        std::rename(temporary.c_str(), target.c_str()) != 0) {
        return false;
    }
    guard.Keep();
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
