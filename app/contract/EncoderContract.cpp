/*
 * Checks ffmpeg option words and their values against fixed allow-lists. Two tables map each word
 * to a Kind: kOptionKinds for the command builder's words, kExtraKinds for a profile's extra
 * words. Matches tests a value against its Kind with small character-level validators, and
 * Describe gives the phrase used in error messages. CheckExtraWords walks the extra words as
 * word-then-value pairs and stops at the first word that is not allowed or whose value fails.
 * OneLine escapes control bytes so a word can be quoted in a one-line message.
 */
#include "contract/EncoderContract.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

// Each option's value class; a word in neither table gets None, which Matches refuses and Describe
// leaves empty.
enum class Kind {
    None,         // no such word, or a word without a value
    Any,          // "-i": a path, always taken whole
    BitRate,      // 128000, 128k, 1.5M
    Bytes,        // 10000000: a whole number of bytes
    Count,        // a small whole number: channels, volume, bands, frames
    Signed,       // a whole number that may be negative: -cpu-used -4
    Decimal,      // 23, 18.5
    SampleRate,   // 44100
    FrameRate,    // 25, 29.97, 30000/1001
    Aspect,       // 16:9, 1.85
    FrameSize,    // 640*480 (or 640x480)
    Name,         // codec, pixel format, preset: letters, digits, "_" and "-" (not first)
    Format,       // a container that writes the one output file it is given
    Tag,          // a four-character code, or 0x and hex digits
    Pass,         // 1 or 2
    Level,        // 30, 3.1
    Color,        // 000000, black
    Flags,        // +faststart, +aic+mv4, -global
    Duration,     // 10, 2.5, 00:01:30.5
    CodecParams,  // key=value:key=value of the allow-listed encoder parameters
    MapSpec,      // a stream of the one input: 0, 0:a, 0:s:1, -0:d, 0:a?
    Metadata,     // key=text: a tag of the output, never read as a file
};

// One table entry: an exact option word, dash included, and the kind its value must have.
struct WordKind {
    std::string_view word;
    Kind kind;
};

// What the command builder writes, and what `convert` takes.
constexpr WordKind kOptionKinds[] = {
    {"-i", Kind::Any},           {"-ab", Kind::BitRate},       {"-ac", Kind::Count},
    {"-ar", Kind::SampleRate},   {"-acodec", Kind::Name},      {"-vol", Kind::Count},
    {"-vtag", Kind::Tag},        {"-pass", Kind::Pass},        {"-b", Kind::BitRate},
    {"-vcodec", Kind::Name},     {"-r", Kind::FrameRate},      {"-aspect", Kind::Aspect},
    {"-s", Kind::FrameSize},     {"-padtop", Kind::Count},     {"-padbottom", Kind::Count},
    {"-padleft", Kind::Count},   {"-padright", Kind::Count},   {"-padcolor", Kind::Color},
    {"-croptop", Kind::Count},   {"-cropbottom", Kind::Count}, {"-cropleft", Kind::Count},
    {"-cropright", Kind::Count}, {"-f", Kind::Format},         {"-coder", Kind::Name},
    {"-level", Kind::Level},     {"-sizelimit", Kind::Bytes},
};

