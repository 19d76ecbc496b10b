/*
 * Checks the option words and values the encoder takes from outside (extra words and a picture's
 * words) against fixed rules before they go into an ffmpeg command. CheckExtraWords walks the
 * words, looks each one up in EncoderWords, refuses shapes and kinds that are not allowed, and
 * hands each value to CheckValue. CheckValue picks a check by the word's Kind: bounded numbers,
 * frame sizes, thread counts, encoder parameter strings, or a general path-or-URL test. Every
 * check returns an empty string when the value passes, or a message otherwise. OneLine escapes
 * control bytes so that no message breaks the encoder's line protocol.
 */
#include "contract/EncoderWordCheck.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <thread>

#include "contract/BitRate.h"
#include "contract/EncoderWords.h"
#include "contract/OutputFormats.h"

namespace {

using Kind = EncoderWords::Kind;

// URL schemes ffmpeg opens in place of a file.
constexpr auto kProtocols = std::to_array<std::string_view>({
    "file",
    "pipe",
    "fd",
    "http",
    "https",
    "httpproxy",
    "tcp",
    "tls",
    "udp",
    "udplite",
    "unix",
    "rtmp",
    "rtmpe",
    "rtmps",
    "rtmpt",
    "rtmpte",
    "rtmpts",
    "rtp",
    "srtp",
    "srt",
    "sctp",
    "ftp",
    "gopher",
    "gophers",
    "concat",
    "concatf",
    "subfile",
    "data",
    "crypto",
    "cache",
    "async",
    "tee",
    "hls",
    "icecast",
    "mmsh",
    "mmst",
    "md5",
    "prompeg",
    "zmq",
    "ipfs",
    "ipns",
    "rist",
    "smb",
    "sftp",
    "bluray",
    "ffrtmpcrypt",
    "android_content",
});

// Names in a hardware encoder's name: such an encoder opens a device of the machine.
constexpr auto kHardwareCodecs = std::to_array<std::string_view>({
    "vaapi",
    "qsv",
    "nvenc",
    "amf",
    "v4l2",
    "omx",
    "vulkan",
    "mediacodec",
    "videotoolbox",
    "rkmpp",
    "cuvid",
    "mmal",
    "_mf",
});

// Words in the keys of an encoder library's parameters that read or write files: stats and
// analysis files, CSV logs, quantiser and matrix files, reconstructed output, the two-pass state.
constexpr auto kFileParameterWords = std::to_array<std::string_view>({
    "stats",
    "file",
    "csv",
    "analysis",
    "recon",
    "dump",
    "pass",
    "qpfile",
    "dhdr10",
    "scaling-list",
    "fpf",
    "output",
    "input",
});

// Parameters of an encoder library that count threads.
constexpr auto kThreadParameters = std::to_array<std::string_view>({
    "threads",
    "lookahead-threads",
    "frame-threads",
    "pools",
    "numa-pools",
    "lp",
});

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// At most nine digits keeps the number below 10^9, so it always fits an int when parsed; the empty
// text is not digits.
bool IsDigits(std::string_view text) {
    return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), IsDigit);
}

// A name such as "ntsc", "auto" or "Original": ffmpeg reads it as one of its named values, all
// within the bounds, or refuses it.
bool IsName(std::string_view text) {
    // The first character must be a letter, and the rest letters, '_' or '-': "ntsc" and "yuv-x"
    // pass, but "1x", "_a" and any name with a digit fail.
    return !text.empty() && IsLetter(text.front()) &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return IsLetter(c) || c == '_' || c == '-'; });
}

