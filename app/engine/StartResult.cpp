#include "engine/StartResult.h"

std::string DescribeStartResult(int code) {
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
        case ToCode(StartResult::SizeUnreachable):
            return "the size limit cannot be reached with this source and profile";
        default:
            return "the source could not be probed (code " + std::to_string(code) + ")";
    }
}