// The encoder-tuning options a profile's extra words may use: what the shipped catalogue uses
// and the usual options of the H.264, HEVC, VP8/9, AAC, MP3, Vorbis and Opus encoders and of the
// MP4 and GIF muxers. None of them names a file or a filter.
constexpr WordKind kExtraKinds[] = {
    {"-crf", Kind::Decimal},
    {"-qp", Kind::Count},
    {"-b:v", Kind::BitRate},
    {"-b:a", Kind::BitRate},
    {"-maxrate", Kind::BitRate},
    {"-minrate", Kind::BitRate},
    {"-bufsize", Kind::BitRate},
    {"-muxrate", Kind::BitRate},
    {"-q:v", Kind::Decimal},
    {"-q:a", Kind::Decimal},
    {"-qscale:v", Kind::Decimal},
    {"-qscale:a", Kind::Decimal},
    {"-aq", Kind::Decimal},
    {"-qmin", Kind::Count},
    {"-qmax", Kind::Count},
    {"-g", Kind::Count},
    {"-keyint_min", Kind::Count},
    {"-bf", Kind::Count},
    {"-refs", Kind::Count},
    {"-sc_threshold", Kind::Signed},
    {"-threads", Kind::Count},
    {"-trellis", Kind::Count},
    {"-preset", Kind::Name},
    {"-tune", Kind::Name},
    {"-profile:v", Kind::Name},
    {"-profile:a", Kind::Name},
    {"-level:v", Kind::Level},
    {"-pix_fmt", Kind::Name},
    {"-x264-params", Kind::CodecParams},
    {"-x265-params", Kind::CodecParams},
    {"-x264opts", Kind::CodecParams},
    {"-deadline", Kind::Name},
    {"-quality", Kind::Name},
    {"-cpu-used", Kind::Signed},
    {"-row-mt", Kind::Count},
    {"-tile-columns", Kind::Count},
    {"-tile-rows", Kind::Count},
    {"-frame-parallel", Kind::Count},
    {"-auto-alt-ref", Kind::Count},
    {"-lag-in-frames", Kind::Count},
    {"-aq-mode", Kind::Count},
    {"-compression_level", Kind::Count},
    {"-cutoff", Kind::Count},
    {"-vbr", Kind::Name},
    {"-application", Kind::Name},
    {"-frame_duration", Kind::Decimal},
    {"-movflags", Kind::Flags},
    {"-flags", Kind::Flags},
    {"-packetsize", Kind::Count},
    {"-frames:v", Kind::Count},
    {"-update", Kind::Count},
    {"-loop", Kind::Signed},
    {"-t", Kind::Duration},
    {"-strict", Kind::Name},
    {"-fps_mode", Kind::Name},
    {"-color_primaries", Kind::Name},
    {"-color_trc", Kind::Name},
    {"-colorspace", Kind::Name},
    {"-color_range", Kind::Name},
    // Stream choice within the one input; convert chooses these itself when they are absent.
    {"-map", Kind::MapSpec},
    {"-map_metadata", Kind::Signed},
    {"-map_chapters", Kind::Signed},
    {"-metadata", Kind::Metadata},
    {"-c:s", Kind::Name},
};

// Extra options without a value.
constexpr std::string_view kExtraFlags[] = {"-shortest", "-sn", "-dn"};

// Encoder parameters inside -x264-params and -x265-params that only tune the encoder: stats,
// analysis, CSV, quantiser and zone files, reconstructed output and the like are not among them.
constexpr std::string_view kCodecParams[] = {
    "keyint",
    "min-keyint",
    "scenecut",
    "bframes",
    "b-adapt",
    "b-pyramid",
    "ref",
    "rc-lookahead",
    "aq-mode",
    "aq-strength",
    "psy-rd",
    "psy-rdoq",
    "deblock",
    "me",
    "subme",
    "merange",
    "trellis",
    "no-fast-pskip",
    "crf",
    "qp",
    "qpmin",
    "qpmax",
    "vbv-maxrate",
    "vbv-bufsize",
    "level",
    "level-idc",
    "threads",
    "lookahead-threads",
    "sliced-threads",
    "nal-hrd",
    "force-cfr",
    "colorprim",
    "transfer",
    "colormatrix",
    "range",
    "log-level",
    "sao",
    "no-sao",
    "strong-intra-smoothing",
    "rdoq-level",
    "ctu",
    "pools",
    "frame-threads",
    "wpp",
    "open-gop",
    "no-open-gop",
    "weightb",
    "weightp",
    "mbtree",
    "no-mbtree",
    "cabac",
    "no-cabac",
    "8x8dct",
    "partitions",
    "direct",
    "slices",
    "intra-refresh",
    "repeat-headers",
    "aud",
    "hrd",
    "chromaloc",
    "rect",
    "amp",
    "early-skip",
};

// Containers that do not write the one file they are given: they write further files named
// after it (segments, playlists, image sequences of a pattern) or open outputs of their own.
constexpr std::string_view kRefusedFormats[] = {
    "tee",        "segment",         "stream_segment", "ssegment",           "hls",  "dash", "fifo",
    "fifo_test",  "smoothstreaming", "webm_chunk",     "webm_dash_manifest", "rtsp", "sap",  "rtp",
    "rtp_mpegts",
};

// Colour names are taken as ASCII letters only, up to 32 of them; whether ffmpeg knows the name is
// not checked here.
constexpr std::string_view kColorNames = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

bool IsAlnum(char c) {
    return IsDigit(c) || IsLower(c) || (c >= 'A' && c <= 'Z');
}

// 1 to maxDigits digits.
bool IsDigits(std::string_view text, std::size_t maxDigits) {
    // Example: IsDigits("44100", 7) holds, while "" and "12345678" do not; no sign or dot is
    // allowed.
    return !text.empty() && text.size() <= maxDigits &&
           std::all_of(text.begin(), text.end(), IsDigit);
}

