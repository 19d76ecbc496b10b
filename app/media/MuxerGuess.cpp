/*
 * Asks the linked media library what it would choose for an output on its own: the muxer for a
 * file name, a named muxer's video codec for a name, and every file ending its muxers claim.
 * Nothing is cached; each call asks the library afresh.
 */
#include "media/MuxerGuess.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cctype>

std::string MuxerGuess::ForFileName(const std::string& name) {
    const AVOutputFormat* format = av_guess_format(nullptr, name.c_str(), nullptr);
    return format != nullptr && format->name != nullptr ? std::string(format->name) : std::string();
}

std::string MuxerGuess::VideoCodecFor(const std::string& muxer, const std::string& name) {
    const AVOutputFormat* format = av_guess_format(muxer.c_str(), nullptr, nullptr);
    if (format == nullptr) {
        return {};
    }
    const AVCodecID codec =
        av_guess_codec(format, nullptr, name.c_str(), nullptr, AVMEDIA_TYPE_VIDEO);
    return codec == AV_CODEC_ID_NONE ? std::string() : std::string(avcodec_get_name(codec));
}

std::vector<std::string> MuxerGuess::ListExtensions() {
    std::vector<std::string> extensions;
    void* state = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&state)) {
        const std::string list = format->extensions != nullptr ? format->extensions : "";
        std::size_t start = 0;
        while (start < list.size()) {
            // find gives npos after the last comma, and the clamp makes that entry run to the end
            // of the list, so "mkv, webm" yields "mkv" and " webm", which then loses its space.
            const std::size_t comma = std::min(list.find(',', start), list.size());
            std::string extension = list.substr(start, comma - start);
            extension.erase(std::remove(extension.begin(), extension.end(), ' '), extension.end());
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // Empty entries, as from ",," or a blank list, are dropped. The linear search keeps
            // the first-seen order and skips an ending that a later muxer repeats.
            if (!extension.empty() &&
                std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
                extensions.push_back(extension);
            }
            start = comma + 1;
        }
    }
    return extensions;
}
