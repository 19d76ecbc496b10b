#pragma once

#include <string>
#include <vector>

#include "mvutil/CStopRequests.h"

class CChildProcess;
class CPartialFile;
class StopSource;

// The run of `convert`: translates its words, runs ffmpeg on them and prints what the engine
// reads (progress lines and ffmpeg's own lines, each ending in "\r"). The output is written
// under a temporary name and gets its final name only when it is complete, or when a stop that
// was asked for has been finalised by ffmpeg itself. A failed run ends with one line naming the
// cause, in ffmpeg's words where ffmpeg found it.
//
// Stops: the stop source, the stop line on standard input and SIGINT ask for a finalised stop
// ("q" on ffmpeg's input; SIGTERM and SIGKILL only after bounded waits, and then the run has
// failed). The starter's disappearance, SIGTERM and SIGHUP abandon the run: ffmpeg is killed
// and the partial output removed.
class EncoderRunner {
public:
    // The environment variable that names the ffmpeg to run instead of the one on PATH.
    static constexpr const char* kFfmpegVariable = "MORVANE_FFMPEG";

    // stopSource may be null.
    explicit EncoderRunner(StopSource* stopSource);
    // Returns an exit status of the encoder contract.
    int Run(const std::vector<std::string>& words);
    // The ffmpeg a run starts: the one MORVANE_FFMPEG names, else the one on PATH; empty when
    // there is none.
    static std::string FindFfmpeg();

private:
    enum class StopKind { None, Finalise, Abandon };
    // How one run of ffmpeg ended.
    struct Pass {
        int exitCode = -1;
        int termSignal = 0;
        bool stopAsked = false;     // "q" was written to it
        bool terminated = false;    // it did not end after "q" and was sent signals
        bool abandoned = false;     // it was killed, as the run was abandoned
        std::string refusedOption;  // an option word ffmpeg did not know
        std::string lastMessage;    // its last line
        std::string lastError;      // its last line of error level or worse, without the level
        // Its last error about writing the output: ffmpeg may still exit 0 after one (a full
        // disk while it writes the trailer), but the file is broken.
        std::string outputError;
        double shownSeconds = 0;  // the last position printed
    };
    // Runs ffmpeg once, printing what the engine reads; positions are shown as
    // offsetSeconds + scale * position. Returns 0, or -1 when ffmpeg cannot be started.
    int RunFfmpeg(const std::vector<std::string>& arguments, double offsetSeconds, double scale,
                  Pass& pass);
    // Looks at every stop request; the first abandonment's reason is kept.
    StopKind PollStops();
    void ActOnStops(CChildProcess& ffmpeg, Pass& pass);
    // How the finished output takes its final name (EncoderContract's output rules).
    struct OutputRule {
        enum Kind { Replace, Keep, Free } kind = Keep;
        std::string postfix;  // for Free
    };
    static OutputRule ReadOutputRule(bool overwriteWord);
    // The one place where an output worth keeping gets its final name; whatever must follow
    // the move belongs here. Returns 0 with the name it got, or the failure line's reason.
    std::string FinishOutput(CPartialFile& partial, const OutputRule& rule,
                             const std::string& sourcePath, std::string& placedPath);
    // Prints the failure line and returns the status.
    int Fail(int status, const std::string& reason);

    StopSource* m_stopSource;
    CStopRequests m_outside;
    std::string m_writtenPath;  // the file ffmpeg writes
    std::string m_abandonReason;
};
