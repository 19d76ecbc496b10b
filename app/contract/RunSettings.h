#pragma once

#include <string>

#include "contract/EncoderContract.h"
#include "contract/EncoderStopTiming.h"

// The times of a run a user may set, in section "convert" of the settings files (the user's
// config.ini first, then the program folder's: CSettingsFiles). The window, the CLI and the
// encoder read them the same way, so the engine's waits always follow the encoder's.
struct RunSettings {
    int stallLimitMs = EncoderContract::DEFAULT_STALL_LIMIT_S * 1000;       // 0: never
    int probeDeadlineMs = EncoderContract::DEFAULT_PROBE_TIMEOUT_S * 1000;  // never 0
    int quitGraceMs = EncoderStopTiming::QUIT_GRACE_MS;
    int terminateGraceMs = EncoderStopTiming::TERMINATE_GRACE_MS;

    // Reads StallLimit, ProbeTimeout, QuitGrace and TerminateGrace (seconds) from anything that
    // answers GetPropertyValue(section, key): a malformed value gives the default, the graces
    // only ever shorten, and a probe is never given no time at all.
    template <typename Files>
    static RunSettings Read(const Files& files) {
        const std::string section(EncoderContract::CONFIG_SECTION);
        const auto value = [&](std::string_view key) {
            return files.GetPropertyValue(section, std::string(key));
        };
        RunSettings settings;
        settings.stallLimitMs = ConfigSeconds::ParseMs(
            value(EncoderContract::STALL_LIMIT_KEY), settings.stallLimitMs);
        const int probe = ConfigSeconds::ParseMs(value(EncoderContract::PROBE_TIMEOUT_KEY),
                                                          settings.probeDeadlineMs);
        settings.probeDeadlineMs = probe > 0 ? probe : settings.probeDeadlineMs;
        settings.quitGraceMs = EncoderStopTiming::ParseGraceMs(value(EncoderContract::QUIT_GRACE_KEY),
                                                             settings.quitGraceMs);
        settings.terminateGraceMs = EncoderStopTiming::ParseGraceMs(
            value(EncoderContract::TERMINATE_GRACE_KEY), settings.terminateGraceMs);
        return settings;
    }

    // How long the engine waits after its stop request, and for a silent encoder.
    int EngineStopGraceMs() const {
        return EncoderStopTiming::EngineStopGraceMs(quitGraceMs, terminateGraceMs);
    }
    int EngineSilenceLimitMs() const {
        return EncoderStopTiming::EngineSilenceLimitMs(stallLimitMs, probeDeadlineMs, quitGraceMs,
                                                     terminateGraceMs);
    }
};
