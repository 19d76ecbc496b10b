/*
 * Tells whether a descriptor refers to a terminal and how many character columns wide that
 * terminal is.
 */
#include "posix/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace mvutil::posix {

bool IsTerminal(int descriptor) {
    return isatty(descriptor) == 1;
}

int TerminalColumns(int descriptor) {
    winsize size{};
    // A descriptor that is not a terminal, such as a pipe or file, fails this query and yields 0.
    if (ioctl(descriptor, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

}  // namespace mvutil::posix
