#pragma once

#include <span>
#include <string_view>

// Every option word the encoder program knows by name, one row each: the words the command
// builder writes, the ffmpeg options that take no value (so that a walk over the profile's extra
// words stays in step with ffmpeg's own reading of them), and the options whose value is
// bounded or which reach outside the conversion. An option that is in no row is an ordinary
// encoder or muxer option that takes one value of any kind.
//
// The builder's word list, the value rules of the catalogue check and of `convert`, and
// `convert`'s translation all read this one table.
class EncoderWords {
public:
    // What a word's value is, or why the word is refused.
    enum class Kind {
        Flag,           // takes no value
        Text,           // any one-word value
        Input,          // a path to read: the one source, written by the builder alone
        Muxer,          // an output container: only muxers that write one plain file
        Codec,          // an encoder name: no hardware encoder, which opens a device
        BitRate,        // bits per second, with an optional k, M or G
        SampleRate,     // Hz
        FrameRate,      // frames per second: a number, a ratio or one of ffmpeg's names
        FrameSize,      // W*H (or WxH)
        Threads,        // a thread count
        FrameCount,     // frames to write: at most one into a picture
        Update,         // the picture muxer's overwrite switch: only 1
        Flags,          // codec flags: the two-pass log is the builder's "-pass" alone
        Pass,           // the two-pass word: its log stays in the private folder
        EncoderParams,  // key=value:... handed to an encoder library
        Number,         // a whole number the translator works with (bands, volume)
        ByteCount,      // the most bytes the output may hold: digits only
        Colour,         // a colour name or six hex digits, placed inside a filter
        Metadata,       // key=text, never opened
        // Refused wherever they stand:
        OpensFile,  // opens, writes or names a file or URL of its own
        Filter,     // builds a filter graph, which may open files and devices
        Device,     // opens a device
        SetsMuxer,  // chooses a container behind the -f check
    };
    // Where a word may stand.
    enum Where : unsigned {
        kNowhere = 0,
        kBuilder = 1,  // the command builder writes it
        kExtra = 2,    // the profile's extra words may hold it
    };

    // The words the command builder writes. Its rows below are made of these constants, so
    // the builder and the table name each word once.
    static constexpr std::string_view kInput = "-i";
    static constexpr std::string_view kAudioBitRate = "-ab";
    static constexpr std::string_view kAudioChannels = "-ac";
    static constexpr std::string_view kSampleRate = "-ar";
    static constexpr std::string_view kAudioCodec = "-acodec";
    static constexpr std::string_view kVolume = "-vol";
    static constexpr std::string_view kNoAudio = "-an";
    static constexpr std::string_view kVideoTag = "-vtag";
    static constexpr std::string_view kPass = "-pass";
    static constexpr std::string_view kSameQuality = "-sameq";
    static constexpr std::string_view kVideoBitRate = "-b";
    static constexpr std::string_view kVideoCodec = "-vcodec";
    static constexpr std::string_view kFrameRate = "-r";
    static constexpr std::string_view kAspect = "-aspect";
    static constexpr std::string_view kFrameSize = "-s";
    static constexpr std::string_view kPadTop = "-padtop";
    static constexpr std::string_view kPadBottom = "-padbottom";
    static constexpr std::string_view kPadLeft = "-padleft";
    static constexpr std::string_view kPadRight = "-padright";
    static constexpr std::string_view kPadColour = "-padcolor";
    static constexpr std::string_view kCropTop = "-croptop";
    static constexpr std::string_view kCropBottom = "-cropbottom";
    static constexpr std::string_view kCropLeft = "-cropleft";
    static constexpr std::string_view kCropRight = "-cropright";
    static constexpr std::string_view kInterlaced = "-ilme";
    static constexpr std::string_view kDeinterlace = "-deinterlace";
    static constexpr std::string_view kNoVideo = "-vn";
    static constexpr std::string_view kFormat = "-f";
    static constexpr std::string_view kCoder = "-coder";
    static constexpr std::string_view kLevel = "-level";
    static constexpr std::string_view kOverwrite = "-y";
    // The size limit is the encoder program's own to keep; ffmpeg never sees it.
    static constexpr std::string_view kSizeLimit = "-sizelimit";

    // Values of a catalogue key that the builder reads itself and never writes.
    static constexpr std::string_view kDefaultValue = "default";
    static constexpr std::string_view kOriginalValue = "original";
    static constexpr std::string_view kSameQualityValue = "sameq";

    struct Word {
        std::string_view word;
        bool takesValue;
        Kind kind;
        unsigned where;
        // The catalogue key whose value the builder writes after the word as it stands; empty
        // for a word it writes for other reasons, or not at all.
        std::string_view key = {};
        // The key's values the builder reads itself (kDefaultValue, ...), never written, and
        // whether it compares them ignoring letter case.
        std::span<const std::string_view> builderValues = {};
        bool anyCase = false;
    };

    // Every row.
    static std::span<const Word> All();
    // The row of the word, looked up without its stream specifier ("-b:a" is "-b", "-c:v:0"
    // is "-c"); a "-no" form of a flag ("-nostdin") is that flag's row. Null for a word in no
    // row.
    static const Word* Find(std::string_view word);
    // The row of the word exactly as the builder writes it; null when the builder does not
    // write it.
    static const Word* FindBuilderWord(std::string_view word);
    // Whether a refused kind.
    static bool IsRefused(Kind kind);
    // Why a word of a refused kind is refused, in words for a message.
    static std::string_view DescribeRefusal(Kind kind);
    // Whether the value is one the row's key means for the builder alone (builderValues).
    static bool IsBuilderValue(const Word& row, std::string_view value);
};
