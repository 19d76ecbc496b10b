#include "encoder/OptionTranslator.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "contract/Codecs.h"
#include "contract/Containers.h"
#include "contract/EncoderWordCheck.h"
#include "contract/EncoderWords.h"
#include "contract/OutputFormats.h"
#include "encoder/StreamMapping.h"
#include "media/MediaInfo.h"
#include "media/MuxerGuess.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CStringUtil.h"

namespace {

enum Band { kTop, kBottom, kLeft, kRight, kBandCount };

// What the words ask for, before it is written in ffmpeg's terms: the value of each builder
// word given (by the word as the table spells it), and each flag word given.
struct Request {
    std::vector<std::string> inputs;
    std::map<std::string_view, std::string> values;
    std::set<std::string_view> flags;
    // The profile's extra words, in order, less those merged with ours below.
    std::vector<std::string> extras;
    // The extra "-flags" value joins ours, since ffmpeg keeps only the last of each.
    std::string extraFlags;
    bool extraPixelFormat = false;

    const std::string& Value(std::string_view word) const {
        static const std::string none;
        const auto found = values.find(word);
        return found != values.end() ? found->second : none;
    }
    bool Has(std::string_view flag) const { return flags.count(flag) != 0; }
};

// Words of that time that today's ffmpeg has nothing for (preset files, hooks, stream adding).
const std::set<std::string>& RemovedWords() {
    static const std::set<std::string> words = {"-vhook", "-newaudio", "-newvideo", "-newsubtitle"};
    return words;
}

// Encoder names of that time, and codec names, as the encoders Debian's ffmpeg has.
std::string EncoderName(const std::string& name) {
    const Codecs::Codec* row = Codecs::Find(name);
    return row != nullptr ? std::string(row->encoder) : name;
}

// The video encoder ffmpeg picks when none is named for the container; empty when not known.
std::string DefaultVideoEncoder(const std::string& container) {
    const Containers::Container* row = Containers::FindMuxer(container);
    return row != nullptr ? std::string(row->videoEncoder) : std::string();
}

// Options of a high constant quality for the encoder: the source's quality was the meaning of
// "same quality", and a near-transparent setting of each encoder's own scale stands for it.
std::vector<std::string> SameQualityOptions(const std::string& encoder) {
    const Codecs::Codec* row = Codecs::Find(encoder);
    std::vector<std::string> words;
    CCommandLineUtil::SplitArguments(
        std::string(row != nullptr ? row->sameQuality : Codecs::kDefaultSameQuality), words);
    return words;
}

// No band is larger: far beyond any real frame, and small enough that the sums of a side and
// its bands cannot overflow.
constexpr int kMaxBand = 65536;

bool ParseCount(const std::string& text, int& value, int maximum = INT_MAX) {
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    return failure == std::errc() && stop == end && value >= 0 && value <= maximum;
}

// "W*H" (any one of "*" and "x" between the numbers), both above 0 and within the frame bounds.
bool ParseSize(const std::string& text, int& width, int& height) {
    long long wide = 0;
    long long high = 0;
    if (!EncoderWordCheck::ParseFrameSize(text, wide, high) || wide <= 0 || high <= 0 ||
        wide > EncoderWordCheck::kMaxSide || high > EncoderWordCheck::kMaxSide ||
        wide * high > EncoderWordCheck::kMaxArea) {
        return false;
    }
    width = static_cast<int>(wide);
    height = static_cast<int>(high);
    return true;
}

bool StartsWithDash(const std::string& word) {
    return word.size() > 1 && word[0] == '-';
}

std::string JoinFilters(const std::vector<std::string>& filters) {
    std::string chain;
    for (const std::string& filter : filters) {
        if (!filter.empty()) {
            chain += (chain.empty() ? "" : ",") + filter;
        }
    }
    return chain;
}

int Refuse(OptionTranslator::Result& result, const std::string& reason) {
    result.arguments.clear();
    // The reason quotes the words given, which may hold line breaks: it stays one line.
    result.error = "convert: " + EncoderWordCheck::OneLine(reason);
    return OptionTranslator::kBadUsage;
}

// A side of the picture entering a filter, changed by delta: a number once -s has fixed the
// size, else ffmpeg's name for the filter's input side.
std::string Side(bool known, int value, const char* name, int delta) {
    if (known) {
        return std::to_string(value + delta);
    }
    if (delta == 0) {
        return name;
    }
    return std::string(name) + (delta < 0 ? "" : "+") + std::to_string(delta);
}

// The scale, crop and pad steps that give the frame its target size: scaled to -s, then the
// crop bands cut and the pad bands added. Without -s the bands apply to the source's size.
int FrameFilters(const Request& request, std::vector<std::string>& filters, std::string& error) {
    static const char* const names[kBandCount] = {"top", "bottom", "left", "right"};
    const std::string* const padWords[kBandCount] = {
        &request.Value("-padtop"), &request.Value("-padbottom"), &request.Value("-padleft"),
        &request.Value("-padright")};
    const std::string* const cropWords[kBandCount] = {
        &request.Value("-croptop"), &request.Value("-cropbottom"), &request.Value("-cropleft"),
        &request.Value("-cropright")};
    int pad[kBandCount] = {0, 0, 0, 0};
    int crop[kBandCount] = {0, 0, 0, 0};
    for (int band = 0; band < kBandCount; ++band) {
        for (const auto& [words, values, kind] :
             {std::tuple{padWords, pad, "-pad"}, std::tuple{cropWords, crop, "-crop"}}) {
            const std::string& word = *words[band];
            if (!word.empty() && !ParseCount(word, values[band], kMaxBand)) {
                error = "bad value for " + std::string(kind) + names[band] + ": \"" + word + "\"";
                return -1;
            }
        }
    }
    const bool known = !request.Value("-s").empty();
    int width = 0;
    int height = 0;
    if (known) {
        if (!ParseSize(request.Value("-s"), width, height)) {
            error = "bad frame size for -s: " + request.Value("-s") + " (expected width*height)";
            return -1;
        }
        filters.push_back("scale=" + std::to_string(width) + ":" + std::to_string(height));
    }
    const int cropWidth = crop[kLeft] + crop[kRight];
    const int cropHeight = crop[kTop] + crop[kBottom];
    if (cropWidth + cropHeight > 0) {
        if (known && (cropWidth >= width || cropHeight >= height)) {
            error = "the crop bands leave nothing of the " + request.Value("-s") + " frame";
            return -1;
        }
        filters.push_back("crop=" + Side(known, width, "iw", -cropWidth) + ":" +
                          Side(known, height, "ih", -cropHeight) + ":" +
                          std::to_string(crop[kLeft]) + ":" + std::to_string(crop[kTop]));
        width -= cropWidth;
        height -= cropHeight;
    }
    const int padWidth = pad[kLeft] + pad[kRight];
    const int padHeight = pad[kTop] + pad[kBottom];
    // The padded frame stays within the bounds; without -s the bands alone do.
    const long long paddedWidth = (known ? width : 0) + padWidth;
    const long long paddedHeight = (known ? height : 0) + padHeight;
    if (paddedWidth > EncoderWordCheck::kMaxSide || paddedHeight > EncoderWordCheck::kMaxSide ||
        paddedWidth * paddedHeight > EncoderWordCheck::kMaxArea) {
        error = "the pad bands make the frame larger than " +
                std::to_string(EncoderWordCheck::kMaxSide) + " pixels a side";
        return -1;
    }
    if (padWidth + padHeight > 0) {
        const std::string& color =
            request.Value("-padcolor").empty() ? "000000" : request.Value("-padcolor");
        const bool hex = color.size() == 6 &&
                         color.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        filters.push_back("pad=" + Side(known, width, "iw", padWidth) + ":" +
                          Side(known, height, "ih", padHeight) + ":" + std::to_string(pad[kLeft]) +
                          ":" + std::to_string(pad[kTop]) +
                          ":color=" + (hex ? "0x" + color : color));
    }
    // The frame then shows at its own shape, as the size option always made it; -aspect, when
    // given, sets another display shape after this.
    if (known) {
        filters.push_back("setsar=1");
    }
    return 0;
}

std::string Extension(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return CStringUtil::ToLower(path.substr(dot + 1));
}

// ffmpeg writes exactly the output file, with a container that writes one plain file: a name
// it would take for a playlist, a device or a raw stream of another kind is refused, and a
// picture is written by the picture muxer under its own name, never as a numbered sequence (a
// "%d" in the name would otherwise pick other files). The container is always named, and so is
// a picture's codec, which ffmpeg would otherwise choose by the name's ending: what ffmpeg is
// given to write to may be a descriptor's name without one. Empty, or why the output is refused.
std::string CheckOutputFormat(const std::string& outputPath, const std::vector<std::string>& extras,
                              std::string& format, std::vector<std::string>& out) {
    const std::string extension = Extension(outputPath);
    const std::string muxer = format.empty() ? MuxerGuess::ForFileName("x." + extension) : format;
    if (std::string problem = OutputFormats::Check(muxer, extension); !problem.empty()) {
        return problem;
    }
    format = muxer;
    if (muxer != OutputFormats::kPictureMuxer) {
        return {};
    }
    if (std::string problem = EncoderWordCheck::CheckPictureWords(extras); !problem.empty()) {
        return problem;
    }
    if (std::find(extras.begin(), extras.end(), "-update") == extras.end()) {
        out.insert(out.end(), {"-update", "1"});
    }
    const bool codecNamed = std::any_of(out.begin(), out.end(), [](const std::string& word) {
        return word == "-c:v" || word == "-vcodec" || word == "-codec:v" || word == "-c" ||
               word == "-codec";
    });
    const std::string codec = MuxerGuess::VideoCodecFor(muxer, "x." + extension);
    if (!codecNamed && !codec.empty()) {
        out.insert(out.end(), {"-c:v", codec});
    }
    return {};
}

void AddPair(std::vector<std::string>& arguments, const char* option, const std::string& value) {
    if (!value.empty()) {
        arguments.push_back(option);
        arguments.push_back(value);
    }
}

// An option among the profile's extra words, with or without a stream specifier.
bool HasExtraOption(const Request& request, const std::string& option) {
    return std::any_of(request.extras.begin(), request.extras.end(),
                       [&option](const std::string& word) {
                           return word == option || word.rfind(option + ":", 0) == 0;
                       });
}

// The source's streams, chapters and container tags that go into the output. The profile's own
// words win: its maps replace the whole choice, and its metadata words come later on the line.
void AddMapping(const Request& request, const std::string& container,
                const OptionTranslator::SourceReader& readSource, std::vector<std::string>& out) {
    if (request.inputs.size() == 1 && !HasExtraOption(request, "-map") &&
        !HasExtraOption(request, "-filter_complex")) {
        MediaInfo source;
        const bool known =
            StreamMapping::NeedsSource(container, request.Has("-an"), request.Has("-vn")) &&
            readSource && readSource(request.inputs.front(), source) == 0;
        const std::vector<std::string> mapping = StreamMapping::Arguments(
            container, request.Has("-an"), request.Has("-vn"), known ? &source : nullptr);
        out.insert(out.end(), mapping.begin(), mapping.end());
    }
    // ffmpeg's own copy of the container's tags leaves out the creation time.
    if (!HasExtraOption(request, "-map_metadata")) {
        out.insert(out.end(), {"-map_metadata", "0"});
    }
    if (!HasExtraOption(request, "-map_chapters")) {
        out.insert(out.end(), {"-map_chapters", "0"});
    }
}

}  // namespace

