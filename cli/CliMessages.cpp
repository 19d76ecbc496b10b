/*
 * Formats every line the command-line tool writes to its error stream besides results. Each public
 * method picks a colour and a label and hands them to Write, which adds the shared prefix and
 * flushes. Note and Detail first compare the level fixed at construction, while Error, Warning and
 * Outcome always write. Colour appears only when the constructor's flag is set and the method
 * passes a colour.
 */
#include "cli/CliMessages.h"

#include <cstdlib>
#include <ostream>

#include "mvutil/CConsole.h"

namespace {

constexpr const char* kPrefix = "morvane-cli:";
constexpr const char* kRed = "\033[1;31m";
constexpr const char* kYellow = "\033[1;33m";
constexpr const char* kReset = "\033[0m";

}  // namespace

CliMessages::CliMessages(std::ostream& err, Level level, bool colour)
    : m_err(err), m_level(level), m_colour(colour) {}

bool CliMessages::WantsColour() {
    const char* noColour = std::getenv("NO_COLOR");
    // A NO_COLOR that is set but empty does not turn colour off.
    if (noColour != nullptr && *noColour != '\0') {
        return false;
    }
    // Any answer other than 1, including a failed check, counts as no terminal.
    return CConsole::IsTerminal(CConsole::kError) == 1;
}

void CliMessages::Error(const std::string& text) {
    Write(kRed, "error: ", text);
}

void CliMessages::Warning(const std::string& text) {
    Write(kYellow, "warning: ", text);
}

void CliMessages::Note(const std::string& text) {
    if (m_level >= NORMAL) {
        Write(nullptr, "", text);
    }
}

void CliMessages::Outcome(const std::string& text) {
    Write(kYellow, "", text);
}

void CliMessages::Detail(const std::string& text) {
    if (m_level >= VERBOSE) {
        Write(nullptr, "", text);
    }
}

void CliMessages::Write(const char* colour, const char* label, const std::string& text) {
    // Note and Detail pass no colour, so their lines stay plain even in colour mode.
    if (m_colour && colour != nullptr) {
        m_err << colour << kPrefix << kReset << " " << colour << label << kReset;
    } else {
        m_err << kPrefix << " " << label;
    }
    // Flushed after each line so a message shows at once, even if the stream buffers.
    m_err << text << "\n" << std::flush;
}
