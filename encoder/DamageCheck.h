#pragma once

#include <string>

// Tells a complete run whose source seems damaged: the decoders or the demuxer reported errors,
// or the output is clearly shorter than the source said it was (more than 2 % and more than
// 1 s). The run stays complete; the warning says what the output holds.
class DamageCheck {
public:
    // sourceSeconds 0: the source's length is unknown. wholeLength: the output is meant to hold
    // all of the source (not a single picture, not a cut).
    DamageCheck(double sourceSeconds, bool wholeLength)
        : m_sourceSeconds(sourceSeconds), m_wholeLength(wholeLength) {}

    // An error-level line of one of ffmpeg's parts (a decoder, the demuxer).
    void TakeError(const std::string& message);
    // The warning for an output of that length, or empty when nothing seems wrong:
    // "the source seems damaged: the output holds 00:00:04 of 00:00:10".
    std::string Warning(double outputSeconds) const;

    // "01:02:03", whole seconds.
    static std::string FormatClock(double seconds);

private:
    double m_sourceSeconds;
    bool m_wholeLength;
    int m_errors = 0;
    std::string m_firstError;
};
