/*
 * Answers questions about paths and reads and writes whole files through the posix file-system
 * layer. Most checks return 1 or 0, while writes and copies return 0 on success and -1 on failure.
 * Kinds of name and read results from the posix layer are turned into this class's enums, and each
 * has a Describe text. Path pieces come from the shared path-text helpers.
 */
#include "mvutil/CFileUtil.h"

#include <system_error>
#include <vector>

#include "PathText.h"
#include "mvutil/CStringUtil.h"
#include "posix/FileSystem.h"

namespace fs = mvutil::posix;

int CFileUtil::GetIsDirectoryExist(const std::string& path) {
    return fs::IsDirectory(path) ? 1 : 0;
}

int CFileUtil::GetIsDirectoryCanWrite(const std::string& path) {
    // The write-access check works for any path, not only folders.
    return fs::CanAccess(path, true) ? 1 : 0;
}

int CFileUtil::GetIsFileCanRead(const std::string& path) {
    return fs::CanAccess(path, false) ? 1 : 0;
}

namespace {

CFileUtil::NameKind ToNameKind(fs::EntryKind kind) {
    using NameKind = CFileUtil::NameKind;
    switch (kind) {
        case fs::EntryKind::Missing:
            return NameKind::Missing;
        case fs::EntryKind::File:
            return NameKind::File;
        case fs::EntryKind::Link:
            return NameKind::Link;
        case fs::EntryKind::Folder:
            return NameKind::Folder;
        case fs::EntryKind::Device:
            return NameKind::Device;
        case fs::EntryKind::Pipe:
            return NameKind::Pipe;
        case fs::EntryKind::Socket:
            return NameKind::Socket;
        case fs::EntryKind::TooLong:
            return NameKind::TooLong;
        case fs::EntryKind::Descriptor:
            return NameKind::Descriptor;
        case fs::EntryKind::Unknown:
            break;
    }
    return NameKind::Unknown;
}

}  // namespace

CFileUtil::NameKind CFileUtil::GetNameKind(const std::string& path) {
    return ToNameKind(fs::GetEntryKind(path));
}

CFileUtil::NameKind CFileUtil::GetLinkTargetKind(const std::string& path) {
    return ToNameKind(fs::GetLinkTargetKind(path));
}

const char* CFileUtil::DescribeNameKind(NameKind kind) {
    switch (kind) {
        case NameKind::Missing:
            return "nothing";
        case NameKind::File:
            return "a file";
        case NameKind::Link:
            return "a link";
        case NameKind::Folder:
            return "a folder";
        case NameKind::Device:
            return "a device";
        case NameKind::Pipe:
            return "a named pipe";
        case NameKind::Socket:
            return "a socket";
        case NameKind::TooLong:
            return "a name too long for the file system";
        case NameKind::Descriptor:
            return "a process's open descriptor";
        case NameKind::Unknown:
            break;
    }
    return "something that cannot be looked at";
}

// Returns an empty string when the path can be written as a file: it is missing, a file, or a link
// to either. Example: a link to a folder gives "the output P is a link to a folder; only a file
// can be written".
std::string CFileUtil::DescribeOutputProblem(const std::string& path) {
    const NameKind kind = GetNameKind(path);
    const NameKind target = kind == NameKind::Link ? GetLinkTargetKind(path) : kind;
    if (target == NameKind::Missing || target == NameKind::File) {
        return {};
    }
    if (kind == NameKind::TooLong) {
        return "the output " + path + " is too long a name: a name holds at most " +
               std::to_string(kMaxNameBytes) + " bytes, a whole path 4095";
    }
    return "the output " + path + " is " + (kind == NameKind::Link ? "a link to " : "") +
           DescribeNameKind(target) + "; only a file can be written";
}

int CFileUtil::GetIsNameTaken(const std::string& path) {
    // A link counts as taken whatever it points to, because its own kind is Link and not Missing.
    return !path.empty() && GetNameKind(path) != NameKind::Missing ? 1 : 0;
}

