#include "posix/FileLock.h"

#include <fcntl.h>

#include <cerrno>

namespace mvutil::posix {

LockResult TryLockFile(int descriptor) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int result;
    do {
        result = fcntl(descriptor, F_OFD_SETLK, &whole);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return LockResult::Taken;
    }
    return errno == EAGAIN || errno == EACCES ? LockResult::Held : LockResult::Unsupported;
}

}  // namespace mvutil::posix
