#include "mvutil/CPartialFile.h"

#include <cerrno>

#include "mvutil/CFileUtil.h"
#include "posix/PartialFile.h"
#include "posix/Process.h"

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

std::string FolderToOpen(const std::string& folder) {
    return folder.empty() ? "." : folder;
}

}  // namespace

CPartialFile::~CPartialFile() {
    Discard();
}

int CPartialFile::Create(const std::string& finalPath) {
    Discard();
    const SplitPath split = Split(finalPath);
    if (const int opened = posix::OpenFolder(FolderToOpen(split.folder), m_folder); opened != kOk) {
        return opened;
    }
    posix::SweepUnlockedFiles(m_folder, kMarker);
    std::string title;
    for (const char c : split.title) {
        title.push_back(c == '%' ? '_' : c);
    }
    const std::string own = std::string(kMarker) + std::to_string(posix::CurrentProcessId()) + "-";
    // The hidden name must always fit a folder entry: the title gives way, and an extension
    // too long to leave a character of it goes too (it is only a courtesy: the writer names
    // the container itself). The final name is never shortened.
    std::string extension = split.extension;
    if (2 + own.size() + kRandomLetters + extension.size() > CFileUtil::kMaxNameBytes) {
        extension.clear();
    }
    const std::string random(kRandomLetters, 'x');
    const std::string name = CFileUtil::FitFileName("." + title, own + random + extension);
    const std::string head = name.substr(0, name.size() - random.size() - extension.size());
    const int result = posix::CreateLockedFile(m_folder, head, extension, m_name, m_descriptor);
    if (result != kOk) {
        Close();
        return result;
    }
    m_folderPath = split.folder;
    m_path = m_folderPath + m_name;
    m_finalPath = finalPath;
    return kOk;
}

long long CPartialFile::GetSize() const {
    return m_descriptor >= 0 ? posix::DescriptorSize(m_descriptor) : -1;
}

int CPartialFile::TakeModifyTime(const std::string& path) {
    return m_descriptor >= 0 ? posix::CopyModifyTimeTo(path, m_descriptor) : -ENOENT;
}

int CPartialFile::CheckInPlace() const {
    posix::FileIdentity named;
    posix::FileIdentity open;
    if (posix::IdentifyPath(FolderToOpen(m_folderPath), named) != kOk) {
        return kFolderGone;
    }
    if (posix::IdentifyDescriptor(m_folder, open) != kOk || !(named == open)) {
        return kFolderReplaced;
    }
    return posix::NameIsDescriptor(m_folder, m_name, m_descriptor) ? kOk : kNameReplaced;
}

int CPartialFile::Place(const std::string& name, bool replace) {
    if (const int checked = CheckInPlace(); checked != kOk) {
        return checked;
    }
    if (!replace) {
        // A new name for the open file itself: no name can be swapped in between.
        const int linked = posix::LinkDescriptor(m_descriptor, m_folder, name);
        if (linked == kOk) {
            if (posix::NameIsDescriptor(m_folder, m_name, m_descriptor)) {
                posix::RemoveName(m_folder, m_name);
            }
            return kOk;
        }
        if (linked == -EEXIST) {
            return linked;
        }
    }
    // Replacing, or a file system without hard links: the hidden name is moved, and what
    // arrived is checked.
    if (const int moved = posix::MoveName(m_folder, m_name, name, replace); moved != kOk) {
        return moved;
    }
    if (!posix::NameIsDescriptor(m_folder, name, m_descriptor)) {
        // Something put in the hidden name's place in the instant after the check: it does not
        // keep the final name.
        posix::RemoveName(m_folder, name);
        return kNameReplaced;
    }
    return kOk;
}

int CPartialFile::Commit(bool replace) {
    if (m_path.empty()) {
        return -ENOENT;
    }
    const int result = Place(m_finalPath.substr(m_folderPath.size()), replace);
    if (result == kOk) {
        m_path.clear();
        Close();
    }
    return result;
}

int CPartialFile::CommitToFreeName(const std::string& postfix, std::string& placedPath) {
    if (m_path.empty()) {
        return -ENOENT;
    }
    const SplitPath split = Split(m_finalPath);
    std::string candidate = m_finalPath.substr(m_folderPath.size());
    for (long counter = 0; counter <= kMaxFreeNameTries; ++counter) {
        const int result = Place(candidate, false);
        if (result != -EEXIST) {
            if (result == kOk) {
                m_path.clear();
                Close();
                placedPath = m_folderPath + candidate;
            }
            return result;
        }
        const std::string count = counter == 0 ? "" : "(" + std::to_string(counter) + ")";
        candidate = CFileUtil::FitFileName(split.title, postfix + count + split.extension);
    }
    return -EEXIST;
}

void CPartialFile::Discard() {
    if (!m_path.empty() && posix::NameIsDescriptor(m_folder, m_name, m_descriptor)) {
        posix::RemoveName(m_folder, m_name);
    }
    m_path.clear();
    Close();
}

void CPartialFile::Close() {
    for (int* descriptor : {&m_descriptor, &m_folder}) {
        if (*descriptor >= 0) {
            posix::CloseDescriptor(*descriptor);
        }
    }
}

std::string CPartialFile::Describe(int result) {
    switch (result) {
        case kOk:
            return {};
        case kNameReplaced:
            return "a link or another file was put in the place of the file being written";
        case kFolderReplaced:
            return "the folder was replaced by another one during the conversion";
        case kFolderGone:
            return "the folder was removed during the conversion";
        default:
            return posix::DescribeError(-result);
    }
}
