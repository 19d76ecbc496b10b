#include "mvutil/CPartialFile.h"

#include <cerrno>

#include "mvutil/CFileUtil.h"
#include "posix/PartialFile.h"

namespace posix = mvutil::posix;

namespace {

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
    // The random letters come between the marker and the extension; the title gives way.
    const std::string random(kRandomLetters, 'x');
    const std::string name = CFileUtil::FitFileName("." + title, marker + random + split.extension);
    const std::string head =
        split.folder + name.substr(0, name.size() - random.size() - split.extension.size());
    const int result = posix::CreateUniqueFile(head, split.extension, m_path);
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
        candidate =
            split.folder + CFileUtil::FitFileName(split.title, postfix + count + split.extension);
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
