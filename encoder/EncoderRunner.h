#pragma once

#include <string>
#include <vector>

#include "contract/EncoderContract.h"
#include "encoder/EncoderSettings.h"
#include "encoder/FailureReason.h"
#include "encoder/Heartbeat.h"
#include "mvutil/CStopRequests.h"
#include "contract/EncoderStopTiming.h"

class CChildProcess;
class CPartialFile;
class DamageCheck;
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
// and the partial output removed. An ffmpeg that makes no progress for the stall limit is
// stopped the same way as asked, and the run fails.
//
// The source is probed once, bounded, and must be of a kind the input policy allows; ffmpeg
// gets the same policy as input options. A complete run whose source seems damaged ends with a
// warning line.
class EncoderRunner {
public:
    // The environment variable that names the ffmpeg to run instead of the one on PATH.
    static constexpr const char* kFfmpegVariable = "MORVANE_FFMPEG";

    // stopSource may be null.
    explicit EncoderRunner(StopSource* stopSource);
    EncoderRunner(StopSource* stopSource, const EncoderSettings& settings);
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
        bool stalled = false;       // it made no progress for the stall limit and was stopped
        std::string refusedOption;  // an option word ffmpeg did not know
        FailureReason failure;      // its lines, read for the cause of a failure
        double shownSeconds = 0;    // the last position printed
        double writtenSeconds = 0;  // ffmpeg's own figure for the time written
        long long frames = 0;       // pictures encoded, by ffmpeg's count
    };
    struct RunState;
    // What a step returns when the run goes on; every other value is the run's exit status.
    static constexpr int kGoOn = -1;
    // Translates the words, reads the source and makes the hidden file ffmpeg writes.
    int Prepare(const std::vector<std::string>& words, RunState& run);
    // Runs ffmpeg's passes once; a stop, a refusal or an abandonment ends the run here.
    int Attempt(RunState& run, int attempt);
    // An output within the size limit but well short of it: true when the words got higher
    // rates (within their caps) for another attempt.
    bool Raise(RunState& run, int attempt, long long bytes);
    // An output over the size limit: the words get lower rates for another attempt, or the
    // run fails.
    int Fit(RunState& run, int attempt, long long bytes);
    // A complete output within the limit takes its final name.
    int Finish(RunState& run);
    // The failure line of an ffmpeg that did not finish the file.
    int FailAsFfmpegDid(RunState& run);
    static bool Finished(const RunState& run);
    static bool WithinLimit(const RunState& run, long long& bytes);
    // The output under its final name, by the run's rule; empty, or why it could not be.
    std::string Place(RunState& run);
    // Runs ffmpeg once, printing what the engine reads; positions are shown as
    // offsetSeconds + scale * position. Errors of ffmpeg's parts go to damage. Returns 0, or -1
    // when ffmpeg cannot be started.
    int RunFfmpeg(const std::vector<std::string>& arguments, double offsetSeconds, double scale,
                  DamageCheck& damage, Pass& pass);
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
    EncoderSettings m_settings;
    CStopRequests m_outside;
    std::string m_writtenPath;    // the name ffmpeg writes the output under
    int m_outputDescriptor = -1;  // the output, open, for ffmpeg to inherit
    std::string m_abandonReason;
    Heartbeat m_heartbeat{EncoderStopTiming::HEARTBEAT_MS};
};
