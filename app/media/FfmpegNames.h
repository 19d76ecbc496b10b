#pragma once

#include <string>

// What the installed media libraries call their parts, for holding the containers and codecs
// tables against them: muxers, demuxers, encoders and codecs by name.
class FfmpegNames {
public:
    static bool IsMuxer(const std::string& name);
    static bool IsDemuxer(const std::string& name);
    // Whether the name is a codec's (its descriptor's name: "h264", "mp3") that some encoder
    // makes.
    static bool IsEncodedCodec(const std::string& name);
    // The codec the named encoder makes ("h264" for "libx264"), empty when there is no such
    // encoder; video is set to whether it is a video encoder.
    static std::string EncoderCodec(const std::string& encoder, bool& video);
};
