#pragma once

#include <string>
#include <vector>

#include "mvutil/CStopRequests.h"

class StopSource;

// The run of `convert`: translates its words, runs ffmpeg on them and prints what the engine
// reads (progress lines and ffmpeg's own lines, each ending in "\r"). It stops ffmpeg cleanly
// when the stop source says so, when its own starter has gone or when it is sent a termination
// signal: "q" on ffmpeg's input first, SIGTERM and SIGKILL only after bounded waits.
class EncoderRunner {
public:
    // How long ffmpeg gets to finish its file after "q", and then after SIGTERM.
    static constexpr int kQuitGraceMs = 5000;
    static constexpr int kTerminateGraceMs = 3000;
    // The environment variable that names the ffmpeg to run instead of the one on PATH.
    static constexpr const char* kFfmpegVariable = "MORVANE_FFMPEG";

    // stopSource may be null.
    explicit EncoderRunner(StopSource* stopSource) : m_stopSource(stopSource) {}
    // Returns an exit status of the encoder contract.
    int Run(const std::vector<std::string>& words);
    // The ffmpeg a run starts: the one MORVANE_FFMPEG names, else the one on PATH; empty when
    // there is none.
    static std::string FindFfmpeg();

private:
    // How one run of ffmpeg ended.
    struct Pass {
        int exitCode = -1;
        int termSignal = 0;
        bool stopped = false;
        std::string refusedOption;  // an option word ffmpeg did not know
        std::string lastMessage;
        double shownSeconds = 0;  // the last position printed
    };
    // Runs ffmpeg once, printing what the engine reads; positions are shown as
    // offsetSeconds + scale * position. Returns 0, or -1 when ffmpeg cannot be started.
    int RunFfmpeg(const std::vector<std::string>& arguments, double offsetSeconds, double scale,
                  Pass& pass);
    bool IsStopAsked();

    StopSource* m_stopSource;
    CStopRequests m_outside;
};
