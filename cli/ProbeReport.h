#pragma once

#include <string>

class MediaInfo;

// The probe's facts about one source as a JSON object, for scripts.
class ProbeReport {
public:
    // Keys in this order: path, container (the media libraries' short names), container_name,
    // file_size_kib, duration (seconds, to the millisecond), bit_rate, width, height,
    // sample_aspect ([num, den]), video_streams (number, codec, decoder, bit_rate, frame_rate
    // [num, den], fps to three decimals), audio_streams (number, codec, decoder, bit_rate,
    // sample_rate, channels, language) and subtitle_streams (number, codec, language, kind:
    // "text", "picture" or "unknown"). Bit rates are whole bits per second; decoder is true when
    // the stream can be decoded; a language the container does not give is "".
    static std::string ToJson(const MediaInfo& info);
};
