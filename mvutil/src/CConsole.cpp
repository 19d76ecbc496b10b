/*
 * Asks the posix terminal layer whether a stream is a terminal and how wide it is.
 */
#include "mvutil/CConsole.h"

#include "posix/Terminal.h"

int CConsole::IsTerminal(int stream) {
    return mvutil::posix::IsTerminal(stream) ? 1 : 0;
}

int CConsole::GetColumns(int stream) {
    return mvutil::posix::TerminalColumns(stream);
}
