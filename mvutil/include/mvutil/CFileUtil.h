#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mvutil/Export.h"

// File tests, path splitting, directory chains and small text files. "/" is the only separator;
// a backslash is an ordinary file-name character.
class MVUTIL_API CFileUtil {
public:
    static int GetIsDirectoryExist(const std::string& path);
    static int GetIsDirectoryCanWrite(const std::string& path);
    static int GetIsFileCanRead(const std::string& path);
    // 1 only for a regular file named by its canonical absolute path, matched exactly
    // (a relative path or one with "//" or ".." gives 0).
    static int GetIsFileExist(const std::string& path);
    // What a name stands for, the name itself (a link is a link, whatever it points to, and a
    // dangling one is no less there). TooLong: a name (or path) longer than the system takes;
    // Descriptor: a process's open descriptor (/proc/<pid>/fd/N, /dev/stdout).
    enum class NameKind : int {
        Missing,
        File,
        Link,
        Folder,
        Device,
        Pipe,
        Socket,
        Unknown,
        TooLong,
        Descriptor
    };
    static NameKind GetNameKind(const std::string& path);
    // What a link leads to, followed link by link: Missing for a dangling one, Descriptor when a
    // step is a process's descriptor, whatever is open there. For a name that is no link, its
    // own kind.
    static NameKind GetLinkTargetKind(const std::string& path);
    // A few words for a kind ("a device", "a named pipe"), for messages.
    static const char* DescribeNameKind(NameKind kind);
    // Why no file can be written under the name, as a sentence naming it ("the output PATH is
    // a link to a named pipe; only a file can be written"); empty when one can: nothing is
    // there, a file, or a link to a file or to nothing (which a file may replace).
    static std::string DescribeOutputProblem(const std::string& path);
    // 1 when something of any kind has the name, a dangling link included: the name is taken.
    static int GetIsNameTaken(const std::string& path);
    // 1 when both paths, links followed, lead to one file (the same device and inode), however
    // they are spelled: a link, a hard link or another spelling of the same name.
    static int GetIsSameFile(const std::string& first, const std::string& second);
    // Removes the name (a file, or a link itself); 1 when it is gone, 0 when it cannot be.
    static int RemoveFile(const std::string& path);
    // Why no file can be made in the folder, in the system's words; empty when it can.
    static std::string GetFolderWriteError(const std::string& folder);

    // The directory part, or "." when there is none or it would be the root alone.
    static std::string GetFileDirectory(const std::string& path);
    static std::string GetFileName(const std::string& path);
    // The folder a path names its file in, for building paths: "/" for a name directly under
    // the root (where GetFileDirectory gives "."), "." when there is no folder part.
    static std::string GetParentFolder(const std::string& path);
    // The name inside the folder, without doubling the root's slash: "/name", "folder/name".
    static std::string JoinPath(const std::string& folder, const std::string& name);
    static std::string GetFileTitle(const std::string& path);
    static std::string GetFileExtension(const std::string& path);
    // The longest name a folder entry may have, in bytes.
    static constexpr std::size_t kMaxNameBytes = 255;
    // title + tail, the title shortened on a UTF-8 character boundary so that the name fits in
    // kMaxNameBytes; the tail (postfix, counter, extension) is always kept whole.
    static std::string FitFileName(const std::string& title, const std::string& tail);
    // The absolute spelling the file tests match: a relative path is taken from the working
    // folder, and an existing folder part is put in canonical form (the name is kept, even when
    // it is a link). A path whose folder does not exist is only made absolute.
    static std::string GetFullPath(const std::string& path);

    // Creates every missing directory of the path, one level at a time; 1 when the directory
    // exists afterwards, else 0.
    static int CreateDirectorys(const std::string& path);
    // Appends the file's lines (without their LF, or CR LF) to lines and returns how many; -1
    // with lines untouched when the file cannot be read (ReadFileContent with
    // kMaxTextFileSize). A final LF adds no empty line. A line longer than kMaxLineLength, not
    // counting its line end, ends the reading and is not appended.
    static int GetFileContent(const std::string& path, std::vector<std::string>& lines);
    // Results of ReadFileContent.
    enum class ReadResult : int {
        Ok = 0,
        CannotOpen = -1,  // missing, or not readable by this user
        NotRegular = -2,  // a folder, a FIFO, a device or a socket
        TooLarge = -3,    // larger than the cap for this kind of file
        Failed = -4,      // an error while reading
    };
    // What a read result means, in a few words that follow the file's name.
    static const char* Describe(ReadResult result);
    // Reads a whole regular file of at most maxBytes into bytes (untouched on failure). The file
    // is opened without blocking, so a FIFO or a device is refused at once, and nothing beyond
    // the cap is kept.
    static ReadResult ReadFileContent(const std::string& path, std::string& bytes,
                                      std::size_t maxBytes);
    // Replaces or creates the file with the text and one LF, as a whole or not at all; 0 when
    // written, -1 when it cannot be.
    static int CreateTextFile(const std::string& path, const std::string& text);
    // Replaces or creates the file with exactly these bytes, as a whole or not at all; 0 when
    // written, -1 when it cannot be (the old file, if any, is then left as it was).
    static int WriteFileContent(const std::string& path, const std::string& bytes);
    // The steps of a replace, in order: the new content is complete in a file without the
    // target's name, that file has a temporary name, it has taken the target's name.
    enum class WriteStep { ContentWritten = 1, Named = 2, Replaced = 3 };
    // For tests: called on the writing thread after each step of every replace (this and the
    // INI writes), so that a test can hold a writer there while it acts; null calls nothing.
    static void SetWriteStepHook(void (*hook)(WriteStep step));
    // Gives the regular file at target the modification time of source (its access time stays);
    // 0 when done, -1 when either cannot be read or target is not a regular file.
    static int CopyFileModifyTime(const std::string& source, const std::string& target);
    // What tells one state of a file from another, links followed: which file it is (device
    // and inode), its size and its modification time to the nanosecond. A file rewritten or
    // replaced since gets another stamp; no file gets the empty one.
    struct FileStamp {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = -1;
        long long modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp GetFileStamp(const std::string& path);

    static constexpr std::size_t kMaxLineLength = 65534;
    static constexpr std::size_t kMaxTextFileSize = 16u << 20;
};
