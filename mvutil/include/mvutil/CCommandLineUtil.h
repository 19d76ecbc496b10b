#pragma once

#include <string>
#include <vector>

#include "mvutil/Export.h"

// One command line string <-> its arguments, by the quoting rules of the Windows C runtime:
// white space separates arguments, double quotes group, 2n backslashes before a quote give n
// backslashes and a grouping quote, 2n+1 give n backslashes and a literal quote, and other
// backslashes are literal. QuoteArgument is the exact inverse of SplitArguments, so any
// argument survives a round trip.
class MVUTIL_API CCommandLineUtil {
public:
    // Appends the arguments of the command line to the list; returns how many it appended.
    static int SplitArguments(const std::string& commandLine, std::vector<std::string>& arguments);
    // The argument enclosed in double quotes, with quotes and the backslashes before them
    // escaped.
    static std::string QuoteArgument(const std::string& argument);
};
