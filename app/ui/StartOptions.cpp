/*
 * Scans the arguments from left to right and answers the first --help, -h or --version it meets by
 * writing to out and returning exit status 0. A "--" ends the scan, and any other word is passed
 * over and left for the window.
 */
#include "ui/StartOptions.h"

#include <string_view>

const char* StartOptions::Version() {
    return MORVANE_VERSION;
}

std::optional<int> StartOptions::Answer(int argc, const char* const* argv, std::ostream& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // So "morvane -- --help" prints nothing and leaves a file named --help for the window.
        if (word == "--") {
            break;
        }
        if (word == "--help" || word == "-h") {
            out << "Usage: morvane [FILE...]\n"
                   "Opens the Morvane video converter's window. FILE becomes the source to\n"
                   "convert, as if chosen with Browse.\n"
                   "\n"
                   "  -h, --help     print this help and exit\n"
                   "      --version  print the version and exit\n"
                   "\n"
                   "To convert from a terminal or a script, use morvane-cli.\n";
            return 0;
        }
        if (word == "--version") {
            out << "morvane " << Version() << "\n";
            return 0;
        }
    }
    return std::nullopt;
}
