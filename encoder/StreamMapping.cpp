#include "encoder/StreamMapping.h"

#include <map>
#include <set>

#include "media/MediaInfo.h"
#include "mvutil/CStringUtil.h"

namespace {

// How a container carries subtitles.
enum class Subtitles { kNone, kAsTheyAre, kMovText, kWebVtt };

struct Rule {
    bool known = false;
    bool picture = false;  // a picture or a picture sequence: the video stream alone
    bool severalAudio = false;
    Subtitles subtitles = Subtitles::kNone;
};

// Muxer names and file extensions alike.
Rule RuleOf(const std::string& container) {
    static const std::map<std::string, Rule> rules = [] {
        std::map<std::string, Rule> table;
        const auto add = [&table](std::initializer_list<const char*> names, Rule rule) {
            rule.known = true;
            for (const char* name : names) {
                table[name] = rule;
            }
        };
        add({"matroska", "mkv", "mka"}, {true, false, true, Subtitles::kAsTheyAre});
        add({"webm"}, {true, false, true, Subtitles::kWebVtt});
        add({"mp4", "m4v", "m4a", "mov", "ipod", "3gp", "3g2"},
            {true, false, true, Subtitles::kMovText});
        add({"mpegts", "ts", "m2ts", "mts", "dvd", "vob", "mpeg", "mpg", "svcd", "vcd", "avi",
             "ogg", "ogv", "asf", "wmv"},
            {true, false, true, Subtitles::kNone});
        add({"flv"}, {true, false, false, Subtitles::kNone});
        add({"gif", "image2", "apng", "webp", "png", "jpg", "jpeg", "bmp", "tif", "tiff"},
            {true, true, false, Subtitles::kNone});
        return table;
    }();
    const auto found = rules.find(container);
    return found != rules.end() ? found->second : Rule();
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
        case Subtitles::kAsTheyAre:
            return MatroskaKeeps(stream.codecName) ? "copy" : rewritable ? "srt" : "";
        case Subtitles::kMovText:
            return stream.codecName == "mov_text" ? "copy" : rewritable ? "mov_text" : "";
        case Subtitles::kWebVtt:
            return stream.codecName == "webvtt" ? "copy" : rewritable ? "webvtt" : "";
        case Subtitles::kNone:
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
    return CStringUtil::ToLower(outputPath.substr(dot + 1));
}

bool StreamMapping::NeedsSource(const std::string& container, bool noAudio, bool noVideo) {
    const Rule rule = RuleOf(container);
    if (noAudio && noVideo) {
        return false;
    }
    return noVideo ||
           (rule.known && !rule.picture && (!noAudio || rule.subtitles != Subtitles::kNone));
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
