#pragma once

#include <string>

// The facts of one audio stream of a probed file.
struct AudioStreamInfo {
    int streamNumber = 0;    // among the file's audio streams, 0 for the first
    int decoderPresent = 0;  // 1 when the media libraries can decode the stream's codec
    double bitRate = 0.0;    // bits per second, as the stream reports it
    int sampleRate = 0;      // Hz
    int channels = 0;
    std::string codecName;  // the media libraries' short name, "aac"; empty when unknown
    std::string language;   // the container's language tag ("eng"), empty when it has none
    int isDefault = 0;      // 1 when the container marks the stream as the one to play
};
