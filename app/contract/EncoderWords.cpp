#include "contract/EncoderWords.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

using Kind = EncoderWords::Kind;
using Word = EncoderWords::Word;
constexpr unsigned kBoth = EncoderWords::kBuilder | EncoderWords::kExtra;
constexpr unsigned kExtra = EncoderWords::kExtra;
constexpr unsigned kNowhere = EncoderWords::kNowhere;

constexpr std::string_view kDefaultOriginal[] = {EncoderWords::kDefaultValue,
                                                 EncoderWords::kOriginalValue};
constexpr std::string_view kOriginal[] = {EncoderWords::kOriginalValue};
constexpr std::string_view kDefault[] = {EncoderWords::kDefaultValue};
constexpr std::string_view kVideoRateValues[] = {
    EncoderWords::kDefaultValue, EncoderWords::kOriginalValue, EncoderWords::kSameQualityValue};

constexpr auto kWords = std::to_array<Word>({
    // What the command builder writes, with the catalogue key it writes the value of. The
    // builder's words stand in the extra words too, and mean the same there.
    {EncoderWords::kInput, true, Kind::Input, EncoderWords::kBuilder},
    {EncoderWords::kAudioBitRate, true, Kind::BitRate, kBoth, "audiobitrate", kDefaultOriginal},
    {EncoderWords::kAudioChannels, true, Kind::Text, kBoth, "audiochannels", kOriginal},
    {EncoderWords::kSampleRate, true, Kind::SampleRate, kBoth, "audiofrequency", kOriginal},
    {EncoderWords::kAudioCodec, true, Kind::Codec, kBoth, "audioformat"},
    {EncoderWords::kVolume, true, Kind::Number, kBoth, "audiovolume", kOriginal},
    {EncoderWords::kNoAudio, false, Kind::Flag, kBoth},
    {EncoderWords::kVideoTag, true, Kind::Text, kBoth, "vtag"},
    {EncoderWords::kPass, true, Kind::Pass, kBoth, "pass"},
    {EncoderWords::kSameQuality, false, Kind::Flag, kBoth},
    {EncoderWords::kVideoBitRate, true, Kind::BitRate, kBoth, "videobitrate", kVideoRateValues,
     true},
    {EncoderWords::kVideoCodec, true, Kind::Codec, kBoth, "videocompression"},
    {EncoderWords::kFrameRate, true, Kind::FrameRate, kBoth, "framerate", kOriginal, true},
    {EncoderWords::kAspect, true, Kind::Text, kBoth, "aspect", kDefault, true},
    // The frame size and the bands are the builder's own numbers, never a value as it stands.
    {EncoderWords::kFrameSize, true, Kind::FrameSize, kBoth},
    {EncoderWords::kPadTop, true, Kind::Number, kBoth},
    {EncoderWords::kPadBottom, true, Kind::Number, kBoth},
    {EncoderWords::kPadLeft, true, Kind::Number, kBoth},
    {EncoderWords::kPadRight, true, Kind::Number, kBoth},
    {EncoderWords::kPadColour, true, Kind::Colour, kBoth},
    {EncoderWords::kCropTop, true, Kind::Number, kBoth},
    {EncoderWords::kCropBottom, true, Kind::Number, kBoth},
    {EncoderWords::kCropLeft, true, Kind::Number, kBoth},
    {EncoderWords::kCropRight, true, Kind::Number, kBoth},
    {EncoderWords::kInterlaced, false, Kind::Flag, kBoth},
    {EncoderWords::kDeinterlace, false, Kind::Flag, kBoth},
    {EncoderWords::kNoVideo, false, Kind::Flag, kBoth},
    {EncoderWords::kFormat, true, Kind::Muxer, kBoth, "format"},
    {EncoderWords::kCoder, true, Kind::Text, kBoth, "coder"},
    {EncoderWords::kLevel, true, Kind::Text, kBoth, "level"},
    {EncoderWords::kOverwrite, false, Kind::Flag, kBoth},
    {EncoderWords::kSizeLimit, true, Kind::ByteCount, EncoderWords::kBuilder},

    // ffmpeg's options without a value: a walk over the extra words must not take the word
    // after one of them for its value, as ffmpeg would read that word as an output file.
    {"-n", false, Kind::Flag, kExtra},
    {"-hide_banner", false, Kind::Flag, kExtra},
    {"-ignore_unknown", false, Kind::Flag, kExtra},
    {"-copy_unknown", false, Kind::Flag, kExtra},
    {"-recast_media", false, Kind::Flag, kExtra},
    {"-benchmark", false, Kind::Flag, kExtra},
    {"-benchmark_all", false, Kind::Flag, kExtra},
    {"-stdin", false, Kind::Flag, kExtra},
    {"-dump", false, Kind::Flag, kExtra},
    {"-hex", false, Kind::Flag, kExtra},
    {"-copyts", false, Kind::Flag, kExtra},
    {"-start_at_zero", false, Kind::Flag, kExtra},
    {"-xerror", false, Kind::Flag, kExtra},
    {"-debug_ts", false, Kind::Flag, kExtra},
    {"-psnr", false, Kind::Flag, kExtra},
    {"-qphist", false, Kind::Flag, kExtra},
    {"-stats", false, Kind::Flag, kExtra},
    {"-shortest", false, Kind::Flag, kExtra},
    {"-bitexact", false, Kind::Flag, kExtra},
    {"-copyinkf", false, Kind::Flag, kExtra},
    {"-re", false, Kind::Flag, kExtra},
    {"-accurate_seek", false, Kind::Flag, kExtra},
    {"-autorotate", false, Kind::Flag, kExtra},
    {"-autoscale", false, Kind::Flag, kExtra},
    {"-find_stream_info", false, Kind::Flag, kExtra},
    {"-sn", false, Kind::Flag, kExtra},
    {"-dn", false, Kind::Flag, kExtra},
    {"-force_fps", false, Kind::Flag, kExtra},
    {"-fix_sub_duration", false, Kind::Flag, kExtra},
    {"-fix_sub_duration_heartbeat", false, Kind::Flag, kExtra},
    {"-auto_conversion_filters", false, Kind::Flag, kExtra},
    {"-print_graphs", false, Kind::Flag, kExtra},
    {"-drop_changed", false, Kind::Flag, kExtra},
    {"-ignore_chapters", false, Kind::Flag, kExtra},

    // Bounded values: past these a run starts thousands of threads, allocates without end or
    // writes frames without end.
    {"-maxrate", true, Kind::BitRate, kExtra},
    {"-minrate", true, Kind::BitRate, kExtra},
    {"-bufsize", true, Kind::BitRate, kExtra},
    {"-muxrate", true, Kind::BitRate, kExtra},
    {"-fpsmax", true, Kind::FrameRate, kExtra},
    {"-framerate", true, Kind::FrameRate, kExtra},
    {"-threads", true, Kind::Threads, kExtra},
    {"-filter_threads", true, Kind::Threads, kExtra},
    {"-filter_complex_threads", true, Kind::Threads, kExtra},
    {"-frames", true, Kind::FrameCount, kExtra},
    {"-vframes", true, Kind::FrameCount, kExtra},
    {"-update", true, Kind::Update, kExtra},
    {"-flags", true, Kind::Flags, kExtra},
    {"-c", true, Kind::Codec, kExtra},
    {"-codec", true, Kind::Codec, kExtra},
    {"-scodec", true, Kind::Codec, kExtra},
    {"-dcodec", true, Kind::Codec, kExtra},
    {"-x264-params", true, Kind::EncoderParams, kExtra},
    {"-x264opts", true, Kind::EncoderParams, kExtra},
    {"-x265-params", true, Kind::EncoderParams, kExtra},
    {"-aom-params", true, Kind::EncoderParams, kExtra},
    {"-svtav1-params", true, Kind::EncoderParams, kExtra},
    {"-rav1e-params", true, Kind::EncoderParams, kExtra},
    {"-kvazaar-params", true, Kind::EncoderParams, kExtra},
    {"-metadata", true, Kind::Metadata, kExtra},

    // ffmpeg's information options read the next word as an optional topic and end the run.
    {"-L", true, Kind::Text, kExtra},
    {"-h", true, Kind::Text, kExtra},
    {"-?", true, Kind::Text, kExtra},
    {"-help", true, Kind::Text, kExtra},
    {"-version", true, Kind::Text, kExtra},
    {"-buildconf", true, Kind::Text, kExtra},
    {"-formats", true, Kind::Text, kExtra},
    {"-muxers", true, Kind::Text, kExtra},
    {"-demuxers", true, Kind::Text, kExtra},
    {"-devices", true, Kind::Text, kExtra},
    {"-codecs", true, Kind::Text, kExtra},
    {"-decoders", true, Kind::Text, kExtra},
    {"-encoders", true, Kind::Text, kExtra},
    {"-bsfs", true, Kind::Text, kExtra},
    {"-protocols", true, Kind::Text, kExtra},
    {"-filters", true, Kind::Text, kExtra},
    {"-pix_fmts", true, Kind::Text, kExtra},
    {"-layouts", true, Kind::Text, kExtra},
    {"-sample_fmts", true, Kind::Text, kExtra},
    {"-dispositions", true, Kind::Text, kExtra},
    {"-colors", true, Kind::Text, kExtra},
    {"-hwaccels", true, Kind::Text, kExtra},

    // What reaches outside the one source and the one output.
    {"-progress", true, Kind::OpensFile, kNowhere},
    {"-vstats", false, Kind::OpensFile, kNowhere},
    {"-vstats_file", true, Kind::OpensFile, kNowhere},
    {"-report", false, Kind::OpensFile, kNowhere},
    {"-sdp_file", true, Kind::OpensFile, kNowhere},
    {"-passlogfile", true, Kind::OpensFile, kNowhere},
    {"-attach", true, Kind::OpensFile, kNowhere},
    {"-dump_attachment", true, Kind::OpensFile, kNowhere},
    {"-stats_enc_pre", true, Kind::OpensFile, kNowhere},
    {"-stats_enc_post", true, Kind::OpensFile, kNowhere},
    {"-stats_mux_pre", true, Kind::OpensFile, kNowhere},
    {"-print_graphs_file", true, Kind::OpensFile, kNowhere},
    {"-pre", true, Kind::OpensFile, kNowhere},
    {"-fpre", true, Kind::OpensFile, kNowhere},
    {"-vpre", true, Kind::OpensFile, kNowhere},
    {"-apre", true, Kind::OpensFile, kNowhere},
    {"-spre", true, Kind::OpensFile, kNowhere},
    // The picture muxer's ways of writing under names of its own.
    {"-strftime", true, Kind::OpensFile, kNowhere},
    {"-frame_pts", true, Kind::OpensFile, kNowhere},
    {"-atomic_writing", true, Kind::OpensFile, kNowhere},
    {"-filter", true, Kind::Filter, kNowhere},
    {"-filter_script", true, Kind::Filter, kNowhere},
    {"-filter_complex", true, Kind::Filter, kNowhere},
    {"-filter_complex_script", true, Kind::Filter, kNowhere},
    {"-lavfi", true, Kind::Filter, kNowhere},
    {"-vf", true, Kind::Filter, kNowhere},
    {"-af", true, Kind::Filter, kNowhere},
    {"-apad", true, Kind::Filter, kNowhere},
    {"-hwaccel", true, Kind::Device, kNowhere},
    {"-hwaccel_device", true, Kind::Device, kNowhere},
    {"-hwaccel_output_format", true, Kind::Device, kNowhere},
    {"-init_hw_device", true, Kind::Device, kNowhere},
    {"-filter_hw_device", true, Kind::Device, kNowhere},
    {"-vaapi_device", true, Kind::Device, kNowhere},
    {"-qsv_device", true, Kind::Device, kNowhere},
    {"-sources", true, Kind::Device, kNowhere},
    {"-sinks", true, Kind::Device, kNowhere},
    {"-target", true, Kind::SetsMuxer, kNowhere},
});

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&lower](char x, char y) { return lower(x) == lower(y); });
}

