/*
 * Builds a shell command from individually quoted words, after an optional cd into the working
 * folder, so every argument reaches the program unchanged, and runs it through RunShellApart.
 */
#include "cli/CliRunner.h"

#include "support/Fixtures.h"
#include "support/Shell.h"

std::string BuiltCli() {
    return fixtures::BinDir() + "/morvane-cli";
}

CliRun RunCli(const std::vector<std::string>& arguments, const std::string& workingFolder,
              const std::string& program) {
    std::string command = workingFolder.empty() ? "" : "cd " + ShellQuote(workingFolder) + " && ";
    command += ShellQuote(program.empty() ? BuiltCli() : program);
    for (const std::string& argument : arguments) {
        command += " " + ShellQuote(argument);
    }
    return RunShellApart(command);
}
