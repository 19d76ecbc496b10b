/*
 * Defines the constant container table and the lookups over it. Rows are searched front to back
 * and the first match wins, so when a muxer name or an ending appears twice, row order decides
 * which row it maps to. ForOutput chooses between the muxer lookup and the ending lookup.
 * OverheadOf turns a row, or the lack of one, into the byte overhead the size planner counts.
 * Every pointer and reference handed out points into static tables that live for the whole
 * program.
 */
#include "contract/Containers.h"

#include <algorithm>
#include <array>

namespace {

using Container = Containers::Container;
using Overhead = Containers::Overhead;
// Short names for the enum values, so each table row fits on one line and reads as a record in the
// column order given above the table.
constexpr auto kFile = Containers::Output::File;
constexpr auto kPicture = Containers::Output::Picture;
// Refused rows are ordinary rows to the lookups: FindMuxer and FindExtension return them like any
// other, and only their output field marks them.
constexpr auto kRefused = Containers::Output::Refused;
constexpr auto kNoOutput = Containers::Output::None;
constexpr auto kUnknown = Containers::Streams::Unknown;
// Only the flv row takes a single sound stream; the gif, apng, webp and picture-muxer rows take
// the video stream alone.
constexpr auto kSeveral = Containers::Streams::SeveralAudio;
constexpr auto kOneAudio = Containers::Streams::OneAudio;
constexpr auto kVideoAlone = Containers::Streams::VideoAlone;
// In this table only the ISO rows, matroska and webm carry subtitles at all; every other row has
// None.
constexpr auto kNoSubtitles = Containers::Subtitles::None;
constexpr auto kAsTheyAre = Containers::Subtitles::AsTheyAre;
constexpr auto kMovText = Containers::Subtitles::MovText;
constexpr auto kWebVtt = Containers::Subtitles::WebVtt;
// These four tell the input side what a source read by one of the row's demuxers is; kNotRead
// marks a row that names no demuxer.
constexpr auto kNotRead = Containers::Input::None;
constexpr auto kRead = Containers::Input::Read;
constexpr auto kPlaylist = Containers::Input::Playlist;
constexpr auto kDevice = Containers::Input::Device;
constexpr auto kNetwork = Containers::Input::Network;

// Measured on ffmpeg 5.1's muxers, rounded up.
constexpr Overhead kUnmeasured = {0, 0, 0};
// Each overhead is fixed bytes, bytes per second of length and a share of the payload: kIsoMedia
// counts 16384 bytes up front, 1200 bytes for each second and 0.5 percent of the payload.
constexpr Overhead kIsoMedia = {16384, 1200, 0.005};
// The sound-only ISO rows grow at half the per-second rate of the video ones, 600 bytes against
// 1200.
constexpr Overhead kIsoSound = {16384, 600, 0.005};
constexpr Overhead kMatroska = {16384, 1000, 0.005};
// AVI has the largest fixed part of the measured rows, 32768 bytes, with 2000 bytes a second.
constexpr Overhead kAvi = {32768, 2000, 0.005};
constexpr Overhead kFlv = {8192, 800, 0.005};
// Ogg counts 1 percent of the payload; the oga and opus rows share this measurement.
constexpr Overhead kOgg = {8192, 400, 0.01};
// MP3 and WAV grow with neither length nor payload: only their fixed bytes are counted.
constexpr Overhead kMp3 = {8192, 0, 0.0};
constexpr Overhead kAdts = {2048, 300, 0.0};
constexpr Overhead kWav = {2048, 0, 0.0};
constexpr Overhead kFlac = {16384, 200, 0.0};
// Transport streams have the largest payload share, 6 percent, so a 100 MB payload adds about 6 MB
// on top of the fixed 16384 bytes and the per-second part.
constexpr Overhead kTransportStream = {16384, 2000, 0.06};
// The mpeg, dvd, vob and svcd rows all use this 3 percent measurement.
constexpr Overhead kProgramStream = {16384, 1000, 0.03};

// A container written and read; a row read only has no muxer, a row written only no demuxer.
// Each ending stands in the row of the muxer ffmpeg picks for it (VocabularyTest holds the
// table against the installed libavformat).
constexpr auto kContainers = std::to_array<Container>({
    // muxer, output, endings, streams, subtitles, video encoder, overhead, demuxers, input
    {"mp4", kFile, "mp4", kSeveral, kMovText, "libx264", kIsoMedia, "", kNotRead},
    {"mov", kFile, "mov", kSeveral, kMovText, "libx264", kIsoMedia, "mov", kRead},
    {"ipod", kFile, "m4a m4b m4v", kSeveral, kMovText, "libx264", kIsoSound, "", kNotRead},
    {"3gp", kFile, "3gp", kSeveral, kMovText, "h263", kIsoMedia, "", kNotRead},
    {"3g2", kFile, "3g2", kSeveral, kMovText, "", kUnmeasured, "", kNotRead},
    {"psp", kFile, "psp", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"ismv", kFile, "isma ismv", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"f4v", kFile, "f4v", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"matroska", kFile, "mka mkv", kSeveral, kAsTheyAre, "libx264", kMatroska, "matroska", kRead},
    {"webm", kFile, "webm", kSeveral, kWebVtt, "libvpx-vp9", kMatroska, "", kNotRead},
    {"avi", kFile, "avi", kSeveral, kNoSubtitles, "mpeg4", kAvi, "avi", kRead},
    {"flv", kFile, "flv", kOneAudio, kNoSubtitles, "flv", kFlv, "flv", kRead},
    {"asf", kFile, "asf wma wmv", kSeveral, kNoSubtitles, "msmpeg4", kUnmeasured, "asf", kRead},
    {"mpegts", kFile, "m2t m2ts mts ts", kSeveral, kNoSubtitles, "mpeg2video", kTransportStream,
     "mpegts", kRead},
    {"mpeg", kFile, "mpeg mpg", kSeveral, kNoSubtitles, "mpeg1video", kProgramStream, "mpeg",
     kRead},
    {"dvd", kFile, "dvd", kSeveral, kNoSubtitles, "mpeg2video", kProgramStream, "", kNotRead},
    {"vob", kFile, "", kSeveral, kNoSubtitles, "mpeg2video", kProgramStream, "", kNotRead},
    {"svcd", kFile, "vob", kSeveral, kNoSubtitles, "mpeg2video", kProgramStream, "", kNotRead},
    {"vcd", kFile, "", kSeveral, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"ogg", kFile, "ogg", kSeveral, kNoSubtitles, "libtheora", kOgg, "ogg", kRead},
    {"ogv", kFile, "ogv", kSeveral, kNoSubtitles, "libtheora", kUnmeasured, "", kNotRead},
    {"oga", kFile, "oga", kUnknown, kNoSubtitles, "", kOgg, "", kNotRead},
    {"opus", kFile, "opus", kUnknown, kNoSubtitles, "", kOgg, "", kNotRead},
    {"spx", kFile, "spx", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"nut", kFile, "nut", kUnknown, kNoSubtitles, "", kUnmeasured, "nut", kRead},
    {"mxf", kFile, "mxf", kUnknown, kNoSubtitles, "", kUnmeasured, "mxf", kRead},
    {"dv", kFile, "dv", kUnknown, kNoSubtitles, "", kUnmeasured, "dv", kRead},
    {"rm", kFile, "ra rm", kUnknown, kNoSubtitles, "", kUnmeasured, "rm", kRead},
    {"swf", kFile, "swf", kUnknown, kNoSubtitles, "", kUnmeasured, "swf", kRead},
    {"wtv", kFile, "wtv", kUnknown, kNoSubtitles, "", kUnmeasured, "wtv", kRead},
    {"ivf", kFile, "ivf", kUnknown, kNoSubtitles, "", kUnmeasured, "ivf", kRead},
    {"yuv4mpegpipe", kFile, "y4m", kUnknown, kNoSubtitles, "", kUnmeasured, "yuv4mpegpipe", kRead},
    {"h264", kFile, "264 h264", kUnknown, kNoSubtitles, "", kUnmeasured, "h264", kRead},
    {"hevc", kFile, "265 h265 hevc", kUnknown, kNoSubtitles, "", kUnmeasured, "hevc", kRead},
    {"m4v", kFile, "", kUnknown, kNoSubtitles, "", kUnmeasured, "m4v", kRead},
    {"mpeg1video", kFile, "m1v", kUnknown, kNoSubtitles, "", kUnmeasured, "mpegvideo", kRead},
    {"mpeg2video", kFile, "m2v", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"mjpeg", kFile, "mjpeg mjpg", kUnknown, kNoSubtitles, "", kUnmeasured, "mjpeg", kRead},
    // Sound.
    {"mp3", kFile, "mp3", kUnknown, kNoSubtitles, "", kMp3, "mp3", kRead},
    {"adts", kFile, "aac adts", kUnknown, kNoSubtitles, "", kAdts, "aac", kRead},
    {"wav", kFile, "wav", kUnknown, kNoSubtitles, "", kWav, "wav", kRead},
    {"flac", kFile, "flac", kUnknown, kNoSubtitles, "", kFlac, "flac", kRead},
    {"ac3", kFile, "ac3", kUnknown, kNoSubtitles, "", kUnmeasured, "ac3", kRead},
    {"eac3", kFile, "eac3", kUnknown, kNoSubtitles, "", kUnmeasured, "eac3", kRead},
    {"dts", kFile, "dts", kUnknown, kNoSubtitles, "", kUnmeasured, "dts dtshd", kRead},
    {"mlp", kFile, "mlp", kUnknown, kNoSubtitles, "", kUnmeasured, "mlp", kRead},
    {"truehd", kFile, "thd", kUnknown, kNoSubtitles, "", kUnmeasured, "truehd", kRead},
    {"mp2", kFile, "m2a mp2 mpa", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"aiff", kFile, "afc aif aifc aiff", kUnknown, kNoSubtitles, "", kUnmeasured, "aiff", kRead},
    {"au", kFile, "au", kUnknown, kNoSubtitles, "", kUnmeasured, "au", kRead},
    {"caf", kFile, "caf", kUnknown, kNoSubtitles, "", kUnmeasured, "caf", kRead},
    {"amr", kFile, "amr", kUnknown, kNoSubtitles, "", kUnmeasured, "amr", kRead},
    {"w64", kFile, "w64", kUnknown, kNoSubtitles, "", kUnmeasured, "w64", kRead},
    {"wv", kFile, "wv", kUnknown, kNoSubtitles, "", kUnmeasured, "wv", kRead},
    {"tta", kFile, "tta", kUnknown, kNoSubtitles, "", kUnmeasured, "tta", kRead},
    // Pictures and animations: the video stream alone. The picture muxer's endings are the
    // kinds it writes as one picture ("webp" too, though ffmpeg's own pick for it is the
    // animation muxer of the row before).
    {"gif", kFile, "gif", kVideoAlone, kNoSubtitles, "", kUnmeasured, "gif", kRead},
    {"apng", kFile, "apng", kVideoAlone, kNoSubtitles, "", kUnmeasured, "apng", kRead},
    {"webp", kFile, "webp", kVideoAlone, kNoSubtitles, "", kUnmeasured, "webp_pipe", kRead},
    {"avif", kFile, "avif", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"image2", kPicture,
     "bmp dpx exr j2k jls jp2 jpeg jpg jxl pam pbm pcx pgm pgmyuv png ppm qoi ras sgi sun tga "
     "tif tiff webp xbm xwd",
     kVideoAlone, kNoSubtitles, "", kUnmeasured,
     "image2 png_pipe jpeg_pipe bmp_pipe tiff_pipe ppm_pipe pgm_pipe pbm_pipe pam_pipe qoi_pipe",
     kRead},
    // What a conversion never writes: names the picture muxer cannot make one picture of ("y"
    // writes each plane to a file of its own), raw streams, subtitle and playlist formats.
    {"image2", kRefused, "im1 im24 im8 j2c ljpg pfm phm pix rs sunras vbn xface y", kUnknown,
     kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"daud", kRefused, "302", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"a64", kRefused, "a64", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"adx", kRefused, "adx", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"alaw", kRefused, "al", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"mulaw", kRefused, "ul", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"amv", kRefused, "amv", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"apm", kRefused, "apm", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"aptx", kRefused, "aptx", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"aptx_hd", kRefused, "aptxhd", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"ast", kRefused, "ast", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"wsaud", kRefused, "aud", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"avs2", kRefused, "avs avs2", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"avs3", kRefused, "avs3", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"bit", kRefused, "bit", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"codec2", kRefused, "c2", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"cavsvideo", kRefused, "cavs", kUnknown, kNoSubtitles, "", kUnmeasured, "cavsvideo", kRead},
    {"webm_chunk", kRefused, "chk", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"film_cpk", kRefused, "cpk", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"argo_cvg", kRefused, "cvg", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"dfpwm", kRefused, "dfpwm", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"dnxhd", kRefused, "dnxhd dnxhr", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"dirac", kRefused, "drc vc2", kUnknown, kNoSubtitles, "", kUnmeasured, "dirac", kRead},
    {"fits", kRefused, "fits", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"filmstrip", kRefused, "flm", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"g722", kRefused, "g722", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"g723_1", kRefused, "rco tco", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"gsm", kRefused, "gsm", kUnknown, kNoSubtitles, "", kUnmeasured, "gsm", kRead},
    {"gxf", kRefused, "gxf", kUnknown, kNoSubtitles, "", kUnmeasured, "gxf", kRead},
    {"h261", kRefused, "h261", kUnknown, kNoSubtitles, "", kUnmeasured, "h261", kRead},
    {"h263", kRefused, "h263", kUnknown, kNoSubtitles, "", kUnmeasured, "h263", kRead},
    {"ico", kRefused, "ico", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"ilbc", kRefused, "lbc", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"ircam", kRefused, "ircam sf", kUnknown, kNoSubtitles, "", kUnmeasured, "ircam", kRead},
    {"kvag", kRefused, "vag", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"latm", kRefused, "latm loas", kUnknown, kNoSubtitles, "", kUnmeasured, "loas", kRead},
    {"mmf", kRefused, "mmf", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"obu", kRefused, "obu", kUnknown, kNoSubtitles, "", kUnmeasured, "obu", kRead},
    {"oma", kRefused, "oma", kUnknown, kNoSubtitles, "", kUnmeasured, "oma", kRead},
    {"alp", kRefused, "pcm tun", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"rawvideo", kRefused, "rgb yuv", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"roq", kRefused, "roq", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"rso", kRefused, "rso", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"s8", kRefused, "sb", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"u8", kRefused, "ub", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"s16le", kRefused, "sw", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"u16le", kRefused, "uw", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"sbc", kRefused, "msbc sbc", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"sox", kRefused, "sox", kUnknown, kNoSubtitles, "", kUnmeasured, "sox", kRead},
    {"spdif", kRefused, "spdif", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"vc1", kRefused, "vc1", kUnknown, kNoSubtitles, "", kUnmeasured, "vc1", kRead},
    {"vc1test", kRefused, "rcv", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"voc", kRefused, "voc", kUnknown, kNoSubtitles, "", kUnmeasured, "voc", kRead},
    {"ass", kRefused, "ass ssa", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"jacosub", kRefused, "js jss", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"lrc", kRefused, "lrc", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"microdvd", kRefused, "sub", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"scc", kRefused, "scc", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"srt", kRefused, "srt", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"sup", kRefused, "sup", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"ttml", kRefused, "ttml", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    {"webvtt", kRefused, "vtt", kUnknown, kNoSubtitles, "", kUnmeasured, "", kNotRead},
    // Lists that name other files: refused on both sides.
    {"hls", kRefused, "m3u8", kUnknown, kNoSubtitles, "", kUnmeasured, "hls", kPlaylist},
    {"dash", kRefused, "mpd", kUnknown, kNoSubtitles, "", kUnmeasured, "dash", kPlaylist},
    {"ffmetadata", kRefused, "ffmeta", kUnknown, kNoSubtitles, "", kUnmeasured, "ffmetadata",
     kPlaylist},
    {"webm_dash_manifest", kRefused, "xml", kUnknown, kNoSubtitles, "", kUnmeasured,
     "webm_dash_manifest", kPlaylist},
    {"", kNoOutput, "", kUnknown, kNoSubtitles, "", kUnmeasured, "concat imf vobsub", kPlaylist},
    // Kinds only read.
    {"", kNoOutput, "", kUnknown, kNoSubtitles, "", kUnmeasured, "nsv nuv av1 smjpeg thp", kRead},
    {"", kNoOutput, "", kUnknown, kNoSubtitles, "", kUnmeasured,
     "ape tak mpc mpc8 dsf xwma shn qcp", kRead},
    // Sources that are no files.
    {"", kNoOutput, "", kUnknown, kNoSubtitles, "", kUnmeasured,
     "lavfi video4linux2 v4l2 x11grab alsa pulse fbdev oss jack kmsgrab openal libcdio "
     "iec61883 libdc1394",
     kDevice},
    {"", kNoOutput, "", kUnknown, kNoSubtitles, "", kUnmeasured, "rtsp sdp rtp mpjpeg", kNetwork},
});

}  // namespace

// The table as a span in row order. The rows with an empty muxer also have no endings, so neither
// lookup below returns them and only a walk over this span reaches them.
std::span<const Container> Containers::All() {
    return kContainers;
}

// Walks the list one token at a time, cutting at each single space; an empty list holds nothing.
// Example: for "mka mkv" and "mkv", the first token "mka" fails and the list shrinks to "mkv".
// There find gives npos, substr(0, npos) takes the whole rest, and it matches.
bool Containers::ListHolds(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const std::size_t space = list.find(' ');
        // Tokens are compared whole, so "mp" is not found in "mp3 mp4", and a name containing a
        // space can never match.
        if (list.substr(0, space) == name) {
            return true;
        }
        // Without the npos check, space + 1 would wrap to 0, substr(0) would give back the same
        // list, and the loop would never end.
        list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
    }
    return false;
}

