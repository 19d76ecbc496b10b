#include "contract/OutputFormats.h"

#include <algorithm>
#include <array>

namespace {

// The containers of the shipped catalogue and the usual file formats.
constexpr auto kFileMuxers = std::to_array<std::string_view>({
    "3g2",        "3gp",    "ac3",  "adts", "aiff",   "amr",          "apng", "asf",  "au",
    "avi",        "avif",   "caf",  "dts",  "dv",     "dvd",          "eac3", "f4v",  "flac",
    "flv",        "gif",    "h264", "hevc", "image2", "ipod",         "ismv", "ivf",  "m4v",
    "matroska",   "mjpeg",  "mlp",  "mov",  "mp2",    "mp3",          "mp4",  "mpeg", "mpeg1video",
    "mpeg2video", "mpegts", "mxf",  "nut",  "oga",    "ogg",          "ogv",  "opus", "psp",
    "rm",         "spx",    "svcd", "swf",  "truehd", "tta",          "vcd",  "vob",  "w64",
    "wav",        "webm",   "webp", "wtv",  "wv",     "yuv4mpegpipe",
});

// Names the picture muxer writes as one picture each.
constexpr auto kPictureExtensions = std::to_array<std::string_view>({
    "bmp",    "dpx", "exr", "j2k", "jp2", "jpeg", "jpg", "jls", "jxl", "pam",  "pbm", "pcx", "pgm",
    "pgmyuv", "png", "ppm", "qoi", "ras", "sgi",  "sun", "tga", "tif", "tiff", "xbm", "xwd", "webp",
});

// Extensions from which ffmpeg chooses a muxer that is not on the list (raw streams, subtitle
// and playlist formats, devices' companions), or the picture muxer for a file that is no single
// picture ("y" writes each plane to a file of its own). EncoderWordsTest holds the list against
// the installed ffmpeg.
constexpr auto kRefusedExtensions = std::to_array<std::string_view>({
    "302",    "a64",   "adx",   "al",   "amv",    "apm",   "aptx",  "aptxhd", "ass",  "ast",
    "aud",    "avs",   "avs2",  "avs3", "bit",    "c2",    "cavs",  "chk",    "cpk",  "cvg",
    "dfpwm",  "dnxhd", "dnxhr", "drc",  "ffmeta", "fits",  "flm",   "g722",   "gsm",  "gxf",
    "h261",   "h263",  "ico",   "im1",  "im24",   "im8",   "ircam", "j2c",    "js",   "jss",
    "latm",   "lbc",   "ljpg",  "loas", "lrc",    "m3u8",  "mmf",   "mpd",    "msbc", "obu",
    "oma",    "pcm",   "pfm",   "phm",  "pix",    "rco",   "rcv",   "rgb",    "roq",  "rs",
    "rso",    "sb",    "sbc",   "scc",  "sf",     "sox",   "spdif", "srt",    "ssa",  "sub",
    "sunras", "sup",   "sw",    "tco",  "ttml",   "tun",   "ub",    "ul",     "uw",   "vag",
    "vbn",    "vc1",   "vc2",   "voc",  "vtt",    "xface", "xml",   "y",      "yuv",
});

template <class List>
bool Holds(const List& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

bool OutputFormats::IsFileMuxer(std::string_view muxer) {
    return Holds(kFileMuxers, muxer);
}

bool OutputFormats::IsPictureExtension(std::string_view extension) {
    return Holds(kPictureExtensions, extension);
}

bool OutputFormats::IsRefusedExtension(std::string_view extension) {
    return Holds(kRefusedExtensions, extension);
}

std::string OutputFormats::Check(std::string_view muxer, std::string_view extension) {
    if (!muxer.empty() && !IsFileMuxer(muxer)) {
        return "the container " + std::string(muxer) + " does not write one plain file";
    }
    if (muxer == kPictureMuxer && !IsPictureExtension(extension)) {
        return "a ." + std::string(extension) + " name is no single picture for the " +
               std::string(kPictureMuxer) + " container";
    }
    if (muxer.empty() && IsRefusedExtension(extension)) {
        return "ffmpeg would write a ." + std::string(extension) +
               " name with a container that does not write one plain file";
    }
    return {};
}