void OptionTranslator::RemoveProgressWords(std::vector<std::string>& arguments) {
    const auto first = std::search(arguments.begin(), arguments.end(), kProgressWords.begin(),
                                   kProgressWords.end());
    if (first != arguments.end()) {
        arguments.erase(first, first + static_cast<long>(kProgressWords.size()));
    }
}

bool OptionTranslator::UsesPassLog(const std::vector<std::string>& words) {
    return std::find(words.begin(), words.end(), "-pass") != words.end();
}

int OptionTranslator::Translate(const std::vector<std::string>& words,
                                const std::string& passLogPrefix, Result& result,
                                const SourceReader& readSource) {
    result = Result();
    if (words.empty() || StartsWithDash(words.back())) {
        return Refuse(result, "no output file: the output path must be the last word");
    }
    result.outputPath = words.back();
    Request request;
    const std::size_t optionCount = words.size() - 1;
    for (std::size_t i = 0; i < optionCount; ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < optionCount;
        const EncoderWords::Word* row = EncoderWords::FindBuilderWord(word);
        if (row != nullptr && !row->takesValue) {
            request.flags.insert(row->word);
        } else if (row != nullptr || word == "-flags") {
            if (!hasValue) {
                return Refuse(result, "option " + word + " needs a value");
            }
            const std::string& value = words[++i];
            if (const std::string problem = EncoderWordCheck::CheckValue(word, value);
                !problem.empty()) {
                return Refuse(result, problem);
            }
            if (word == "-flags") {
                request.extraFlags += value;
            } else if (word != "-i") {
                request.values[row->word] = value;
            } else if (!request.inputs.empty()) {
                return Refuse(result, "only one input file: a second -i " + value);
            } else {
                request.inputs.push_back(value);
            }
        } else if (RemovedWords().count(word) != 0) {
            return Refuse(result,
                          "unknown option " + word + " (today's ffmpeg has no such option)");
        } else {
            // The profile's extra words, checked as a whole below; an option takes its value
            // along as ffmpeg would, so that a value is never read as a word of its own.
            request.extras.push_back(word);
            if (StartsWithDash(word) && EncoderWordCheck::TakesValue(word) && hasValue) {
                request.extras.push_back(words[++i]);
            }
        }
    }
    if (const std::string problem = EncoderWordCheck::CheckExtraWords(request.extras);
        !problem.empty()) {
        return Refuse(result, problem);
    }
    request.extraPixelFormat =
        std::find(request.extras.begin(), request.extras.end(), "-pix_fmt") != request.extras.end();
    if (request.inputs.empty()) {
        return Refuse(result, "no input file: give one with -i");
    }

    std::vector<std::string>& out = result.arguments;
    constexpr std::size_t kOverwriteIndex = 1 + kProgressWords.size();
    // Where the pass number stands: a value such as a tag may read "-pass" too.
    std::size_t passIndex = 0;
    out = {"-hide_banner"};
    out.insert(out.end(), kProgressWords.begin(), kProgressWords.end());
    out.push_back(request.Has("-y") ? "-y" : "-n");
    result.overwrite = request.Has("-y");
    // The limit is the runner's to keep: ffmpeg's own would cut the output short. The check
    // let only digits through.
    const std::string& sizeLimit = request.Value("-sizelimit");
    result.sizeLimit = 0;
    std::from_chars(sizeLimit.data(), sizeLimit.data() + sizeLimit.size(), result.sizeLimit);
    // "file:" keeps any name a plain local file, never a protocol, a device or an option.
    for (const std::string& input : request.inputs) {
        out.insert(out.end(), {"-i", "file:" + input});
    }
    result.sourcePath = request.inputs.front();
    const std::string container =
        StreamMapping::ContainerOf(request.Value("-f"), result.outputPath);
    AddMapping(request, container, readSource, out);

    if (request.Has("-an")) {
        out.push_back("-an");
    } else {
        const std::string audioEncoder = EncoderName(request.Value("-acodec"));
        AddPair(out, "-b:a", request.Value("-ab"));
        AddPair(out, "-ac", request.Value("-ac"));
        AddPair(out, "-ar", request.Value("-ar"));
        AddPair(out, "-c:a", audioEncoder);
        std::vector<std::string> audioFilters;
        if (!request.Value("-vol").empty()) {
            int volume = 0;
            if (!ParseCount(request.Value("-vol"), volume)) {
                return Refuse(result, "bad value for -vol: \"" + request.Value("-vol") + "\"");
            }
            // -vol counts in 256ths of the source's loudness.
            char factor[32];
            std::snprintf(factor, sizeof factor, "volume=%g", volume / 256.0);
            audioFilters.push_back(factor);
        }
        if (audioEncoder != "copy") {
            AddPair(out, "-af", JoinFilters(audioFilters));
        }
    }

    if (request.Has("-vn")) {
        out.push_back("-vn");
    } else {
        const std::string named = EncoderName(request.Value("-vcodec"));
        const std::string encoder = named.empty() ? DefaultVideoEncoder(container) : named;
        const bool copy = encoder == "copy";
        const bool avc = encoder == "libx264";
        AddPair(out, "-b:v", request.Value("-b"));
        if (request.Has("-sameq") && !copy) {
            const std::vector<std::string> quality = SameQualityOptions(encoder);
            out.insert(out.end(), quality.begin(), quality.end());
        }
        AddPair(out, "-c:v", named);
        AddPair(out, "-r", request.Value("-r"));
        AddPair(out, "-aspect", request.Value("-aspect"));
        std::vector<std::string> filters;
        if (request.Has("-deinterlace")) {
            filters.push_back("yadif");
        }
        std::string error;
        if (FrameFilters(request, filters, error) != 0) {
            return Refuse(result, error);
        }
        if (!copy) {
            AddPair(out, "-vf", JoinFilters(filters));
            // Most players refuse 4:4:4 H.264 and HEVC, which libx264 picks for RGB sources.
            if ((avc || encoder == "libx265") && !request.extraPixelFormat) {
                out.insert(out.end(), {"-pix_fmt", "yuv420p"});
            }
        }
        std::string flags = request.extraFlags;
        if (request.Has("-ilme")) {
            flags += "+ilme+ildct";
        }
        AddPair(out, "-flags", flags);
        if (request.Has("-ilme")) {
            out.insert(out.end(), {"-top", "1"});
        }
        AddPair(out, "-tag:v", request.Value("-vtag"));
        if (!request.Value("-pass").empty()) {
            passIndex = out.size() + 1;
            out.insert(out.end(), {"-pass", request.Value("-pass"), "-passlogfile", passLogPrefix});
        }
        // Both are H.264 words: the mpeg4 encoder, for one, would write the level value raw
        // into its header.
        if (avc) {
            AddPair(out, "-coder", request.Value("-coder"));
            AddPair(out, "-level", request.Value("-level"));
        }
    }
    out.insert(out.end(), request.extras.begin(), request.extras.end());
    if (request.Value("-pass") == "2" && !request.Has("-vn")) {
        // The second pass needs the first one's log, and the log folder is new with each run.
        result.firstPass = out;
        result.firstPass[passIndex] = "1";
        // Its output is the null device, which always exists.
        std::replace(result.firstPass.begin(), result.firstPass.begin() + kOverwriteIndex + 1,
                     std::string("-n"), std::string("-y"));
        // The null muxer takes frames as they come, where the second pass's muxer repeats
        // frames to a rate it is given: the first pass must repeat them alike, or the second
        // finds more frames than the first logged and ffmpeg stops.
        if (!request.Value("-r").empty()) {
            result.firstPass.insert(result.firstPass.end(), {"-fps_mode", "cfr"});
        }
        result.firstPass.insert(result.firstPass.end(),
                                {"-an", "-sn", "-f", "null", "file:/dev/null"});
    }
    std::string format = request.Value("-f");
    if (const std::string problem =
            CheckOutputFormat(result.outputPath, request.extras, format, out);
        !problem.empty()) {
        return Refuse(result, "the output " + result.outputPath + " is refused: " + problem);
    }
    AddPair(out, "-f", format);
    out.push_back("file:" + result.outputPath);
    return kOk;
}
