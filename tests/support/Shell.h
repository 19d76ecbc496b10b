#pragma once

#include <string>
#include <vector>

// A shell command's exit status and what it printed, both streams together.
struct ShellRun {
    int status = -1;  // -1 when it did not exit normally
    std::string output;
};

// A shell command's exit status and what it printed, each stream apart.
struct ShellRunApart {
    int status = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the command with sh, standard input from /dev/null.
ShellRun RunShell(const std::string& command);
ShellRunApart RunShellApart(const std::string& command);

// The text as one word for the shell, whatever it holds.
std::string ShellQuote(const std::string& text);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