// Digits, then optionally "." and digits.
bool IsDecimal(std::string_view text, std::size_t maxDigits) {
    // Only the first dot splits, so a second dot lands in the fraction and fails there. "18.5"
    // passes, but ".5" and "5." fail, since each side needs at least one digit; the fraction may
    // have at most 6.
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) {
        return IsDigits(text, maxDigits);
    }
    return IsDigits(text.substr(0, dot), maxDigits) && IsDigits(text.substr(dot + 1), 6);
}

// The first character must be a letter or digit, so a name can never begin with "-".
bool IsName(std::string_view text) {
    return !text.empty() && text.size() <= 64 && IsAlnum(text.front()) &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return IsAlnum(c) || c == '_' || c == '-'; });
}

bool IsBitRate(std::string_view text) {
    // Strips at most one prefix letter, k, m or g in either case, then needs a decimal of up to 12
    // whole digits: "1.5M" and "128k" pass, "128Ki" and "128kB" do not.
    if (!text.empty() && std::string_view("kKmMgG").find(text.back()) != std::string_view::npos) {
        text.remove_suffix(1);
    }
    return IsDecimal(text, 12);
}

// [+-]name, then +name or -name: "+faststart", "+aic+mv4", "-global".
bool IsFlags(std::string_view text) {
    if (text.empty() || text.size() > 128) {
        return false;
    }
    std::size_t nameLength = 0;
    // A leading + or - is skipped; after it, each sign must close a non-empty name of lower-case
    // letters, digits and _. Example: "+aic+mv4" reads "aic", then "mv4". "++x" fails at the
    // second sign, and "+a+" fails at the end with an empty last name.
    for (std::size_t i = text.front() == '+' || text.front() == '-' ? 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' || c == '-') {
            if (nameLength == 0) {
                return false;
            }
            nameLength = 0;
        } else if (IsLower(c) || IsDigit(c) || c == '_') {
            ++nameLength;
        } else {
            return false;
        }
    }
    return nameLength > 0;
}

bool IsDuration(std::string_view text) {
    // Seconds, or [[hh:]mm:]ss with an optional fraction.
    std::size_t colons = 0;
    std::size_t start = 0;
    while (true) {
        const auto colon = text.find(':', start);
        // When no colon is left, colon - start is a huge unsigned count that substr clamps, so
        // part is the whole rest.
        const std::string_view part = text.substr(start, colon - start);
        if (colon == std::string_view::npos) {
            // Only the last part may carry a fraction: "00:01:30.5" has two digit parts, then
            // 30.5. "1:2:3:4" fails at its third colon, and the empty part in "1::2" fails
            // IsDigits.
            return colons <= 2 && IsDecimal(part, 9);
        }
        if (!IsDigits(part, 9) || ++colons > 2) {
            return false;
        }
        start = colon + 1;
    }
}

// Splits at each colon into pairs, each a key from kCodecParams, alone or as key=value. A value
// may be up to 32 letters, digits and . , + - _. Example: "keyint=48:no-cabac" passes,
// "keyint=48:" fails on its empty last key, and "stats=x" fails because stats is not listed.
bool IsCodecParams(std::string_view text) {
    if (text.empty() || text.size() > 512) {
        return false;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto colon = text.find(':', start);
        const std::string_view pair = text.substr(start, colon - start);
        const auto equals = pair.find('=');
        const std::string_view key = pair.substr(0, equals);
        if (std::find(std::begin(kCodecParams), std::end(kCodecParams), key) ==
            std::end(kCodecParams)) {
            return false;
        }
        if (equals != std::string_view::npos) {
            const std::string_view value = pair.substr(equals + 1);
            const bool plain =
                !value.empty() && value.size() <= 32 &&
                std::all_of(value.begin(), value.end(), [](char c) {
                    return IsAlnum(c) || c == '.' || c == ',' || c == '+' || c == '-' || c == '_';
                });
            if (!plain) {
                return false;
            }
        }
        if (colon == std::string_view::npos) {
            return true;
        }
        start = colon + 1;
    }
    // Each pass either returns or moves start past a colon, and an empty key at the end fails
    // first, so this line is not reached.
    return false;
}

// An optional leading - and trailing ? are peeled first. Then comes an input index of up to 3
// digits, optionally a type letter and a stream number of up to 3 digits. "-0:d", "0:a?" and
// "0:s:1" pass; "0:v:" fails on its empty number, and "0:x" on its type.
bool IsMapSpec(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.back() == '?') {
        text.remove_suffix(1);
    }
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return IsDigits(text, 3);
    }
    const std::string_view rest = text.substr(colon + 1);
    const bool type =
        !rest.empty() && std::string_view("vVasdt").find(rest.front()) != std::string_view::npos;
    return IsDigits(text.substr(0, colon), 3) && type &&
           (rest.size() == 1 || (rest[1] == ':' && IsDigits(rest.substr(2), 3)));
}

