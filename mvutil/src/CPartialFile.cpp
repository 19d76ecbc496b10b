#include "mvutil/CPartialFile.h"

#include <cerrno>

#include "posix/PartialFile.h"

namespace posix = mvutil::posix;

namespace {

// The longest file name most file systems take.
constexpr std::size_t kMaxNameBytes = 255;
constexpr const char* kMarker = ".partial-";
constexpr std::size_t kRandomLetters = 6;

}  // namespace

CPartialFile::~CPartialFile() {
    Discard();
}

bool CPartialFile::CanStandFor(const std::string& finalPath) {
    return posix::GetPathKind(finalPath) != posix::PathKind::Other;
}

int CPartialFile::Create(const std::string& finalPath) {
    Discard();
    const std::size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    std::string title = hasExtension ? name.substr(0, dot) : name;
    // A long final name still leaves room for the marker.
    const std::size_t fixed = 1 + std::char_traits<char>::length(kMarker) + kRandomLetters;
    const std::size_t room =
        kMaxNameBytes > fixed + extension.size() ? kMaxNameBytes - fixed - extension.size() : 0;
    if (title.size() > room) {
        title.resize(room);
    }
    const int result = posix::CreateUniqueFile(folder + "." + title + kMarker, extension, m_path);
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

void CPartialFile::Discard() {
    if (!m_path.empty()) {
        posix::RemoveFile(m_path);
        m_path.clear();
    }
}

std::string CPartialFile::Describe(int result) {
    return result == kOk ? std::string() : posix::DescribeError(-result);
}
