#pragma once

#include <string>
#include <vector>

#include "support/Shell.h"

// Runs a morvane-cli program as a user would, without a terminal, and keeps what it printed.
struct CliRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The program of the build's program folder, or the one given, with the arguments as they are
// (no shell sees them); workingFolder empty keeps the test's own.
CliRun RunCli(const std::vector<std::string>& arguments, const std::string& workingFolder = "",
              const std::string& program = "");

// The build's morvane-cli.
std::string BuiltCli();
