#pragma once

#include <string>
#include <vector>

#include "support/Shell.h"

// What a morvane-cli program run as a user would, without a terminal, printed.
using CliRun = ShellRunApart;

// The program of the build's program folder, or the one given, with the arguments as they are
// (no shell sees them); workingFolder empty keeps the test's own.
CliRun RunCli(const std::vector<std::string>& arguments, const std::string& workingFolder = "",
              const std::string& program = "");

// The build's morvane-cli.
std::string BuiltCli();
