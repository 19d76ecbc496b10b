#include "cli/ProbeReport.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "media/MediaInfo.h"

namespace {

// Seconds to the millisecond and rates to three decimals: what a reader can use, without the
// binary fraction's tail.
double Round(double value, double unit) {
    return std::round(value / unit) * unit;
}

const char* SubtitleKindName(int kind) {
    switch (kind) {
        case SubtitleStreamInfo::kText:
            return "text";
        case SubtitleStreamInfo::kPicture:
            return "picture";
        default:
            return "unknown";
    }
}

}  // namespace

std::string ProbeReport::ToJson(const MediaInfo& info) {
    using Json = nlohmann::ordered_json;
    Json video = Json::array();
    for (const auto& [number, stream] : info.GetVideoStreams()) {
        video.push_back({{"number", number},
                         {"codec", stream.codecName},
                         {"decoder", stream.decoderPresent == 1},
                         {"bit_rate", static_cast<std::int64_t>(stream.bitRate)},
                         {"frame_rate", {stream.frameRateNum, stream.frameRateDen}},
                         {"fps", Round(stream.GetFrameRate(), 0.001)}});
    }
    Json audio = Json::array();
    for (const auto& [number, stream] : info.GetAudioStreams()) {
        audio.push_back({{"number", number},
                         {"codec", stream.codecName},
                         {"decoder", stream.decoderPresent == 1},
                         {"bit_rate", static_cast<std::int64_t>(stream.bitRate)},
                         {"sample_rate", stream.sampleRate},
                         {"channels", stream.channels},
                         {"language", stream.language}});
    }
    Json subtitles = Json::array();
    for (const auto& [number, stream] : info.GetSubtitleStreams()) {
        subtitles.push_back({{"number", number},
                             {"codec", stream.codecName},
                             {"language", stream.language},
                             {"kind", SubtitleKindName(stream.kind)}});
    }
    const Json report = {
        {"path", info.GetPath()},
        {"container", info.GetFormatName()},
        {"container_name", info.GetFormatLongName()},
        {"file_size_kib", info.GetFileSize()},
        // A length the container does not state is unknown, never the engine's stand-in.
        {"duration", info.IsDurationKnown() ? Json(Round(info.GetDuration(), 0.001)) : Json()},
        {"bit_rate", info.GetBitRate()},
        {"width", info.GetWidth()},
        {"height", info.GetHeight()},
        {"sample_aspect", {info.GetPixelAspectNum(), info.GetPixelAspectDen()}},
        {"video_streams", video},
        {"audio_streams", audio},
        {"subtitle_streams", subtitles},
    };
    // Paths are bytes: a name that is not valid UTF-8 is shown with replacement characters
    // instead of ending the program.
    return report.dump(2, ' ', false, Json::error_handler_t::replace);
}
