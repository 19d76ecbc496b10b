#pragma once

#include <string>

// Files written under a temporary name and then moved to their final one. Every call into the
// operating system for them lives in PartialFile.cpp.
namespace mvutil::posix {

// Creates a new, empty file of mode 0666 less the umask, named head + six random letters and
// digits + tail, and never an existing one. 0 with the path, or -errno.
int CreateUniqueFile(const std::string& head, const std::string& tail, std::string& path);
// Moves the file to its new name in the same file system: 0 or -errno. Without replace nothing
// that has the name `to` is ever replaced, whatever it is (-EEXIST): renameat2 with
// RENAME_NOREPLACE, or link and unlink where the file system lacks the flag. With replace the
// name itself is replaced (a link, never its target).
int MoveFile(const std::string& from, const std::string& to, bool replace);
// 0 or -errno; a missing file counts as removed.
int RemoveFile(const std::string& path);
// The system's words for an errno value.
std::string DescribeError(int errorNumber);
int CurrentProcessId();
// Removes the regular files in the folder named "<anything><marker><pid>-<rest>" whose writer
// (the process pid) is gone. A running writer's file is left alone.
void SweepDeadWriters(const std::string& folder, const std::string& marker);

}  // namespace mvutil::posix
