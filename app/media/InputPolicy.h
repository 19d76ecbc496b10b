#pragma once

#include <string>
#include <vector>

// Which inputs the media libraries may read, in one place: the probe and the ffmpeg that
// `convert` runs both get the same lists, the demuxers of the containers table. A source is read as
// the one local file it is: the demuxers of everyday audio, video and picture files are allowed,
// and every demuxer that opens further files (playlists, concat lists, index files beside their
// data), reads a device or the network, or builds media from a description is not.
class InputPolicy {
public:
    // Why a demuxer is not allowed.
    enum class Refusal : int {
        None = 0,
        Playlist,  // a playlist or list that names other files
        Device,    // a capture device or a generated source
        Network,   // a network stream description
        Unknown,   // any other kind: the list allows only everyday files
    };

    // The protocols a source may be read through: a local file only. A FIFO is read through
    // the file protocol too, so "pipe:" (standard input) is never needed.
    static const std::string& ProtocolWhitelist();
    // The allowed demuxers, comma-separated, as libavformat's format_whitelist takes them.
    static const std::string& FormatWhitelist();
    // Whether a demuxer, by libavformat's name for it ("mov,mp4,m4a,3gp,3g2,mj2": any one of
    // the names), is allowed.
    static bool IsAllowed(const std::string& demuxerNames);
    static Refusal Classify(const std::string& demuxerNames);
    // Words that follow the source's name and a colon: "a playlist that names other files; ...".
    static std::string Describe(Refusal refusal);

    // The demuxer option that makes the image demuxer read exactly the named file, never a
    // numbered sequence ("frame%d.png" is one file, not frame1.png, frame2.png, ...).
    static constexpr const char* kPatternOption = "pattern_type";
    static constexpr const char* kPatternNone = "none";
    // The name that opens a picture that no single-picture demuxer knows.
    static constexpr const char* kImageDemuxer = "image2";

    // ffmpeg's input options for a source, to stand before its "-i": the two whitelists and,
    // when the probe found the source's demuxer, that demuxer by name, so that ffmpeg reads it
    // exactly as the probe did. Without one (a source that cannot be read twice, such as a
    // pipe) the image demuxer is left out, as ffmpeg's own choice of it could read a sequence.
    static std::vector<std::string> FfmpegInputOptions(const std::string& probedDemuxer);
};
