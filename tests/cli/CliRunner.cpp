#include "cli/CliRunner.h"

#include <cstdlib>

#include "support/Fixtures.h"
#include "support/Shell.h"
#include "support/TempDir.h"

std::string BuiltCli() {
    return fixtures::BinDir() + "/morvane-cli";
}

CliRun RunCli(const std::vector<std::string>& arguments, const std::string& workingFolder,
              const std::string& program) {
    TempDir captured;
    std::string command = workingFolder.empty() ? "" : "cd " + ShellQuote(workingFolder) + " && ";
    command += ShellQuote(program.empty() ? BuiltCli() : program);
    for (const std::string& argument : arguments) {
        command += " " + ShellQuote(argument);
    }
    command += " </dev/null >" + ShellQuote(captured.File("out")) + " 2>" +
               ShellQuote(captured.File("err"));
    const int raw = std::system(command.c_str());
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(captured.File("out"));
    run.err = ReadFile(captured.File("err"));
    return run;
}
