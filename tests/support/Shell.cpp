#include "support/Shell.h"

#include <cstdlib>
#include <sstream>

#include "support/TempDir.h"

// Single quotes keep every byte but the quote itself, which is closed, escaped and reopened.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

ShellRun RunShell(const std::string& command) {
    TempDir captured;
    const std::string full =
        "{ " + command + "\n} </dev/null >" + ShellQuote(captured.File("out")) + " 2>&1";
    const int raw = std::system(full.c_str());
    ShellRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = ReadFile(captured.File("out"));
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}
