#pragma once

// Locks that say a file's writer is alive. Every call into the operating system for them lives
// in FileLock.cpp.
namespace mvutil::posix {

// Takes an exclusive lock on the whole open file without waiting: true when taken. The lock
// belongs to the open file (an open file description lock, which NFS and other shared file
// systems keep for a writer on any of their hosts), so it lasts while any descriptor of it is
// open, a child's inherited one included, and ends with the last of them, however the holders
// ended.
bool TryLockFile(int descriptor);

}  // namespace mvutil::posix