// The word without its stream specifier.
std::string_view BaseOf(std::string_view word) {
    const auto colon = word.find(':');
    return colon == std::string_view::npos ? word : word.substr(0, colon);
}

const Word* FindExactly(std::string_view word) {
    const auto found = std::find_if(kWords.begin(), kWords.end(),
                                    [word](const Word& row) { return row.word == word; });
    return found == kWords.end() ? nullptr : &*found;
}

}  // namespace

std::span<const Word> EncoderWords::All() {
    return kWords;
}

const Word* EncoderWords::Find(std::string_view word) {
    const std::string_view base = BaseOf(word);
    if (const Word* row = FindExactly(base)) {
        return row;
    }
    // ffmpeg reads "-noname" as "-name" switched off, for an option without a value.
    if (base.substr(0, 3) == "-no") {
        const std::string named = "-" + std::string(base.substr(3));
        const Word* row = FindExactly(named);
        if (row != nullptr && !row->takesValue) {
            return row;
        }
    }
    return nullptr;
}

const Word* EncoderWords::FindBuilderWord(std::string_view word) {
    const Word* row = FindExactly(word);
    return row != nullptr && (row->where & kBuilder) != 0 ? row : nullptr;
}

bool EncoderWords::IsRefused(Kind kind) {
    switch (kind) {
        case Kind::OpensFile:
        case Kind::Filter:
        case Kind::Device:
        case Kind::SetsMuxer:
            return true;
        default:
            return false;
    }
}

std::string_view EncoderWords::DescribeRefusal(Kind kind) {
    switch (kind) {
        case Kind::OpensFile:
            return "it opens or writes a file of its own";
        case Kind::Filter:
            return "it builds a filter graph, which can open files and devices";
        case Kind::Device:
            return "it opens a device";
        case Kind::SetsMuxer:
            return "it chooses a container of its own";
        case Kind::Input:
            return "it adds another input";
        default:
            return {};
    }
}

bool EncoderWords::IsBuilderValue(const Word& row, std::string_view value) {
    return std::any_of(row.builderValues.begin(), row.builderValues.end(),
                       [&row, value](std::string_view own) {
                           return row.anyCase ? EqualIgnoringCase(own, value) : own == value;
                       });
}
