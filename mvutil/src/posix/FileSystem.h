#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Files and directories. Every call into the operating system for them lives in FileSystem.cpp.
namespace mvutil::posix {

bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
bool CanAccess(const std::string& path, bool write);
// What stands at a path, without following a link. TooLong: a name or path longer than the
// system takes; Descriptor: a process's open descriptor (an entry of /proc/<pid>/fd).
enum class EntryKind {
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
EntryKind GetEntryKind(const std::string& path);
// What a link leads to, following it link by link: Missing when it leads nowhere, Descriptor
// when one of its steps is a process's descriptor (/dev/stdout, /proc/self/fd/1), whatever is
// open there. For a name that is no link, its own kind.
EntryKind GetLinkTargetKind(const std::string& path);
// True when both paths, links followed, are one file (the same device and inode).
bool IsSameFile(const std::string& first, const std::string& second);
// Unlinks a name that is not a folder; true when it is gone (a missing one included).
bool RemoveName(const std::string& path);
// 0 when files can be made in the folder, else the errno that says why not.
int FolderWriteError(const std::string& folder);
// The canonical absolute form of an existing path, or empty.
std::string RealPath(const std::string& path);
bool MakeDirectory(const std::string& path);
// Creates the folder and its missing parents with the given mode; true when it exists afterwards.
bool MakeDirectories(const std::string& path, unsigned mode);
// The full path of the running executable, or empty.
std::string ExecutablePath();

// Results of ReadWholeFile.
enum class ReadResult { Ok, CannotOpen, NotRegularFile, TooLarge, ReadFailed };

// Reads a whole regular file of at most maxBytes, opened for reading only and without blocking:
// a FIFO, a device or a folder is refused before anything is read, and a file that is (or grows)
// larger than the cap is refused without keeping more than the cap in memory. bytes is
// untouched unless the result is Ok.
ReadResult ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes);
// Replaces or creates a file with the bytes through a temporary file beside it and a rename, so
// readers and a crash see either the old or the new content. A link is followed to its file,
// and a replaced file keeps its permission bits. False, with nothing changed, when the file is
// not writable, is a directory, or the temporary file cannot be written or renamed.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// Called after each step of WriteFileAtomically (1: content complete in an unnamed or temporary
// file, 2: it has its temporary name, 3: it has the target's name); empty calls nothing.
void SetAtomicWriteHook(std::function<void(int step)> hook);
// Gives the regular file at target the modification time of source, to the nanosecond, and
// leaves its access time as it is. Links are followed. False, with nothing changed, when
// either file cannot be read, target is not a regular file, or the time cannot be set.
bool CopyModificationTime(const std::string& source, const std::string& target);
// The identity, size and modification time (ns) of the file at path, links followed; false,
// with the values untouched, when there is nothing to stat.
bool GetFileStamp(const std::string& path, unsigned long long& device, unsigned long long& inode,
                  long long& size, long long& modifiedNs);

}  // namespace mvutil::posix
