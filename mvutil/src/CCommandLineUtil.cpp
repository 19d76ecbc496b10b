/*
 * Splits a command line into arguments and quotes single arguments, with the backslash and quote
 * rules of the Windows command line. A backslash is special only in a run that comes right before
 * a quote, and a quote toggles a group in which separators are kept.
 */
#include "mvutil/CCommandLineUtil.h"

namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// Arguments are added to the vector, which is not cleared, and the count of added ones is
// returned. A quote left open runs to the end of the line, and "" on its own adds an empty
// argument.
int CCommandLineUtil::SplitArguments(const std::string& commandLine,
                                     std::vector<std::string>& arguments) {
    int count = 0;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();
    while (true) {
        while (i < n && IsSeparator(commandLine[i])) {
            ++i;
        }
        if (i >= n) {
            return count;
        }
        std::string argument;
        bool quoted = false;
        while (i < n && (quoted || !IsSeparator(commandLine[i]))) {
            const char c = commandLine[i];
            if (c == '\\') {
                std::size_t slashes = 0;
                while (i < n && commandLine[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                // 2n backslashes before a quote give n backslashes, and the quote toggles the
                // group; 2n+1 give n and a literal quote. Example: a\\\"b becomes a\"b.
                if (i < n && commandLine[i] == '"') {
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        argument.push_back('"');
                        ++i;
                    }
                } else {
                    argument.append(slashes, '\\');
                }
            } else if (c == '"') {
                // Inside a group, a doubled quote stands for one literal quote.
                if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                    argument.push_back('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument.push_back(c);
                ++i;
            }
        }
        arguments.push_back(std::move(argument));
        ++count;
    }
}

// Always adds the surrounding quotes, so an empty argument gives "" and SplitArguments reads back
// exactly the argument given.
std::string CCommandLineUtil::QuoteArgument(const std::string& argument) {
    std::string quoted = "\"";
    std::size_t slashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            // Backslashes before a quote are doubled, and one more escapes the quote. Example:
            // a\"b becomes "a\\\"b".
            quoted.append(slashes * 2 + 1, '\\');
        } else {
            quoted.append(slashes, '\\');
        }
        slashes = 0;
        quoted.push_back(c);
    }
    // Backslashes before the closing quote would escape it: double them.
    quoted.append(slashes * 2, '\\');
    quoted.push_back('"');
    return quoted;
}
