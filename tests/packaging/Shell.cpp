/*
 * Runs a shell command with empty input, captures its merged output in a temporary file, and
 * returns that with the exit status.
 */
#include "Shell.h"

#include <cstdlib>

#include "support/TempDir.h"

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // A quote closes the word, adds an escaped quote, and reopens it.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

ShellRun RunShell(const std::string& command) {
    TempDir captured;
    const std::string full =
        "{ " + command + "\n} </dev/null >" + Quoted(captured.File("out")) + " 2>&1";
    const int raw = std::system(full.c_str());
    ShellRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = ReadFile(captured.File("out"));
    return run;
}
