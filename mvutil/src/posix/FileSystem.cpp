#include "posix/FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace mvutil::posix {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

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
        const bool regular = entry->d_type == DT_REG ||
                             ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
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

}  // namespace mvutil::posix
