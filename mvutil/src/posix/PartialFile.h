#pragma once

#include <string>

// Files written under a temporary name and then moved to their final one. Every call into the
// operating system for them lives in PartialFile.cpp. A folder is named by a descriptor opened
// once, so that every step works in the same folder whatever its path comes to stand for.
namespace mvutil::posix {

// Which file a name or a descriptor stands for.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

// Opens the folder the path names (links followed): 0 with the descriptor, or -errno.
int OpenFolder(const std::string& path, int& folder);
// 0 with the identity of what the path leads to (links followed), or -errno.
int IdentifyPath(const std::string& path, FileIdentity& identity);
int IdentifyDescriptor(int descriptor, FileIdentity& identity);
// True when the name in the folder is the very file open as the descriptor (the name itself: a
// link in its place is not).
bool NameIsDescriptor(int folder, const std::string& name, int descriptor);

// Creates a new, empty file of mode 0666 less the umask in the folder, named head + six random
// letters and digits + tail and never an existing one, opened for reading and writing and
// locked (TryLockFile) before anything is written to it. 0 with its name and descriptor, or
// -errno.
int CreateLockedFile(int folder, const std::string& head, const std::string& tail,
                     std::string& name, int& descriptor);
// Removes the regular files of the folder named ".<anything><marker><digits>-<rest>" whose lock
// is free: their writers are gone, on whatever host or in whatever process namespace they ran.
// A file this process may not open for writing is left alone.
void SweepUnlockedFiles(int folder, const std::string& marker);

// Gives the open file a further name in the folder, never replacing anything (-EEXIST): 0 or
// -errno (-EPERM or -EOPNOTSUPP where the file system has no hard links).
int LinkDescriptor(int descriptor, int folder, const std::string& name);
// Moves a name to another in the folder: 0 or -errno. Without replace nothing that has the name
// `to` is ever replaced, whatever it is (-EEXIST): renameat2 with RENAME_NOREPLACE, or link and
// unlink where the file system lacks the flag. With replace the name itself is replaced (a
// link, never its target).
int MoveName(int folder, const std::string& from, const std::string& to, bool replace);
// 0 or -errno; a missing name counts as removed.
int RemoveName(int folder, const std::string& name);
// The size of the open file, or -1.
long long DescriptorSize(int descriptor);
// Gives the open file the modification time of the file at path: 0 or -errno.
int CopyModifyTimeTo(const std::string& path, int descriptor);
// The system's words for an errno value.
std::string DescribeError(int errorNumber);
int CurrentProcessId();

}  // namespace mvutil::posix