std::string CFileUtil::FitFileName(const std::string& title, const std::string& tail) {
    // The tail is never cut: if the tail alone reaches the limit, the name comes back whole, even
    // though it is too long.
    if (title.size() + tail.size() <= kMaxNameBytes || tail.size() >= kMaxNameBytes) {
        return title + tail;
    }
    std::size_t length = kMaxNameBytes - tail.size();
    // Back over continuation bytes (10xxxxxx), so that no character is cut in two.
    while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80) {
        --length;
    }
    return title.substr(0, length) + tail;
}

int CFileUtil::RemoveFile(const std::string& path) {
    return fs::RemoveName(path) ? 1 : 0;
}

int CFileUtil::GetIsSameFile(const std::string& first, const std::string& second) {
    return fs::IsSameFile(first, second) ? 1 : 0;
}

std::string CFileUtil::GetFolderWriteError(const std::string& folder) {
    // An empty folder means the current one; the answer is the system's message for the error
    // number, or empty when the folder can be written.
    const int error = fs::FolderWriteError(folder.empty() ? std::string(".") : folder);
    return error == 0 ? std::string() : std::error_code(error, std::generic_category()).message();
}

int CFileUtil::GetIsFileExist(const std::string& path) {
    // Only the exact canonical spelling matches: the folder part must be its own real path and
    // the name a plain one. One look-up, never a listing, so that checking many files of one
    // folder stays linear.
    const std::string parent = mvutil::path::Parent(path);
    const std::string directory = fs::RealPath(parent);
    // A relative path, or one whose folder part goes through a link or "..", gives 0, because
    // RealPath's answer differs from it.
    if (directory.empty() || directory != parent) {
        return 0;
    }
    const std::string name = mvutil::path::Name(path);
    if (name.empty() || name == "." || name == ".." ||
        mvutil::path::Join(directory, name) != path) {
        return 0;
    }
    return fs::IsRegularFile(path) ? 1 : 0;
}

std::string CFileUtil::GetFileDirectory(const std::string& path) {
    const auto slash = path.rfind('/');
    // A name at the root ("/a") and a name with no slash both give ".", unlike GetParentFolder.
    if (slash == std::string::npos || slash == 0) {
        return ".";
    }
    return path.substr(0, slash);
}

std::string CFileUtil::GetFileName(const std::string& path) {
    return mvutil::path::Name(path);
}

std::string CFileUtil::GetParentFolder(const std::string& path) {
    return mvutil::path::Parent(path);
}

std::string CFileUtil::JoinPath(const std::string& folder, const std::string& name) {
    return mvutil::path::Join(folder, name);
}

std::string CFileUtil::GetFileTitle(const std::string& path) {
    const std::string name = GetFileName(path);
    const auto dot = name.rfind('.');
    // Only the last dot is cut: "a.tar.gz" gives "a.tar", and ".bashrc" gives an empty title.
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFileUtil::GetFileExtension(const std::string& path) {
    const auto cut = path.find_last_of("./");
    // "a.tar.gz" gives "gz". A path whose last '.' or '/' is a slash, or whose first character is
    // the dot (".bashrc"), has no extension.
    if (cut == std::string::npos || cut == 0 || path[cut] == '/') {
        return {};
    }
    return path.substr(cut + 1);
}

std::string CFileUtil::GetFullPath(const std::string& path) {
    if (path.empty()) {
        return path;
    }
    // Only the folder part is resolved, so a final name that is a link stays as it is.
    const std::string resolved = fs::RealPath(mvutil::path::Parent(path));
    if (resolved.empty()) {
        // When the folder cannot be resolved, an absolute path comes back as given and a relative
        // one is joined to the current folder.
        return path.front() == '/' ? path : mvutil::path::Join(fs::RealPath("."), path);
    }
    return mvutil::path::Join(resolved, mvutil::path::Name(path));
}

int CFileUtil::CreateDirectorys(const std::string& path) {
    // A leading "//" is kept as it is, and the rest is split on "/".
    const bool network = CStringUtil::IsStartWith(path, "//", false);
    std::vector<std::string> pieces;
    CStringUtil::Split(network ? path.substr(2) : path, "/", pieces, 0, "");
    std::string prefix = network ? "//" : "";
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        prefix += i == 0 ? pieces[i] : "/" + pieces[i];
        // The root, the server of a network path and doubled separators fail harmlessly here.
        if (!prefix.empty() && !GetIsDirectoryExist(prefix)) {
            fs::MakeDirectory(prefix);
        }
    }
    // Success is judged by whether the whole path is a folder at the end, not by the steps.
    return GetIsDirectoryExist(path);
}