// Every Kind has a case that returns, so the final return is reached only for a value outside the
// enum.
bool Matches(Kind kind, std::string_view value) {
    switch (kind) {
        case Kind::None:
            return false;
        case Kind::Any:
            return true;
        case Kind::BitRate:
            return IsBitRate(value);
        case Kind::Bytes:
            return IsDigits(value, 15);
        case Kind::Count:
            return IsDigits(value, 6);
        case Kind::Signed:
            // A single leading minus is dropped before the digit check: "-4" passes, while "-" and
            // "--4" do not.
            return IsDigits(!value.empty() && value.front() == '-' ? value.substr(1) : value, 6);
        case Kind::Decimal:
            return IsDecimal(value, 6);
        case Kind::SampleRate:
            return IsDigits(value, 7);
        case Kind::FrameRate: {
            const auto slash = value.find('/');
            // A rate is a decimal or a ratio of two decimals: "25", "29.97" and "30000/1001" all
            // pass.
            return slash == std::string_view::npos ? IsDecimal(value, 6)
                                                   : IsDecimal(value.substr(0, slash), 6) &&
                                                         IsDecimal(value.substr(slash + 1), 6);
        }
        case Kind::Aspect: {
            const auto colon = value.find(':');
            // A decimal aspect has at most 4 whole digits; a ratio needs two whole numbers of up
            // to 6 digits each. "1.85" and "16:9" pass, "1.5:1" does not.
            return colon == std::string_view::npos ? IsDecimal(value, 4)
                                                   : IsDigits(value.substr(0, colon), 6) &&
                                                         IsDigits(value.substr(colon + 1), 6);
        }
        case Kind::FrameSize: {
            // Either * or a lower-case x separates width and height, each up to 5 digits:
            // "640x480" passes, "640X480" does not.
            const auto separator = value.find_first_of("*x");
            return separator != std::string_view::npos && IsDigits(value.substr(0, separator), 5) &&
                   IsDigits(value.substr(separator + 1), 5);
        }
        case Kind::Name:
            return IsName(value);
        case Kind::Format:
            // Stricter than Name: only lower case, digits and _, and not in kRefusedFormats, so
            // "mp4" passes while "segment" and "MP4" fail.
            return IsName(value) &&
                   std::all_of(value.begin(), value.end(),
                               [](char c) { return IsLower(c) || IsDigit(c) || c == '_'; }) &&
                   std::find(std::begin(kRefusedFormats), std::end(kRefusedFormats), value) ==
                       std::end(kRefusedFormats);
        case Kind::Tag:
            // A value longer than "0x" that starts with it needs 1 to 8 hex digits after it.
            // Anything else may be up to 4 letters, digits, _ or ., such as "XVID" or "avc1".
            if (value.size() > 2 && value.substr(0, 2) == "0x") {
                return value.size() <= 10 &&
                       std::all_of(value.begin() + 2, value.end(), [](char c) {
                           return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                       });
            }
            return !value.empty() && value.size() <= 4 &&
                   std::all_of(value.begin(), value.end(),
                               [](char c) { return IsAlnum(c) || c == '_' || c == '.'; });
        case Kind::Pass:
            return value == "1" || value == "2";
        case Kind::Level:
            return IsDecimal(value, 3);
        case Kind::Color:
            // Six hex digits are tried first, so "abcdef" is read as a hex colour; anything else
            // must be letters only.
            if (value.size() == 6 && std::all_of(value.begin(), value.end(), [](char c) {
                    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                })) {
                return true;
            }
            return !value.empty() && value.size() <= 32 &&
                   value.find_first_not_of(kColorNames) == std::string_view::npos;
        case Kind::Flags:
            return IsFlags(value);
        case Kind::Duration:
            return IsDuration(value);
        case Kind::CodecParams:
            return IsCodecParams(value);
        case Kind::MapSpec:
            return IsMapSpec(value);
        case Kind::Metadata: {
            const auto equals = value.find('=');
            // The key, before the first =, must be non-empty letters, digits or _. The rest may be
            // any printable text, further = signs and bytes above 0x7F included, but no control
            // byte and no more than 1024 characters in all. "title=My Film" passes; "=x" and a
            // value with a newline fail.
            return equals != std::string_view::npos && equals > 0 && value.size() <= 1024 &&
                   std::all_of(value.begin(), value.begin() + static_cast<long>(equals),
                               [](char c) { return IsAlnum(c) || c == '_'; }) &&
                   std::none_of(value.begin(), value.end(), [](char c) {
                       return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                   });
        }
    }
    return false;
}

