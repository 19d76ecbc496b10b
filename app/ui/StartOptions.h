#pragma once

#include <optional>
#include <ostream>

// The options the window program answers before it needs a display: --help and --version
// print and end the program, so they work in a terminal without a desktop. Everything else
// (files to open, the toolkit's own options) is left for the window.
class StartOptions {
public:
    // The program's version, one number from the build.
    static const char* Version();

    // The exit status when an option was answered, nothing when the window should start. Only
    // words before "--" count.
    static std::optional<int> Answer(int argc, const char* const* argv, std::ostream& out);
};
