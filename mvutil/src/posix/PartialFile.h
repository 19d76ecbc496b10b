#pragma once

#include <string>

// Files written under a temporary name and then moved to their final one. Every call into the
// operating system for them lives in PartialFile.cpp.
namespace mvutil::posix {

// What stands at a path, without following a link.
enum class PathKind { Missing, RegularFile, Other };
PathKind GetPathKind(const std::string& path);

// Creates a new, empty file of mode 0666 less the umask, named head + six random letters and
// digits + tail, and never an existing one. 0 with the path, or -errno.
int CreateUniqueFile(const std::string& head, const std::string& tail, std::string& path);
// Moves the file to its new name in the same file system: 0 or -errno. Without replace an
// existing file at `to` is kept (-EEXIST).
int MoveFile(const std::string& from, const std::string& to, bool replace);
// 0 or -errno; a missing file counts as removed.
int RemoveFile(const std::string& path);
// The system's words for an errno value.
std::string DescribeError(int errorNumber);

}  // namespace mvutil::posix
