/*
 * Takes an exclusive whole-file lock without waiting, retrying only after signals.
 */
#include "posix/FileLock.h"

#include <fcntl.h>

#include <cerrno>

namespace mvutil::posix {

bool TryLockFile(int descriptor) {
    // Zero l_start and l_len cover the whole file, however it grows.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int result;
    do {
        result = fcntl(descriptor, F_OFD_SETLK, &whole);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace mvutil::posix
