#include "mvutil/CPartialFile.h"

#include <cerrno>

#include "posix/PartialFile.h"

namespace posix = mvutil::posix;

namespace {

// The longest file name most file systems take.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kRandomLetters = 6;
// Names tried before a free one is given up on: far more than any folder holds of one title.
constexpr long kMaxFreeNameTries = 100000;

struct SplitPath {
    std::string folder;  // with its final "/", or empty
    std::string title;
    std::string extension;  // with its dot, or empty
};

SplitPath Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    SplitPath split;
    split.folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    split.extension = hasExtension ? name.substr(dot) : std::string();
    split.title = hasExtension ? name.substr(0, dot) : name;
    return split;
}

// The title cut, on a UTF-8 character boundary, so that title + tail fits in a folder entry.
std::string Fit(const std::string& title, const std::string& tail) {
    if (title.size() + tail.size() <= kMaxNameBytes || tail.size() >= kMaxNameBytes) {
        return title + tail;
    }
    std::size_t length = kMaxNameBytes - tail.size();
    while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80) {
        --length;
    }
    return title.substr(0, length) + tail;
}

}  // namespace

CPartialFile::~CPartialFile() {
    Discard();
}

void CPartialFile::SweepFolder(const std::string& folder) {
    posix::SweepDeadWriters(folder, kMarker);
}

int CPartialFile::Create(const std::string& finalPath) {
    Discard();
    const SplitPath split = Split(finalPath);
    SweepFolder(split.folder);
    std::string title;
    for (const char c : split.title) {
        title.push_back(c == '%' ? '_' : c);
    }
    const std::string marker =
        std::string(kMarker) + std::to_string(posix::CurrentProcessId()) + "-";
    const std::string random(kRandomLetters, 'x');
    const std::string head = split.folder + Fit("." + title, marker + random + split.extension);
    const int result = posix::CreateUniqueFile(
        head.substr(0, head.size() - random.size() - split.extension.size()), split.extension,
        m_path);
    if (result == kOk) {
        m_finalPath = finalPath;
    }
    return result;
}

int CPartialFile::Commit(bool replace) {
    if (m_path.empty()) {
        return -ENOENT;
    }
    const int result = posix::MoveFile(m_path, m_finalPath, replace);
    if (result == kOk) {
        m_path.clear();
    }
    return result;
}

int CPartialFile::CommitToFreeName(const std::string& postfix, std::string& placedPath) {
    if (m_path.empty()) {
        return -ENOENT;
    }
    const SplitPath split = Split(m_finalPath);
    std::string candidate = m_finalPath;
    for (long counter = 0; counter <= kMaxFreeNameTries; ++counter) {
        const int result = posix::MoveFile(m_path, candidate, false);
        if (result != -EEXIST) {
            if (result == kOk) {
                m_path.clear();
                placedPath = candidate;
            }
            return result;
        }
        const std::string count = counter == 0 ? "" : "(" + std::to_string(counter) + ")";
        candidate = split.folder + Fit(split.title, postfix + count + split.extension);
    }
    return -EEXIST;
}

void CPartialFile::Discard() {
    if (!m_path.empty()) {
        posix::RemoveFile(m_path);
        m_path.clear();
    }
}

std::string CPartialFile::Describe(int result) {
    return result == kOk ? std::string() : posix::DescribeError(-result);
}
