/*
 * Puts a start code into words. A code in the probe band is unpacked with ProbeResultOf and named
 * with the probe's own description, each named StartResult gets a fixed sentence, and any other
 * code is reported with its number.
 */
#include "engine/StartResult.h"

#include "media/MediaProbe.h"

std::string DescribeStartResult(int code) {
    // Checked first because probe-band codes lie below ProbeFailed and would otherwise reach
    // default; -10002, for example, unpacks to probe code -2.
    if (IsProbeFailure(code)) {
        return "the source could not be read: " + MediaProbe::DescribeResult(ProbeResultOf(code));
    }
    switch (code) {
        case ToCode(StartResult::Ok):
            return "started";
        case ToCode(StartResult::ThreadFailed):
            return "the worker thread could not be started";
        case ToCode(StartResult::NoAudio):
            return "the profile needs a sound track and the source has no decodable one";
        case ToCode(StartResult::NoVideo):
            return "the profile needs a picture and the source has no decodable video stream";
        case ToCode(StartResult::BadProfile):
            return "the profile holds a value the encoder would refuse";
        case ToCode(StartResult::OutputIsSource):
            return "the output is the source file itself";
        case ToCode(StartResult::OutputNotFile):
            return "the output's name belongs to a folder, a device, a pipe or a socket";
        case ToCode(StartResult::OutputFolderUnwritable):
            return "no file can be made in the output's folder";
        case ToCode(StartResult::SizeUnreachable):
            return "the size limit cannot be reached with this source and profile";
        // ProbeFailed itself is outside the band, since IsProbeFailure needs a code below it, so
        // it gets its own case.
        case ToCode(StartResult::ProbeFailed):
            return "the source could not be read";
        default:
            return "unknown start code " + std::to_string(code);
    }
}
