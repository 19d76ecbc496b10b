#pragma once

#include <iosfwd>
#include <string>

// Everything morvane-cli tells the user besides its results, on standard error, under one
// prefix. Errors and warnings are always shown; notes only without --quiet, details only with
// --verbose. The prefix is coloured only when asked for (see WantsColour).
class CliMessages {
public:
    enum Level { QUIET = 0, NORMAL = 1, VERBOSE = 2 };

    explicit CliMessages(std::ostream& err, Level level = NORMAL, bool colour = false);

    // Colour only on a terminal, and never when NO_COLOR is set to anything.
    static bool WantsColour();

    void Error(const std::string& text);
    void Warning(const std::string& text);
    void Note(const std::string& text);
    // A result that is no finished file (a stopped run's part): shown at every level.
    void Outcome(const std::string& text);
    void Detail(const std::string& text);

    Level GetLevel() const { return m_level; }
    bool IsQuiet() const { return m_level == QUIET; }
    bool IsVerbose() const { return m_level == VERBOSE; }
    bool IsColour() const { return m_colour; }
    // For text that continues a message (lists under it) and for the progress display.
    std::ostream& Stream() { return m_err; }

private:
    void Write(const char* colour, const char* label, const std::string& text);

    std::ostream& m_err;
    const Level m_level;
    const bool m_colour;
};
