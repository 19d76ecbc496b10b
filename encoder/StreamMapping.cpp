#include "encoder/StreamMapping.h"

#include <set>

#include "contract/Containers.h"
#include "media/MediaInfo.h"
#include "mvutil/CStringUtil.h"

namespace {

using Subtitles = Containers::Subtitles;
using Streams = Containers::Streams;

struct Rule {
    bool known = false;
    bool picture = false;  // a picture or a picture sequence: the video stream alone
    bool severalAudio = false;
    Subtitles subtitles = Subtitles::None;
};

// The containers table's row of the muxer.
Rule RuleOf(const std::string& container) {
    const Containers::Container* row = Containers::FindMuxer(container);
    if (row == nullptr || row->streams == Streams::Unknown) {
        return Rule();
    }
    return {true, row->streams == Streams::VideoAlone, row->streams == Streams::SeveralAudio,
            row->subtitles};
}

// Subtitle codecs Matroska stores as they come.
bool MatroskaKeeps(const std::string& codec) {
    static const std::set<std::string> codecs = {
        "subrip", "ass", "ssa", "webvtt", "dvd_subtitle", "dvb_subtitle", "hdmv_pgs_subtitle"};
    return codecs.count(codec) != 0;
}

// The codec a subtitle stream is written in ("copy" for as it is), or empty when the container
// cannot carry it: pictures cannot become text, and text needs its decoder to be rewritten.
std::string SubtitleCodec(Subtitles carried, const SubtitleStreamInfo& stream) {
    const bool rewritable = stream.kind == SubtitleStreamInfo::kText && stream.decoderPresent == 1;
    switch (carried) {
        case Subtitles::AsTheyAre:
            return MatroskaKeeps(stream.codecName) ? "copy" : rewritable ? "srt" : "";
        case Subtitles::MovText:
            return stream.codecName == "mov_text" ? "copy" : rewritable ? "mov_text" : "";
        case Subtitles::WebVtt:
            return stream.codecName == "webvtt" ? "copy" : rewritable ? "webvtt" : "";
        case Subtitles::None:
            break;
    }
    return {};
}

void Map(std::vector<std::string>& arguments, const std::string& stream) {
    arguments.insert(arguments.end(), {"-map", "0:" + stream + "?"});
}

// ffmpeg marks the first of several output streams of a kind default when the source marked
// none of them, and does not once any disposition is given. Taking the mark from a stream that
// lacks it changes nothing else about that stream.
void KeepUnmarked(std::vector<std::string>& arguments, char kind, const std::vector<int>& marks) {
    if (marks.size() < 2) {
        return;
    }
    for (std::size_t output = 0; output < marks.size(); ++output) {
        if (marks[output] == 0) {
            arguments.insert(
                arguments.end(),
                {std::string("-disposition:") + kind + ":" + std::to_string(output), "-default"});
        }
    }
}

}  // namespace

std::string StreamMapping::ContainerOf(const std::string& format, const std::string& outputPath) {
    if (!format.empty()) {
        return CStringUtil::ToLower(format);
    }
    const auto dot = outputPath.rfind('.');
    const auto slash = outputPath.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    const std::string extension = CStringUtil::ToLower(outputPath.substr(dot + 1));
    const Containers::Container* row = Containers::FindExtension(extension);
    return row != nullptr ? std::string(row->muxer) : extension;
}

bool StreamMapping::NeedsSource(const std::string& container, bool noAudio, bool noVideo) {
    const Rule rule = RuleOf(container);
    if (noAudio && noVideo) {
        return false;
    }
    return noVideo ||
           (rule.known && !rule.picture && (!noAudio || rule.subtitles != Subtitles::None));
}

std::vector<std::string> StreamMapping::Arguments(const std::string& container, bool noAudio,
                                                  bool noVideo, const MediaInfo* source) {
    const Rule rule = RuleOf(container);
    std::vector<std::string> arguments;
    const bool audioOnly = noVideo && !noAudio;
    if ((noAudio && noVideo) || (!rule.known && !audioOnly) ||
        (source == nullptr && NeedsSource(container, noAudio, noVideo))) {
        return arguments;
    }
    if (!noVideo) {
        Map(arguments, "v:0");
    }
    if (rule.picture || source == nullptr) {
        return arguments;
    }

    // Only decodable audio is mapped: the profile's audio settings re-encode every track.
    std::vector<const AudioStreamInfo*> audio;
    if (!noAudio) {
        for (const auto& [number, stream] : source->GetAudioStreams()) {
            if (stream.decoderPresent == 1) {
                audio.push_back(&stream);
            }
        }
    }
    if (audio.size() > 1 && (audioOnly || !rule.severalAudio)) {
        const AudioStreamInfo* chosen = audio.front();
        for (const AudioStreamInfo* stream : audio) {
            if (stream->isDefault == 1) {
                chosen = stream;
                break;
            }
        }
        audio = {chosen};
    }
    std::vector<int> audioMarks;
    for (const AudioStreamInfo* stream : audio) {
        Map(arguments, "a:" + std::to_string(stream->streamNumber));
        audioMarks.push_back(stream->isDefault);
    }

    std::vector<std::string> subtitleCodecs;
    std::vector<int> subtitleMarks;
    if (!audioOnly) {
        for (const auto& [number, stream] : source->GetSubtitleStreams()) {
            const std::string codec = SubtitleCodec(rule.subtitles, stream);
            if (!codec.empty()) {
                Map(arguments, "s:" + std::to_string(number));
                subtitleCodecs.push_back(codec);
                subtitleMarks.push_back(stream.isDefault);
            }
        }
    }
    for (std::size_t output = 0; output < subtitleCodecs.size(); ++output) {
        arguments.insert(arguments.end(),
                         {"-c:s:" + std::to_string(output), subtitleCodecs[output]});
    }
    KeepUnmarked(arguments, 'a', audioMarks);
    KeepUnmarked(arguments, 's', subtitleMarks);
    return arguments;
}
