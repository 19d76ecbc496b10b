#pragma once

#include <string>
#include <vector>

class MediaInfo;

// Which streams of the source go into the output, written as ffmpeg's mapping arguments: the
// first video stream; every decodable audio stream where the container holds several, else one
// (the one the source marks default, else the first), and only that one for an audio-only
// output; the subtitles the container can carry, in a codec it takes; nothing else. Every map
// is optional, so a stream the source lacks never fails a run. The streams keep their language
// and title tags and their default and forced marks; ffmpeg's own habit of marking one of
// several streams default when the source marked none is held back.
class StreamMapping {
public:
    // The container the output is written in, in lower case: the muxer name when one is given,
    // else the muxer the containers table names for the output's extension, else the extension.
    static std::string ContainerOf(const std::string& format, const std::string& outputPath);

    // True when the arguments depend on the source's streams, so that a caller reads them only
    // then.
    static bool NeedsSource(const std::string& container, bool noAudio, bool noVideo);

    // The mapping arguments for the only input, by the containers table's row of the muxer. source
    // is null when its streams are not known; then only what needs no knowledge of them is mapped,
    // and otherwise ffmpeg chooses. Empty for a container not known here: ffmpeg's own choice
    // stands.
    static std::vector<std::string> Arguments(const std::string& container, bool noAudio,
                                              bool noVideo, const MediaInfo* source);
};
