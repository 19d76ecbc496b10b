#pragma once

#include <string>

// The facts of one video stream of a probed file.
struct VideoStreamInfo {
    int streamNumber = 0;    // among the file's video streams, 0 for the first
    int decoderPresent = 0;  // 1 when the media libraries can decode the stream's codec
    double bitRate = 0.0;    // bits per second
    int frameRateNum = 0;    // the stream's real base frame rate
    int frameRateDen = 0;
    std::string codecName;  // the media libraries' short name, "h264"; empty when unknown

    // Frames per second; 0 when either part of the rate is not above 0.
    double GetFrameRate() const {
        return frameRateNum > 0 && frameRateDen > 0
                   ? static_cast<double>(frameRateNum) / frameRateDen
                   : 0.0;
    }
};