bool ParseNumber(std::string_view text, double& value) {
    // A leading '+' and the empty text are refused outright; the rest must be read completely, so
    // "25fps" fails.
    if (text.empty() || text.front() == '+') {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    // value == value is false only for NaN, so a "nan" that from_chars reads is refused; "inf" is
    // read and left to the caller's bound.
    return failure == std::errc() && stop == end && value == value;
}

// A number, or a ratio of two with "/" or ":".
bool ParseRatio(std::string_view text, double& value) {
    // The first '/' or ':' splits the text: "30000/1001" gives about 29.97, and "16:9" gives about
    // 1.78.
    const auto separator = text.find_first_of("/:");
    if (separator == std::string_view::npos) {
        return ParseNumber(text, value);
    }
    double numerator = 0;
    double denominator = 0;
    if (!ParseNumber(text.substr(0, separator), numerator) ||
        !ParseNumber(text.substr(separator + 1), denominator)) {
        return false;
    }
    // A zero denominator yields 0 rather than a division, so "1/0" reads as 0 and passes any upper
    // bound.
    value = denominator == 0 ? 0 : numerator / denominator;
    return true;
}

// Whether the value is a path or a URL: ffmpeg options that take either are refused by their
// word, and a value of another option that looks like one is refused as well, as no option an
// ordinary profile needs takes one.
bool NamesPathOrUrl(std::string_view value) {
    // A "://" or a backslash anywhere counts as a path or URL, whatever else the value holds.
    if (value.find("://") != std::string_view::npos || value.find('\\') != std::string_view::npos) {
        return true;
    }
    // "/" stands in ratios of numbers ("30000/1001", "1/25"), never in a path there.
    if (value.find('/') != std::string_view::npos &&
        !std::all_of(value.begin(), value.end(),
                     [](char c) { return IsDigit(c) || c == '/' || c == '.' || c == ':'; })) {
        return true;
    }
    // The text before the first colon is matched against the protocol list in lower case: "HTTP:x"
    // gives "http" and is refused, while "1:1" gives "1" and passes.
    const auto colon = value.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string scheme(value.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return std::find(kProtocols.begin(), kProtocols.end(), scheme) != kProtocols.end();
}

// For example Bad("-r", "x", "a frame rate that can be read") gives: bad value for -r: "x" (a
// frame rate that can be read).
std::string Bad(std::string_view word, std::string_view value, std::string_view why) {
    return "bad value for " + std::string(word) + ": \"" + std::string(value) + "\" (" +
           std::string(why) + ")";
}

// The bound is printed with no decimals, so 192000.0 becomes "192000".
std::string BoundText(double bound) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", bound);
    return text;
}

// A number within the bound or a name; anything else is a formula or a shape that cannot be
// bounded here.
std::string CheckBounded(std::string_view word, std::string_view value, double bound,
                         bool (*parse)(std::string_view, double&), std::string_view what,
                         std::string_view units = {}) {
    // A name skips the bound, since ffmpeg either knows it as one of its named values or refuses
    // it.
    if (IsName(value)) {
        return {};
    }
    double number = 0;
    if (!parse(value, number)) {
        return Bad(word, value,
                   std::string(what) + " that can be read" +
                       (units.empty() ? std::string() : ": " + std::string(units)));
    }
    // Only the upper bound is checked here, so a negative number that parses passes.
    if (number > bound) {
        return Bad(word, value, std::string(what) + " of at most " + BoundText(bound));
    }
    return {};
}

// "auto" passes; anything else must be a plain int from 0 to MaxThreads(). A "-1" is read and then
// refused by count < 0.
std::string CheckThreads(std::string_view word, std::string_view value) {
    if (value == "auto") {
        return {};
    }
    const int most = EncoderWordCheck::MaxThreads();
    int count = 0;
    const char* end = value.data() + value.size();
    const auto [stop, failure] = std::from_chars(value.data(), end, count);
    if (failure != std::errc() || stop != end || count < 0 || count > most) {
        return Bad(word, value, "a thread count of at most " + std::to_string(most));
    }
    return {};
}

// The value is split at each ':' into key=setting pairs. A key that contains any word of
// kFileParameterWords is refused, because the match is on a substring: "csv-log-level" is refused
// for "csv".
std::string CheckEncoderParams(std::string_view word, std::string_view value) {
    std::size_t start = 0;
    while (start <= value.size()) {
        const auto colon = value.find(':', start);
        // When no colon is left, colon - start is huge and substr clamps it, so the last pair
        // takes the rest of the value.
        const std::string_view pair = value.substr(start, colon - start);
        const auto equals = pair.find('=');
        const std::string_view key = pair.substr(0, equals);
        for (const std::string_view file : kFileParameterWords) {
            if (key.find(file) != std::string_view::npos) {
                return Bad(word, value, "the key " + std::string(key) + " reads or writes a file");
            }
        }
        if (equals != std::string_view::npos) {
            const std::string_view setting = pair.substr(equals + 1);
            if (NamesPathOrUrl(setting)) {
                return Bad(word, value, "the key " + std::string(key) + " names a file");
            }
            // For a thread key the setting is split at ','; each piece of plain digits must pass
            // CheckThreads, and pieces that are not all digits are left unchecked.
            if (std::find(kThreadParameters.begin(), kThreadParameters.end(), key) !=
                kThreadParameters.end()) {
                // x265 writes its pools as counts joined by ",".
                std::size_t at = 0;
                while (at <= setting.size()) {
                    const auto comma = setting.find(',', at);
                    const std::string_view count = setting.substr(at, comma - at);
                    // CheckThreads is run a second time here only to return its message.
                    if (IsDigits(count) && !CheckThreads(word, count).empty()) {
                        return CheckThreads(word, count);
                    }
                    if (comma == std::string_view::npos) {
                        break;
                    }
                    at = comma + 1;
                }
            }
        }
        if (colon == std::string_view::npos) {
            return {};
        }
        start = colon + 1;
    }
    return {};
}

bool Means(std::string_view value, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), value) != words.end();
}

}  // namespace