// Lines are added to the vector, and the count of added lines is returned, or -1 when the file
// cannot be read. Example: "a\r\nb\n" adds "a" and "b" and returns 2, with no empty last line.
int CFileUtil::GetFileContent(const std::string& path, std::vector<std::string>& lines) {
    std::string content;
    if (ReadFileContent(path, content, kMaxTextFileSize) != ReadResult::Ok) {
        return -1;
    }
    int count = 0;
    for (std::size_t start = 0; start < content.size();) {
        const auto newline = content.find('\n', start);
        const std::size_t stop = newline == std::string::npos ? content.size() : newline;
        std::size_t length = stop - start;
        if (length > 0 && content[stop - 1] == '\r') {
            --length;
        }
        if (length > kMaxLineLength) {
            // Reading stops at the first line that is too long, and the lines before it are kept.
            break;
        }
        lines.push_back(content.substr(start, length));
        ++count;
        start = stop + 1;
    }
    return count;
}

CFileUtil::ReadResult CFileUtil::ReadFileContent(const std::string& path, std::string& bytes,
                                                 std::size_t maxBytes) {
    switch (fs::ReadWholeFile(path, bytes, maxBytes)) {
        case fs::ReadResult::Ok:
            return ReadResult::Ok;
        case fs::ReadResult::CannotOpen:
            return ReadResult::CannotOpen;
        case fs::ReadResult::NotRegularFile:
            return ReadResult::NotRegular;
        case fs::ReadResult::TooLarge:
            return ReadResult::TooLarge;
        case fs::ReadResult::ReadFailed:
            break;
    }
    return ReadResult::Failed;
}

const char* CFileUtil::Describe(ReadResult result) {
    switch (result) {
        case ReadResult::Ok:
            return "read";
        case ReadResult::CannotOpen:
            return "cannot be opened";
        case ReadResult::NotRegular:
            return "is not a regular file";
        case ReadResult::TooLarge:
            return "is too large";
        case ReadResult::Failed:
            return "cannot be read";
    }
    return "unknown read result";
}

int CFileUtil::CreateTextFile(const std::string& path, const std::string& text) {
    // The text is written with one newline added, atomically, as WriteFileContent does.
    return WriteFileContent(path, text + "\n");
}

int CFileUtil::WriteFileContent(const std::string& path, const std::string& bytes) {
    return fs::WriteFileAtomically(path, bytes) ? 0 : -1;
}

void CFileUtil::SetWriteStepHook(void (*hook)(WriteStep step)) {
    if (hook == nullptr) {
        fs::SetAtomicWriteHook(nullptr);
    } else {
        // The hook is wrapped so that the layer's int step comes to it as a WriteStep; a null hook
        // clears it.
        fs::SetAtomicWriteHook([hook](int step) { hook(static_cast<WriteStep>(step)); });
    }
}

int CFileUtil::CopyFileModifyTime(const std::string& source, const std::string& target) {
    return fs::CopyModificationTime(source, target) ? 0 : -1;
}

CFileUtil::FileStamp CFileUtil::GetFileStamp(const std::string& path) {
    FileStamp stamp;
    fs::GetFileStamp(path, stamp.device, stamp.inode, stamp.size, stamp.modifiedNs);
    return stamp;
}
