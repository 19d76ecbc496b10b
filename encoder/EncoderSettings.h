#pragma once

#include <string>

#include "contract/RunSettings.h"

// The encoder's own settings, read once from the settings files (the user's config.ini, then
// the program folder's; section "convert", beside RegPath): how long ffmpeg may go without
// progress, how long a probe of the source may take, and the graces of a stop (never longer
// than the contract's).
class EncoderSettings {
public:
    EncoderSettings();
    // For tests: the settings of a file of one's own.
    explicit EncoderSettings(const std::string& configFile);

    int GetStallLimitMs() const { return m_times.stallLimitMs; }
    int GetProbeDeadlineMs() const { return m_times.probeDeadlineMs; }
    // After "q", how long ffmpeg may take to finish the file before SIGTERM.
    int GetQuitGraceMs() const { return m_times.quitGraceMs; }
    // After SIGTERM, how long ffmpeg has before SIGKILL.
    int GetTerminateGraceMs() const { return m_times.terminateGraceMs; }

private:
    RunSettings m_times;
};
