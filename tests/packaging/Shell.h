#pragma once

#include <string>

// A shell command's exit status and what it printed, both streams together.
struct ShellRun {
    int status = -1;  // -1 when it did not exit normally
    std::string output;
};

ShellRun RunShell(const std::string& command);

// The text as one word for the shell, whatever it holds.
std::string Quoted(const std::string& text);
