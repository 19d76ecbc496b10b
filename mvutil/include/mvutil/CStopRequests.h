#pragma once

#include <string>

#include "mvutil/Export.h"

// Requests from outside for this program to end, for a program that must end cleanly: a stop
// line from its starter, its starter gone, and the termination signals.
//
// Creating one changes the whole process: SIGINT, SIGTERM and SIGHUP are caught and remembered
// instead of ending it, and SIGPIPE is ignored, so that writing to the pipe of a starter that has
// gone fails instead of killing the program before it has cleaned up. SIGCHLD is set back to its
// default, so that the exit statuses of the program's children can be read.
class MVUTIL_API CStopRequests {
public:
    // stopLine (with its "\n") is the line a starter writes on a piped standard input to ask
    // for a stop; empty when the program takes none.
    explicit CStopRequests(const std::string& stopLine = std::string());

    // True once the program that started this one is gone: end of file on a standard input
    // that is a pipe or socket (the starter holds the other end), or, for any other standard
    // input, this process having been handed to a new parent. Never blocks.
    bool IsStarterGone();
    // True once the stop line has come on a piped standard input. Never blocks.
    bool IsStopLineReceived();
    // The last termination signal caught since the start, or 0.
    int GetTerminationSignal() const;
    // Whether this termination signal (SIGINT, SIGTERM or SIGHUP) has been caught.
    bool WasSignalCaught(int signalNumber) const;

private:
    // Takes what the starter has written so far.
    void ReadInput();

    std::string m_stopLine;
    std::string m_line;  // the input after its last line end
    bool m_inputIsPipe = false;
    int m_parent = 0;
    bool m_gone = false;
    bool m_stopLineReceived = false;
};