// Matches the muxer name exactly and case-sensitively, so it must arrive in lower case as the rows
// hold it. When two rows share a muxer the earlier wins: "image2" gives the picture row, never the
// refused one after it.
const Container* Containers::FindMuxer(std::string_view muxer) {
    // An empty name would otherwise match the read-only rows, whose muxer field is empty.
    if (muxer.empty()) {
        return nullptr;
    }
    const auto found = std::find_if(kContainers.begin(), kContainers.end(),
                                    [muxer](const Container& row) { return row.muxer == muxer; });
    return found == kContainers.end() ? nullptr : &*found;
}

// Searches each row's endings in table order, so an ending listed twice maps to its first row:
// "webp" finds the animation row, not the picture-muxer row that also lists it. An ending is found
// wherever it is listed, even under another muxer's name: "vob" is on the svcd row, while the vob
// row lists no endings.
const Container* Containers::FindExtension(std::string_view extension) {
    if (extension.empty()) {
        return nullptr;
    }
    const auto found = std::find_if(
        kContainers.begin(), kContainers.end(),
        [extension](const Container& row) { return ListHolds(row.extensions, extension); });
    return found == kContainers.end() ? nullptr : &*found;
}

// A named muxer decides alone: if it is in no row the result is null even when the ending is
// known. The ending is read only when no muxer is named. Example: ("", "mkv") gives the matroska
// row, and ("matroska", "mp4") gives matroska too.
const Container* Containers::ForOutput(std::string_view muxer, std::string_view extension) {
    return muxer.empty() ? FindExtension(extension) : FindMuxer(muxer);
}

// Unmeasured rows carry zero fixed bytes, which is the test here. They and a null row both get
// kUnmeasuredOverhead: 32768 fixed bytes, 2000 a second and 3 percent of the payload. Example: the
// 3gp row's kIsoMedia is returned as it is, while 3g2, marked unmeasured, gets the fallback.
const Overhead& Containers::OverheadOf(const Container* container) {
    return container != nullptr && container->overhead.fixedBytes > 0 ? container->overhead
                                                                      : kUnmeasuredOverhead;
}
