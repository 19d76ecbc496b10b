#pragma once

#include "mvutil/Export.h"

// What a command-line program needs to know about the terminal it writes to.
class MVUTIL_API CConsole {
public:
    // The standard streams, by their descriptor numbers.
    enum { kOutput = 1, kError = 2 };

    // 1 when the stream is a terminal, else 0.
    static int IsTerminal(int stream);
    // The terminal's width in characters; 0 when the stream is no terminal or does not say.
    static int GetColumns(int stream);
};
