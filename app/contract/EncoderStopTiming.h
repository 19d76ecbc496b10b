#pragma once

#include <string_view>

#include "contract/ConfigSeconds.h"
#include "contract/EncoderContract.h"

// How long each side waits when a run is asked to stop, so that the engine never cuts the
// encoder's own sequence short.
class EncoderStopTiming {
public:
    // The timing of a stop. The encoder looks for stop requests every STOP_POLL_INTERVAL_MS.
    // Asked to stop, it gives ffmpeg QUIT_GRACE_MS to finish the file after "q", then sends
    // SIGTERM and, TERMINATE_GRACE_MS later, SIGKILL; it then removes the partial file and
    // ends. The engine waits ENGINE_STOP_GRACE_MS (EngineStopGraceMs of the graces in force)
    // after its request before it ends the encoder itself, which must never cut the encoder's
    // own sequence short.
    static constexpr int STOP_POLL_INTERVAL_MS = 100;
    // Finishing a file flushes the encoder's look-ahead: for 1080p HEVC on a busy two-core
    // machine that alone took over 8 s. A working ffmpeg must not be cut short.
    static constexpr int QUIT_GRACE_MS = 20000;
    static constexpr int TERMINATE_GRACE_MS = 3000;
    // Room for reaping ffmpeg, removing the file and exiting after SIGKILL.
    static constexpr int ENCODER_WIND_UP_MS = 1000;
    // What the engine adds to the encoder's budget for the encoder's own tick and scheduling.
    static constexpr int ENGINE_STOP_MARGIN_MS = 900;
    // The encoder's whole stop sequence under the given graces, and the engine's wait for it.
    static constexpr int EncoderStopBudgetMs(int quitGraceMs, int terminateGraceMs) {
        return STOP_POLL_INTERVAL_MS + quitGraceMs + terminateGraceMs + ENCODER_WIND_UP_MS;
    }
    static constexpr int EngineStopGraceMs(int quitGraceMs, int terminateGraceMs) {
        return EncoderStopBudgetMs(quitGraceMs, terminateGraceMs) + ENGINE_STOP_MARGIN_MS;
    }
    static constexpr int ENCODER_STOP_BUDGET_MS =
        STOP_POLL_INTERVAL_MS + QUIT_GRACE_MS + TERMINATE_GRACE_MS + ENCODER_WIND_UP_MS;
    static constexpr int ENGINE_STOP_GRACE_MS = ENCODER_STOP_BUDGET_MS + ENGINE_STOP_MARGIN_MS;
    static_assert(ENGINE_STOP_MARGIN_MS > 0 && ENGINE_STOP_GRACE_MS > ENCODER_STOP_BUDGET_MS,
                  "the engine must let the encoder finish its own stop sequence");
    // How long the engine gives an encoder after SIGTERM before it kills it.
    static constexpr int ENGINE_KILL_GRACE_MS = 2000;

    // The encoder's heartbeat: while ffmpeg runs it prints a line at least every HEARTBEAT_MS
    // (its latest progress line once more when nothing else came), so that its silence means it
    // is frozen. The engine ends an encoder that printed nothing for EngineSilenceLimitMs with
    // SIGTERM and, ENGINE_KILL_GRACE_MS later, SIGKILL: the longest the encoder may rightly be
    // quiet (its probe of the source, bounded by the probe deadline, or the stall limit, the
    // contract's when the watchdog is off) and its whole stop sequence on top, and never less
    // than SILENCE_FLOOR_MS, so that a busy machine's late heartbeat is not taken for a freeze.
    static constexpr int HEARTBEAT_MS = 1000;
    static constexpr int SILENCE_FLOOR_MS = 5 * HEARTBEAT_MS;
    static constexpr int EngineSilenceLimitMs(int stallLimitMs, int probeDeadlineMs,
                                              int quitGraceMs, int terminateGraceMs) {
        const int stall =
            stallLimitMs > 0 ? stallLimitMs : EncoderContract::DEFAULT_STALL_LIMIT_S * 1000;
        const int quiet = stall > probeDeadlineMs ? stall : probeDeadlineMs;
        const int limit = quiet + EngineStopGraceMs(quitGraceMs, terminateGraceMs);
        return limit > SILENCE_FLOOR_MS ? limit : SILENCE_FLOOR_MS;
    }
    // The two graces may be shortened (never lengthened) by keys of the config file
    // (EncoderContract::QUIT_GRACE_KEY, TERMINATE_GRACE_KEY), in seconds like StallLimit
    // ("0.2"); both sides read them from that one file, so the engine's grace always follows
    // the encoder's.
    // A grace of the config file: the contract's value unless the text sets a shorter one.
    static int ParseGraceMs(std::string_view seconds, int contractMs) {
        const int chosen = ConfigSeconds::ParseMs(seconds, contractMs);
        return chosen < contractMs ? chosen : contractMs;
    }
};

static_assert(EncoderStopTiming::EngineStopGraceMs(EncoderStopTiming::QUIT_GRACE_MS,
                                                   EncoderStopTiming::TERMINATE_GRACE_MS) ==
                  EncoderStopTiming::ENGINE_STOP_GRACE_MS,
              "the engine's grace for the contract's own graces is its default");
