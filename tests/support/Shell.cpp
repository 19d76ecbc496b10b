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

namespace {

// The command's status, and what it wrote to the files its streams were sent to; `streams`
// redirects standard output and standard error into them.
int RunCaptured(const std::string& command, const std::string& streams) {
    const int raw = std::system(("{ " + command + "\n} </dev/null " + streams).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

ShellRun RunShell(const std::string& command) {
    TempDir captured;
    ShellRun run;
    run.status = RunCaptured(command, ">" + ShellQuote(captured.File("out")) + " 2>&1");
    run.output = ReadFile(captured.File("out"));
    return run;
}

ShellRunApart RunShellApart(const std::string& command) {
    TempDir captured;
    ShellRunApart run;
    run.status = RunCaptured(
        command, ">" + ShellQuote(captured.File("out")) + " 2>" + ShellQuote(captured.File("err")));
    run.out = ReadFile(captured.File("out"));
    run.err = ReadFile(captured.File("err"));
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
