#include "media/InputPolicy.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The demuxers of files people convert: containers of video and sound, raw streams of the
// common codecs, and single pictures. Subtitle files are no sources and are left out.
constexpr std::array<std::string_view, 77> kAllowed = {
    // video containers
    "mov", "matroska", "avi", "flv", "asf", "mpegts", "mpeg", "mpegvideo", "ogg", "nut", "dv", "rm",
    "swf", "mxf", "wtv", "ivf", "obu", "yuv4mpegpipe", "nsv", "nuv", "gxf", "vc1", "m4v", "h264",
    "hevc", "h261", "h263", "mjpeg", "dirac", "cavsvideo", "av1", "smjpeg", "thp",
    // sound
    "mp3", "aac", "ac3", "eac3", "dts", "dtshd", "flac", "wav", "w64", "aiff", "au", "caf", "amr",
    "ape", "wv", "tta", "tak", "mpc", "mpc8", "mlp", "truehd", "loas", "voc", "dsf", "xwma", "gsm",
    "oma", "shn", "qcp", "sox", "ircam",
    // pictures, each read as one file
    "png_pipe", "jpeg_pipe", "bmp_pipe", "gif", "webp_pipe", "tiff_pipe", "ppm_pipe", "pgm_pipe",
    "pbm_pipe", "pam_pipe", "qoi_pipe", "apng", "image2"};

constexpr std::array<std::string_view, 7> kPlaylists = {
    "hls", "dash", "concat", "imf", "webm_dash_manifest", "vobsub", "ffmetadata"};
constexpr std::array<std::string_view, 14> kDevices = {
    "lavfi", "video4linux2", "v4l2",    "x11grab", "alsa",    "pulse",    "fbdev",
    "oss",   "jack",         "kmsgrab", "openal",  "libcdio", "iec61883", "libdc1394"};
constexpr std::array<std::string_view, 4> kNetwork = {"rtsp", "sdp", "rtp", "mpjpeg"};

// Each of libavformat's comma-separated names for one demuxer.
template <typename List>
bool AnyNameIn(const std::string& names, const List& list) {
    std::string_view rest = names;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        if (std::find(list.begin(), list.end(), name) != list.end()) {
            return true;
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

std::string Join(bool withImageDemuxer) {
    std::string joined;
    for (const std::string_view name : kAllowed) {
        if (withImageDemuxer || name != InputPolicy::kImageDemuxer) {
            joined += (joined.empty() ? "" : ",") + std::string(name);
        }
    }
    return joined;
}

}  // namespace

const std::string& InputPolicy::ProtocolWhitelist() {
    static const std::string protocols = "file";
    return protocols;
}

const std::string& InputPolicy::FormatWhitelist() {
    static const std::string formats = Join(true);
    return formats;
}

bool InputPolicy::IsAllowed(const std::string& demuxerNames) {
    return AnyNameIn(demuxerNames, kAllowed);
}

InputPolicy::Refusal InputPolicy::Classify(const std::string& demuxerNames) {
    if (IsAllowed(demuxerNames)) {
        return Refusal::None;
    }
    if (AnyNameIn(demuxerNames, kPlaylists)) {
        return Refusal::Playlist;
    }
    if (AnyNameIn(demuxerNames, kDevices)) {
        return Refusal::Device;
    }
    return AnyNameIn(demuxerNames, kNetwork) ? Refusal::Network : Refusal::Unknown;
}

std::string InputPolicy::Describe(Refusal refusal) {
    switch (refusal) {
        case Refusal::None:
            return "a media file Morvane reads";
        case Refusal::Playlist:
            return "a playlist that names other files; Morvane converts only the file itself";
        case Refusal::Device:
            return "a device or a generated source, not a media file; Morvane converts only files";
        case Refusal::Network:
            return "a network stream, not a media file; Morvane converts only local files";
        case Refusal::Unknown:
            return "of a kind Morvane does not convert (not an everyday audio, video or "
                   "picture file)";
    }
    return "cannot be read";
}

std::vector<std::string> InputPolicy::FfmpegInputOptions(const std::string& probedDemuxer) {
    std::vector<std::string> options = {"-protocol_whitelist", ProtocolWhitelist()};
    if (probedDemuxer.empty()) {
        options.insert(options.end(), {"-format_whitelist", Join(false)});
        return options;
    }
    options.insert(options.end(), {"-format_whitelist", FormatWhitelist()});
    // ffmpeg takes the demuxer by any of its names; the first is its own.
    const std::string name = probedDemuxer.substr(0, probedDemuxer.find(','));
    options.insert(options.end(), {"-f", name});
    if (name == kImageDemuxer) {
        options.insert(options.end(), {std::string("-") + kPatternOption, kPatternNone});
    }
    return options;
}
