/*
 * Builds the warning for a run whose source seems damaged. TakeError counts every error line it is
 * given and keeps only the first one's text. Warning combines that count with the gap between the
 * output's length and the source's known length. FormatClock renders both lengths as hours,
 * minutes and seconds for the text.
 */
#include "encoder/DamageCheck.h"

#include <cmath>
#include <cstdio>

namespace {

// Both thresholds must be exceeded. For a 10 s source, 2 % is 0.2 s and the other bound is 1 s, so
// an output of 8.9 s (1.1 s missing) counts as cut but one of 9.5 s does not.
constexpr double kShortFraction = 0.02;
constexpr double kShortSeconds = 1.0;

}  // namespace

void DamageCheck::TakeError(const std::string& message) {
    // The post-increment compares the count before this call, so only the first message is stored
    // while every call still adds to the count.
    if (m_errors++ == 0) {
        m_firstError = message;
    }
}

std::string DamageCheck::Warning(double outputSeconds) const {
    const double missing = m_sourceSeconds - outputSeconds;
    // A zero source length (unknown) or a partial output by design never counts as cut; errors
    // alone can still produce a warning.
    const bool cut = m_wholeLength && m_sourceSeconds > 0 &&
                     missing > kShortFraction * m_sourceSeconds && missing > kShortSeconds;
    if (!cut && m_errors == 0) {
        return {};
    }
    std::string warning = "the source seems damaged: ";
    if (cut) {
        warning += "the output holds " + FormatClock(outputSeconds) + " of " +
                   FormatClock(m_sourceSeconds);
    }
    if (m_errors > 0) {
        warning += std::string(cut ? "; " : "") + "ffmpeg reported " + std::to_string(m_errors) +
                   (m_errors == 1 ? " error" : " errors") + " reading it (\"" + m_firstError +
                   "\")";
    }
    return warning;
}

std::string DamageCheck::FormatClock(double seconds) {
    // Zero or negative lengths print as 00:00:00. 3723.9 s floors to 3723, giving 01:02:03.
    const long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}
