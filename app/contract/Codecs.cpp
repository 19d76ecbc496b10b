/*
 * Holds a constant table of encoder rows and answers lookups over it. Find matches an encoder or
 * alias once ASCII capitals are folded. FixedSoundRate turns a codec name into a ceiling for
 * uncompressed or lossless sound, from a pcm_ name's width or a row's soundBits. Lookups scan the
 * table linearly and return pointers into static storage, so a returned row stays valid for the
 * whole program.
 */
#include "contract/Codecs.h"

#include <algorithm>
#include <array>
#include <string>

#include "contract/Containers.h"

namespace {

using Codec = Codecs::Codec;
constexpr auto kVideo = Codecs::Kind::Video;
constexpr auto kAudio = Codecs::Kind::Audio;

// LAME's rates; it takes the nearest of them to the rate asked for.
constexpr std::array<long long, 14> kMp3Rates = {320000, 256000, 224000, 192000, 160000,
                                                 128000, 112000, 96000,  80000,  64000,
                                                 56000,  48000,  40000,  32000};

// encoder, kind, aliases, same quality, lossless, two passes, honours a cap, sound bits,
// rate steps, least rates, level caps
constexpr auto kCodecs = std::to_array<Codec>({
    {"libx264", kVideo, "h264 x264 avc", "-crf 18", false, true, true, 0, {}, {}, {}},
    {"libx265", kVideo, "hevc h265 x265", "-crf 20", false, false, true, 0, {}, {}, {}},
    {"libvpx", kVideo, "vp8", "-crf 10 -b:v 20M", false, true, true, 0, {}, {}, {}},
    {"libvpx-vp9", kVideo, "vp9", "-crf 15 -b:v 0", false, true, true, 0, {}, {}, {}},
    {"libtheora", kVideo, "theora", "-q:v 10", false, true, false, 0, {}, {}, {}},
    {"mpeg4", kVideo, "divx", "-q:v 2", false, true, false, 0, {}, {}, {}},
    {"libxvid", kVideo, "xvid", "-q:v 2", false, true, false, 0, {}, {}, {}},
    {"msmpeg4", kVideo, "msmpeg4v3", "-q:v 2", false, true, false, 0, {}, {}, {}},
    {"msmpeg4v2", kVideo, "", "-q:v 2", false, true, false, 0, {}, {}, {}},
    {"wmv1", kVideo, "", "-q:v 2", false, true, false, 0, {}, {}, {}},
    {"wmv2", kVideo, "", "-q:v 2", false, true, false, 0, {}, {}, {}},
    {"mpeg1video", kVideo, "", "-q:v 2", false, true, false, 0, {}, {}, {}},
    {"mpeg2video", kVideo, "", "-q:v 2", false, true, false, 0, {}, {}, {}},
    {"h263", kVideo, "", "-q:v 2", false, true, false, 0, {}, {}, {}},
    {"flv", kVideo, "", "-q:v 2", false, true, false, 0, {}, {}, {}},
    {"ffv1", kVideo, "", "", true, false, false, 0, {}, {}, {}},
    {"huffyuv", kVideo, "", "", true, false, false, 0, {}, {}, {}},
    {"ffvhuff", kVideo, "", "", true, false, false, 0, {}, {}, {}},
    {"rawvideo", kVideo, "", "", true, false, false, 0, {}, {}, {}},
    {"png", kVideo, "", "", true, false, false, 0, {}, {}, {}},
    {"apng", kVideo, "", "", true, false, false, 0, {}, {}, {}},
    {"gif", kVideo, "", "", true, false, false, 0, {}, {}, {}},
    {"dvvideo", kVideo, "", "", true, false, false, 0, {}, {}, {}},
    {"libx264rgb", kVideo, "", "", true, false, false, 0, {}, {}, {}},
    {"libmp3lame", kAudio, "mp3", "", false, false, false, 0, kMp3Rates, {}, {}},
    {"aac", kAudio, "faac libfaac", "", false, false, false, 0, {}, {}, {}},
    {"libvorbis", kAudio, "vorbis", "", false, false, false, 0, {}, {}, {}},
    {"flac", kAudio, "", "", true, false, false, 16, {}, {}, {}},
    {"alac", kAudio, "", "", true, false, false, 16, {}, {}, {}},
    {"wavpack", kAudio, "", "", true, false, false, 16, {}, {}, {}},
    {"tta", kAudio, "", "", true, false, false, 16, {}, {}, {}},
});

// Folds only ASCII A to Z, whatever the locale; every other byte passes through unchanged, so
// names are then compared byte for byte.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower;
}

}  // namespace

std::span<const Codec> Codecs::All() {
    return kCodecs;
}

// The first row wins whose encoder equals the folded name, or whose alias list holds it; an empty
// name returns null before any search.
const Codec* Codecs::Find(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower.empty()) {
        return nullptr;
    }
    const auto found = std::find_if(kCodecs.begin(), kCodecs.end(), [&lower](const Codec& row) {
        return row.encoder == lower || Containers::ListHolds(row.aliases, lower);
    });
    return found == kCodecs.end() ? nullptr : &*found;
}

long long Codecs::FixedSoundRate(std::string_view codec, long long sampleRate, long long channels) {
    const std::string lower = Lower(codec);
    int bits = 0;
    // A pcm_ name takes its width from the first of 24, 32, 64 and 8 found in it, else 16:
    // "pcm_s24le" gives 24, "pcm_u8" gives 8, and "pcm_s16le" falls through to 16.
    if (lower.rfind("pcm_", 0) == 0) {
        bits = lower.find("24") != std::string::npos   ? 24
               : lower.find("32") != std::string::npos ? 32
               : lower.find("64") != std::string::npos ? 64
               : lower.find("8") != std::string::npos  ? 8
                                                       : 16;
    } else if (const Codec* row = Find(lower); row != nullptr && row->encoder == lower) {
        bits = row->soundBits;
    }
    // Example: flac at 48000 Hz with 2 channels gives 48000 × 2 × 16 = 1536000 bits per second; 0
    // tells the caller the rate may be chosen.
    return bits == 0 ? 0 : sampleRate * channels * bits;
}
