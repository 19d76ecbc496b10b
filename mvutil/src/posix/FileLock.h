#pragma once

// Locks that say a file's writer is alive. Every call into the operating system for them lives
// in FileLock.cpp.
namespace mvutil::posix {

enum class LockResult {
    Taken,        // this open file holds the lock now
    Held,         // another open file holds it: its writer is alive
    Unsupported,  // the file system keeps no locks (NFS without its lock service)
};
// Takes an exclusive lock on the whole open file without waiting. The lock belongs to the open
// file (an open file description lock, which NFS and other shared file systems keep for a
// writer on any of their hosts), so it lasts while any descriptor of it is open, a child's
// inherited one included, and ends with the last of them, however the holders ended. Where
// locks are Unsupported a writer goes on without one, and a sweeper removes nothing, as it
// cannot tell a live writer from a dead one.
LockResult TryLockFile(int descriptor);

}  // namespace mvutil::posix
