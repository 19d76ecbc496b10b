#pragma once

#include <span>
#include <string_view>

// Every container Morvane knows, one row each: what ffmpeg calls its muxer, the names it writes
// with it, whether a conversion may write it, which streams go into it, the encoder ffmpeg gives
// its video when none is named, its own bytes around the payload, and the demuxers that read it
// with whether a source of that kind is read. The output check, the stream mapping, the option
// translator, the size planner and the input policy all read this one table: a new container
// is one row.
class Containers {
public:
    // What writing it gives.
    enum class Output {
        None,     // no muxer: a kind that is only read (or refused as a source)
        File,     // the one plain file it is given
        Picture,  // the picture muxer: one picture of the name's kind, under that one name
        Refused,  // a device, network or playlist muxer, a raw stream of a kind the check cannot
                  // bound, or a name the picture muxer cannot make one picture of
    };
    // Which of the source's streams go into it (StreamMapping).
    enum class Streams {
        Unknown,       // ffmpeg's own choice
        SeveralAudio,  // the first video, every decodable sound stream
        OneAudio,      // the first video, one sound stream
        VideoAlone,    // a picture or an animation: the first video stream only
    };
    // How it carries the source's subtitles.
    enum class Subtitles {
        None,
        AsTheyAre,  // copies SubRip, ASS, WebVTT and the picture formats; other text as SubRip
        MovText,    // text rewritten as mov_text
        WebVtt,     // text rewritten as WebVTT
    };
    // Whether a source whose demuxer is named in the row is read.
    enum class Input {
        None,      // no demuxer of its own in the row
        Read,      // an everyday file: allowed
        Playlist,  // a list that names other files
        Device,    // a capture device or a generated source
        Network,   // a network stream description
    };
    // The container's own bytes: a fixed part (headers, tags, the start of the index), a part
    // that grows with the length and a part that grows with the payload. All zero when not
    // measured.
    struct Overhead {
        long long fixedBytes;
        double bytesPerSecond;
        double payloadShare;
    };
    struct Container {
        std::string_view muxer;  // ffmpeg's muxer name; empty for a kind only read
        Output output;
        std::string_view extensions;  // names (lower case, space-separated) ffmpeg writes with
                                      // this muxer when none is named
        Streams streams;
        Subtitles subtitles;
        std::string_view videoEncoder;  // what ffmpeg encodes video with when none is named
        Overhead overhead;
        std::string_view demuxers;  // the input side's names for the kind, space-separated
        Input input;
    };

    // The muxer that writes single pictures and takes its file's kind from the name.
    static constexpr std::string_view kPictureMuxer = "image2";
    // What the planner counts for a container not measured: the dearest of the common ones.
    static constexpr Overhead kUnmeasuredOverhead = {32768, 2000, 0.03};

    static std::span<const Container> All();
    // The row of the muxer (lower case); null for a muxer in no row.
    static const Container* FindMuxer(std::string_view muxer);
    // The row ffmpeg writes a name of that ending (lower case, without the dot) with; null for
    // an ending in no row.
    static const Container* FindExtension(std::string_view extension);
    // The row of an output: the muxer named, else the one of the name's ending. Null when
    // neither is in a row.
    static const Container* ForOutput(std::string_view muxer, std::string_view extension);
    // Whether the space-separated list holds the name.
    static bool ListHolds(std::string_view list, std::string_view name);
    // The row's overhead, or kUnmeasuredOverhead for no row or an unmeasured one.
    static const Overhead& OverheadOf(const Container* container);
};