// hardware_concurrency may report 0, so at least one core is counted. It allows four threads a
// core, up to kMaxThreadsCap: eight cores give 32 unless the cap is lower.
int EncoderWordCheck::MaxThreads() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::min<unsigned>(4 * cores, kMaxThreadsCap));
}

// Space, control bytes, DEL and both quote marks are refused, while bytes from 0x80 up pass. The
// empty text passes here, and callers test for it themselves.
bool EncoderWordCheck::IsOneWord(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '"' || c == '\'';
    });
}

// The first '*' or 'x' splits the text, and both sides must be 1 to 9 digits, so the from_chars
// results need no check: "1920x1080" gives 1920 and 1080, while "1920x" fails.
bool EncoderWordCheck::ParseFrameSize(std::string_view text, long long& width, long long& height) {
    const auto separator = text.find_first_of("*x");
    if (separator == std::string_view::npos || !IsDigits(text.substr(0, separator)) ||
        !IsDigits(text.substr(separator + 1))) {
        return false;
    }
    std::from_chars(text.data(), text.data() + separator, width);
    std::from_chars(text.data() + separator + 1, text.data() + text.size(), height);
    return true;
}

// A word missing from EncoderWords is taken to have a value.
bool EncoderWordCheck::TakesValue(std::string_view word) {
    const EncoderWords::Word* row = EncoderWords::Find(word);
    return row == nullptr || row->takesValue;
}

// A word missing from EncoderWords is checked as Text. The order matters: Input passes before the
// one-word test, refused kinds are reported only for a value that is one word, and EncoderParams
// checks its pairs before the general path test.
std::string EncoderWordCheck::CheckValue(std::string_view word, std::string_view value) {
    const EncoderWords::Word* row = EncoderWords::Find(word);
    const Kind kind = row != nullptr ? row->kind : Kind::Text;
    // The builder's path: the translator always hands it to ffmpeg as a plain local file.
    if (kind == Kind::Input) {
        return {};
    }
    // The value may hold control bytes here, so it goes through OneLine. Later messages use the
    // value as it is, because by then it is known to be one word.
    if (value.empty() || !IsOneWord(value)) {
        return Bad(word, OneLine(value), "a value is one word, without blanks or quotes");
    }
    if (EncoderWords::IsRefused(kind)) {
        return "option " + std::string(word) +
               " is not allowed: " + std::string(EncoderWords::DescribeRefusal(kind));
    }
    // An encoder library's parameters name their own files by key.
    if (kind == Kind::EncoderParams) {
        return CheckEncoderParams(word, value);
    }
    // Metadata values are exempt, so a title may contain '/', ':' or "://".
    if (kind != Kind::Metadata && NamesPathOrUrl(value)) {
        return Bad(word, value, "it names a file or a URL");
    }
    switch (kind) {
        case Kind::Muxer:
            if (!OutputFormats::IsFileMuxer(value)) {
                return Bad(word, value, "not a container that writes one plain file");
            }
            return {};
        case Kind::Codec:
            // The match is on a substring, so any codec name that contains one of the listed parts
            // is refused.
            for (const std::string_view hardware : kHardwareCodecs) {
                if (value.find(hardware) != std::string_view::npos) {
                    return Bad(word, value, "a hardware encoder opens a device");
                }
            }
            return {};
        case Kind::BitRate:
            return CheckBounded(word, value, kMaxBitRate, BitRate::Parse, "a bit rate",
                                BitRate::kUnits);
        case Kind::SampleRate:
            return CheckBounded(word, value, kMaxSampleRate, ParseNumber, "a sample rate");
        case Kind::FrameRate:
            return CheckBounded(word, value, kMaxFrameRate, ParseRatio, "a frame rate");
        case Kind::FrameSize: {
            long long width = 0;
            long long height = 0;
            if (IsName(value)) {
                return {};
            }
            // Each side is at most kMaxSide and below 10^9, so the product fits a long long before
            // it is compared with kMaxArea.
            if (!ParseFrameSize(value, width, height) || width > kMaxSide || height > kMaxSide ||
                width * height > kMaxArea) {
                return Bad(word, value,
                           "a frame size W*H of at most " + std::to_string(kMaxSide) +
                               " a side and " + std::to_string(kMaxArea) + " pixels");
            }
            return {};
        }
        case Kind::Threads:
            return CheckThreads(word, value);
        case Kind::ByteCount:
            // Read as a whole number of bytes, so no exponent, sign or unit.
            if (value.size() > 15 || !std::all_of(value.begin(), value.end(), IsDigit)) {
                return Bad(word, value, "a whole number of bytes, at most 15 digits");
            }
            return {};
        case Kind::Update:
            // Without it the picture muxer writes a numbered sequence over other files.
            if (!Means(value, {"1", "true", "on"})) {
                return Bad(word, value, "a picture is written to its one file: only 1");
            }
            return {};
        case Kind::Flags:
            // A substring test, so any flag list that holds "pass1" or "pass2" is refused, for
            // example "+pass1".
            if (value.find("pass1") != std::string_view::npos ||
                value.find("pass2") != std::string_view::npos) {
                return Bad(word, value, "the two-pass log is asked for with -pass alone");
            }
            return {};
        case Kind::Colour:
            // The colour goes into a filter's arguments: a name or hex digits, nothing that
            // could end the argument or the filter.
            if (!std::all_of(value.begin(), value.end(),
                             [](char c) { return IsLetter(c) || IsDigit(c); })) {
                return Bad(word, value, "a colour name or six hex digits");
            }
            return {};
        // Kinds with no case of their own pass once they have got through the one-word test and
        // the path test.
        default:
            return {};
    }
}