// These phrases fill the "expected ..." part of CheckExtraWords' message and DescribeOptionValue's
// answer; None gives an empty view.
std::string_view Describe(Kind kind) {
    switch (kind) {
        case Kind::None:
            return {};
        case Kind::Any:
            return "a path";
        case Kind::BitRate:
            return "a bit rate such as 128000 or 128k";
        case Kind::Bytes:
            return "a number of bytes";
        case Kind::Count:
            return "a whole number";
        case Kind::Signed:
            return "a whole number";
        case Kind::Decimal:
            return "a number";
        case Kind::SampleRate:
            return "a sample rate in Hz";
        case Kind::FrameRate:
            return "a frame rate such as 25 or 30000/1001";
        case Kind::Aspect:
            return "an aspect such as 16:9 or 1.85";
        case Kind::FrameSize:
            return "a frame size such as 640*480";
        case Kind::Name:
            return "a name of letters, digits, _ and -";
        case Kind::Format:
            return "a container name that writes one file";
        case Kind::Tag:
            return "a four-character code";
        case Kind::Pass:
            return "1 or 2";
        case Kind::Level:
            return "a level such as 30 or 3.1";
        case Kind::Color:
            return "six hex digits or a colour name of letters";
        case Kind::Flags:
            return "flags such as +faststart";
        case Kind::Duration:
            return "a duration in seconds or hh:mm:ss";
        case Kind::CodecParams:
            return "key=value pairs of known encoder parameters";
        case Kind::MapSpec:
            return "a stream of the input such as 0:a";
        case Kind::Metadata:
            return "key=text";
    }
    return {};
}

// A linear search for an exact, case-sensitive word; the first entry wins, and a word absent from
// the range gives None.
Kind KindOf(const WordKind* begin, const WordKind* end, std::string_view word) {
    const auto found =
        std::find_if(begin, end, [word](const WordKind& entry) { return entry.word == word; });
    return found == end ? Kind::None : found->kind;
}

Kind OptionKind(std::string_view word) {
    return KindOf(std::begin(kOptionKinds), std::end(kOptionKinds), word);
}

Kind ExtraKind(std::string_view word) {
    return KindOf(std::begin(kExtraKinds), std::end(kExtraKinds), word);
}

}  // namespace

// Only kOptionKinds is consulted, so an extra word such as "-crf" gives false here whatever its
// value.
bool EncoderContract::IsOptionValue(std::string_view word, std::string_view value) {
    return Matches(OptionKind(word), value);
}

std::string_view EncoderContract::DescribeOptionValue(std::string_view word) {
    const Kind kind = OptionKind(word);
    // Falls back to kExtraKinds, so a word from either table gets a phrase; a word in neither gets
    // an empty view.
    return Describe(kind != Kind::None ? kind : ExtraKind(word));
}

bool EncoderContract::IsExtraFlag(std::string_view word) {
    return std::find(std::begin(kExtraFlags), std::end(kExtraFlags), word) != std::end(kExtraFlags);
}

// Returns an empty string when every word passes, else a message for the first failure. Example:
// {"-preset", "slow", "-shortest", "-crf", "18"} passes, with the flag taking no value, while
// {"-crf"} gives "option -crf needs a value".
std::string EncoderContract::CheckExtraWords(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (IsExtraFlag(word)) {
            continue;
        }
        const Kind kind = ExtraKind(word);
        if (kind == Kind::None) {
            // A lone "-", or any word not starting with -, gets the "unexpected word" message
            // rather than the option one.
            if (word.size() > 1 && word.front() == '-') {
                return "option " + word + " is not allowed among the extra words";
            }
            return "unexpected word \"" + word + "\" among the extra words";
        }
        if (i + 1 >= words.size()) {
            return "option " + word + " needs a value";
        }
        // The value is consumed whatever it looks like, so in "-crf -preset" the word "-preset" is
        // judged as a Decimal and fails.
        const std::string& value = words[++i];
        if (!Matches(kind, value)) {
            return "bad value for " + word + ": \"" + value + "\" (expected " +
                   std::string(Describe(kind)) + ")";
        }
    }
    return {};
}

// Bytes below 0x20, and 0x7F, become \xNN in upper-case hex, so a newline becomes \x0A; every
// other byte, those above 0x7F included, is kept.
std::string EncoderContract::OneLine(std::string_view text) {
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Four characters plus the terminating NUL fill the buffer exactly.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    return line;
}
