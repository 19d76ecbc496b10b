#pragma once

#include <climits>
#include <string>

// What starting a conversion gives. The values are part of the engine's interface: callers
// compare with them, so -1, -11 and -12 never change. Every other code lies below the negated
// system error numbers (down to -4095), and a probe's failure is carried in a band of its own
// (FromProbeResult), so that no code the media libraries pass up (-EAGAIN, -ENOMEM, -EBUSY) is
// ever read as one of these.
enum class StartResult : int {
    Ok = 0,
    ThreadFailed = -1,  // the worker thread could not be started
    NoAudio = -11,      // an audio profile, and no decodable first audio stream
    NoVideo = -12,      // a video profile, and no decodable first video stream
    // A profile value that reaches outside the conversion (ProfileValueCheck).
    BadProfile = -5013,
    OutputIsSource = -5014,          // the output, links followed, is the source file itself
    OutputNotFile = -5015,           // a folder, a device, a pipe or a socket has the output's name
    OutputFolderUnwritable = -5016,  // no file can be made in the output's folder
    SizeUnreachable = -5017,         // no plan fits the size limit (SizePlan::refusal says why)
    // The top of the band of probe failures: the source could not be probed, and
    // ProbeResultOf gives the probe's own code back.
    ProbeFailed = -10000,
};

constexpr int ToCode(StartResult result) {
    return static_cast<int>(result);
}

// The start code of a probe's result: 0 stays 0, a failure goes into the band below
// ProbeFailed (the media libraries' codes reach about -2^31 * 0.96, so nothing wraps).
constexpr int FromProbeResult(int probeResult) {
    if (probeResult >= 0) {
        return probeResult;
    }
    const long long code = static_cast<long long>(ToCode(StartResult::ProbeFailed)) + probeResult;
    return code > INT_MIN ? static_cast<int>(code) : INT_MIN;
}
constexpr bool IsProbeFailure(int code) {
    return code < ToCode(StartResult::ProbeFailed);
}
// The probe's own code of a start code in the probe band, else 0.
constexpr int ProbeResultOf(int code) {
    return IsProbeFailure(code) ? code - ToCode(StartResult::ProbeFailed) : 0;
}

// A start code in words, for logs and tests.
std::string DescribeStartResult(int code);