// Returns the first problem found, or an empty string. Each word must be an option of at least two
// characters starting with '-'; a word missing from EncoderWords is taken to have a value, which
// CheckValue then checks as Text.
std::string EncoderWordCheck::CheckExtraWords(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 2 || word.front() != '-') {
            return "unexpected word \"" + OneLine(word) +
                   "\" among the extra words (ffmpeg would write it as another output)";
        }
        // Words beginning with "--" or "-/" are refused whatever follows.
        if (word[1] == '-' || word[1] == '/') {
            return "option " + OneLine(word) + " is not allowed among the extra words";
        }
        const EncoderWords::Word* row = EncoderWords::Find(word);
        if (row != nullptr &&
            (EncoderWords::IsRefused(row->kind) || (row->where & EncoderWords::kExtra) == 0)) {
            return "option " + OneLine(word) +
                   " is not allowed: " + std::string(EncoderWords::DescribeRefusal(row->kind));
        }
        // Find may return a row for a word spelled otherwise than the row's own word; for the Pass
        // kind only the exact word is accepted.
        if (row != nullptr && row->kind == Kind::Pass && word != row->word) {
            return "option " + OneLine(word) + " is not allowed: the two-pass log is asked for " +
                   "with -pass alone";
        }
        if (row != nullptr && !row->takesValue) {
            continue;
        }
        // An option that takes a value must not be the last word.
        if (i + 1 >= words.size()) {
            return "option " + OneLine(word) + " needs a value";
        }
        // ++i takes the value, so the loop goes on at the next option.
        const std::string problem = CheckValue(word, words[++i]);
        if (!problem.empty()) {
            return OneLine(problem);
        }
    }
    return {};
}

// Only FrameCount values are checked: each must read as a number no greater than 1, so "2" is
// refused while "1" and "1.0" pass. Words missing from EncoderWords, or words taking no value, are
// skipped without taking a value, and a last word with no value after it is never looked at.
std::string EncoderWordCheck::CheckPictureWords(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const EncoderWords::Word* row = EncoderWords::Find(words[i]);
        if (row == nullptr || !row->takesValue) {
            continue;
        }
        const std::string& value = words[++i];
        double frames = 0;
        if (row->kind == Kind::FrameCount && (!ParseNumber(value, frames) || frames > 1)) {
            return Bad(words[i - 1], OneLine(value), "a picture holds one frame");
        }
    }
    return {};
}

// Bytes below 0x20 and DEL become "\xNN", so a line feed turns into "\x0A"; all other bytes are
// copied. The five bytes of escaped hold the four characters and the terminating zero.
std::string EncoderWordCheck::OneLine(std::string_view text) {
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    return line;
}
