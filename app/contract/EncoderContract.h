#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// What the engine and the encoder program `convert` agree on. `convert` includes this header and
// nothing else of the engine, so both sides read the same names.
//
// The engine starts `convert` from the program folder with its standard input on a pipe it never
// writes to and both output streams on one pipe it reads. `convert` prints lines, each ending in
// '\r' (a '\n' may follow), stops when asked through the registry or when its standard input
// reaches end of file, and tells by its exit status how the run ended.
struct EncoderContract {
    // The encoder's file name inside the program folder.
    static constexpr std::string_view PROGRAM_NAME = "convert";

    // Every option word the command builder may write. The encoder accepts each of them, the
    // profile's extra words, and takes its last argument as the output path.
    static constexpr std::array<std::string_view, 31> OPTION_WORDS = {
        "-i",        "-ab",          "-ac",      "-ar",         "-acodec",    "-vol",
        "-an",       "-vtag",        "-pass",    "-sameq",      "-b",         "-vcodec",
        "-r",        "-aspect",      "-s",       "-padtop",     "-padbottom", "-padleft",
        "-padright", "-padcolor",    "-croptop", "-cropbottom", "-cropleft",  "-cropright",
        "-ilme",     "-deinterlace", "-vn",      "-f",          "-coder",     "-level",
        "-y",
    };

    static constexpr bool IsOptionWord(std::string_view word) {
        for (std::string_view known : OPTION_WORDS) {
            if (known == word) {
                return true;
            }
        }
        return false;
    }

    // True when the value has the shape its option word takes (EncoderContract.cpp lists them:
    // numbers for rates, sizes and bands, names of letters, digits, "_" and "-" for codecs and
    // containers, six hex digits or a colour name for -padcolor). A value of that shape is one
    // word that no reader takes for an option, a file or a filter. "-i" takes any path.
    static bool IsOptionValue(std::string_view word, std::string_view value);
    // The shape IsOptionValue expects for the word, for messages ("a codec name"); empty for a
    // word that takes no value.
    static std::string_view DescribeOptionValue(std::string_view word);
    // The profile's extra words: encoder-tuning options only (an allow-list), each with a value
    // of its shape; filters, inputs, files and bare words are refused. Empty when every word
    // passes, else one line naming the first refused word and why.
    static std::string CheckExtraWords(const std::vector<std::string>& words);
    // True for an extra option that takes no value.
    static bool IsExtraFlag(std::string_view word);
    // The text with control characters written as \xNN, so that a message quoting a value
    // stays one line.
    static std::string OneLine(std::string_view text);

    // A progress line starts with one of the two prefixes and carries the position reached, in
    // seconds, after TIME_KEY and before BITRATE_KEY:
    //   frame=75 size=312kB time=3.00 bitrate=851.2kbits/s\r
    static constexpr std::string_view FRAME_PREFIX = "frame=";
    static constexpr std::string_view SIZE_PREFIX = "size=";
    static constexpr std::string_view TIME_KEY = "time=";
    static constexpr std::string_view BITRATE_KEY = "bitrate=";
    static constexpr char LINE_END = '\r';

    // One progress line, line end included. sizeKiB counts 1024-byte units; bitrate is the text
    // after BITRATE_KEY ("851.2kbits/s", or "N/A" before the encoder knows it).
    static std::string FormatProgressLine(long long frame, long long sizeKiB, double seconds,
                                          const std::string& bitrate) {
        // Past 10^15 s (no real position) the value is held there rather than overflow.
        const double held = seconds < 1e15 ? seconds : 1e15;
        const long long hundredths = held > 0 ? static_cast<long long>(held * 100 + 0.5) : 0;
        const long long fraction = hundredths % 100;
        return "frame=" + std::to_string(frame) + " size=" + std::to_string(sizeKiB) +
               "kB time=" + std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") +
               std::to_string(fraction) + " bitrate=" + bitrate + LINE_END;
    }

    // Exit statuses of the encoder. Only EXIT_COMPLETE means the output file is complete; after
    // EXIT_STOPPED the output is finalised and playable but ends where the stop came.
    enum ExitStatus : int {
        EXIT_COMPLETE = 0,
        EXIT_ENCODER_FAILED = 1,  // ffmpeg failed, crashed or left no output
        EXIT_USAGE = 2,           // an option word it does not know, a missing value or output
        EXIT_NO_ENCODER = 3,      // ffmpeg is not installed (or cannot be started)
        EXIT_STOPPED = 4,         // stopped by OptCode "q", end of its input or a signal
    };

    // The stop value: a string value under the registry path that the config file names.
    static constexpr std::string_view OPTCODE_VALUE_NAME = "OptCode";
    static constexpr std::string_view OPTCODE_GO_ON = "c";
    static constexpr std::string_view OPTCODE_STOP = "q";

    // Where the encoder finds the registry path: the program folder's config file.
    static constexpr std::string_view CONFIG_FILE = "config/config.ini";
    static constexpr std::string_view CONFIG_SECTION = "convert";
    static constexpr std::string_view REGPATH_KEY = "RegPath";
    // The registry path when the config file names none, so that no value lands directly below
    // the root of the store.
    static constexpr std::string_view DEFAULT_REGPATH = "Software\\Morvane";

    // How often the encoder reads OptCode while it runs.
    static constexpr int STOP_POLL_INTERVAL_MS = 100;
};
