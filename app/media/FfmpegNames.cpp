/*
 * Checks names against what the linked FFmpeg libraries register: muxers by walking the muxer
 * list, demuxers and encoders by lookup, and an encoder's codec through its codec id.
 */
#include "media/FfmpegNames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

bool FfmpegNames::IsMuxer(const std::string& name) {
    void* state = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&state)) {
        // An exact, case-sensitive match, and the first hit ends the walk.
        if (name == format->name) {
            return true;
        }
    }
    return false;
}

bool FfmpegNames::IsDemuxer(const std::string& name) {
    return av_find_input_format(name.c_str()) != nullptr;
}

bool FfmpegNames::IsEncodedCodec(const std::string& name) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(name.c_str());
    // A codec counts only when its descriptor exists and some encoder for that id is present.
    return descriptor != nullptr && avcodec_find_encoder(descriptor->id) != nullptr;
}

std::string FfmpegNames::EncoderCodec(const std::string& encoder, bool& video) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    video = codec != nullptr && codec->type == AVMEDIA_TYPE_VIDEO;
    return codec != nullptr ? avcodec_get_name(codec->id) : std::string();
}
