#pragma once

#include "mvutil/Export.h"

// Requests from outside for this program to end, for a program that must end cleanly: its
// starter gone, and the termination signals.
//
// Creating one changes the whole process: SIGINT, SIGTERM and SIGHUP are caught and remembered
// instead of ending it, and SIGPIPE is ignored, so that writing to the pipe of a starter that has
// gone fails instead of killing the program before it has cleaned up. SIGCHLD is set back to its
// default, so that the exit statuses of the program's children can be read.
class MVUTIL_API CStopRequests {
public:
    CStopRequests();

    // True once the program that started this one is gone: end of file on a standard input
    // that is a pipe or socket (the starter holds the other end and never writes to it; what
    // does come is read and dropped), or, for any other standard input, this process having
    // been handed to a new parent. Never blocks.
    bool IsStarterGone();
    // The last termination signal caught since the start, or 0.
    int GetTerminationSignal() const;

private:
    bool m_inputIsPipe = false;
    int m_parent = 0;
    bool m_gone = false;
};
