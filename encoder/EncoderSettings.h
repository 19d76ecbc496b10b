#pragma once

#include <string>

// The encoder's own settings, read once from the program folder's config file (section
// "convert", beside RegPath): how long ffmpeg may go without progress, and how long a probe of
// the source may take.
class EncoderSettings {
public:
    EncoderSettings();
    // For tests: the settings of a file of one's own.
    explicit EncoderSettings(const std::string& configFile);

    int GetStallLimitMs() const { return m_stallLimitMs; }
    int GetProbeDeadlineMs() const { return m_probeDeadlineMs; }

private:
    int m_stallLimitMs;
    int m_probeDeadlineMs;
};
