#pragma once

#include <string>

// What starting a conversion gives besides the probe's own codes, which Start passes through
// unchanged (0, the probe's result codes, or the media library's -errno for a file it cannot
// open). The values are part of the engine's interface: callers compare with them, so they
// never change. They are distinct from each other; a probe's -errno may equal one of them,
// which is why a caller that must tell them apart asks the probe first (see RunPreparation).
enum class StartResult : int {
    Ok = 0,
    ThreadFailed = -1,             // the worker thread could not be started
    NoAudio = -11,                 // an audio profile, and no decodable first audio stream
    NoVideo = -12,                 // a video profile, and no decodable first video stream
    OutputIsSource = -14,          // the output, links followed, is the source file itself
    OutputNotFile = -15,           // a folder, a device, a pipe or a socket has the output's name
    OutputFolderUnwritable = -16,  // no file can be made in the output's folder
    SizeUnreachable = -17,         // no plan fits the size limit (SizePlan::refusal says why)
    // A profile value that reaches outside the conversion (ProfileValueCheck). Below the
    // negated system error numbers (down to -4095), which the probe passes through.
    BadProfile = -5013,
};

constexpr int ToCode(StartResult result) {
    return static_cast<int>(result);
}

// A start code in words, for logs and tests: one of the codes above, else a probe code.
std::string DescribeStartResult(int code);
