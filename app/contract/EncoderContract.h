#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// What the engine and the encoder program `convert` agree on. `convert` includes this header and
// nothing else of the engine, so both sides read the same names, lines and times.
//
// The engine starts `convert` from the program folder with its standard input on a pipe and
// both output streams on one pipe it reads. `convert` prints lines, each ending in '\r' (a '\n'
// may follow), and tells by its exit status how the run ended. It writes the output under a
// hidden temporary name beside the final one and gives it the final name only when the run is
// complete, or when a stop that someone asked for has finalised it: a failed, crashed or
// abandoned run leaves nothing under the final name.
//
// Ways to stop a run:
// - STOP_LINE on its standard input: this run's starter asks it to stop (the engine's stop);
// - a change of the registry value OptCode to "q" while it runs: a stop for every run of the
//   user (a value that already was "q" when it started does not count);
// - SIGINT (Ctrl-C on the terminal it runs in).
// Each one finalises the output and keeps it. End of file on standard input without
// STOP_LINE means the starter is gone; SIGTERM and SIGHUP mean the run is abandoned. Then the
// run ends at once and the partial output is removed.
struct EncoderContract {
    // The encoder's file name inside the program folder.
    static constexpr std::string_view PROGRAM_NAME = "convert";

    // As the first word instead of a run: print the ffmpeg command the other words would run,
    // quoted for a POSIX shell, on one line of standard output; nothing is run. The encoder's
    // option words are listed in EncoderWords.
    static constexpr std::string_view PRINT_FFMPEG_OPTION = "--print-ffmpeg";

    // A progress line starts with one of the two prefixes and carries the position reached, in
    // seconds, after TIME_KEY and before BITRATE_KEY:
    //   frame=75 size=312kB time=3.00 bitrate=851.2kbits/s\r
    static constexpr std::string_view FRAME_PREFIX = "frame=";
    static constexpr std::string_view SIZE_PREFIX = "size=";
    static constexpr std::string_view TIME_KEY = "time=";
    static constexpr std::string_view BITRATE_KEY = "bitrate=";
    static constexpr char LINE_END = '\r';
    static constexpr char LINE_FEED = '\n';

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

    // Whether the line, already lower-cased, is a progress line (case matters: the engine
    // lower-cases every line before it looks).
    static constexpr bool IsProgressLine(std::string_view lowerLine) {
        return lowerLine.substr(0, FRAME_PREFIX.size()) == FRAME_PREFIX ||
               lowerLine.substr(0, SIZE_PREFIX.size()) == SIZE_PREFIX;
    }

    // Results of ParseProgressLine.
    enum ParseResult : int {
        PARSE_TIME = 1,           // a progress line with a position: seconds is set
        PARSE_NO_TIME = 0,        // a progress line without TIME_KEY: nothing to take
        PARSE_NOT_PROGRESS = -1,  // no BITRATE_KEY after the first character
    };
    // Reads the position from a lower-cased progress line. The position is the decimal number
    // at the start of the text between TIME_KEY and BITRATE_KEY, read with "." as the decimal
    // point whatever the process's locale (as atof reads it, but never with a ","). No number,
    // or TIME_KEY after BITRATE_KEY, gives 0. Keys at the very start of the line do not count.
    static int ParseProgressLine(std::string_view line, double& seconds) {
        const std::size_t bitrate = line.find(BITRATE_KEY);
        if (bitrate == std::string_view::npos || bitrate == 0) {
            return PARSE_NOT_PROGRESS;
        }
        const std::size_t time = line.find(TIME_KEY);
        if (time == std::string_view::npos || time == 0) {
            return PARSE_NO_TIME;
        }
        const std::size_t start = time + TIME_KEY.size();
        seconds = start < bitrate ? LeadingNumber(line.substr(start, bitrate - start)) : 0.0;
        return PARSE_TIME;
    }

    // Exit statuses of the encoder. Only EXIT_COMPLETE means the output file is complete.
    // EXIT_STOPPED means a stop was asked for and ffmpeg finished the file itself: the output,
    // if the run had written any yet, is under its final name, playable, and ends where the stop
    // came. After every other status nothing is left under the final name, and the last line
    // printed is FAILURE_PREFIX and the reason.
    enum ExitStatus : int {
        EXIT_COMPLETE = 0,
        EXIT_ENCODER_FAILED = 1,  // ffmpeg failed, crashed, had to be ended, or the run was
                                  // abandoned
        EXIT_USAGE = 2,           // an option word it does not know, a missing value or output
        EXIT_NO_ENCODER = 3,      // ffmpeg is not installed (or cannot be started)
        EXIT_STOPPED = 4,         // stopped as asked, output finalised
    };
    // The last line of a run that failed starts with this; the rest is the reason, in the
    // words (and letter case) of whoever found the fault, ffmpeg's own where it was ffmpeg.
    static constexpr std::string_view FAILURE_PREFIX = "convert: failed: ";
    // The last line of a run stopped as asked.
    static constexpr std::string_view STOPPED_LINE = "convert: stopped";
    // A complete run whose output may still not be what the user expects (a damaged source):
    // the rest of the line says why, in a sentence the engine shows as it stands.
    static constexpr std::string_view WARNING_PREFIX = "convert: warning: ";

    // How the finished output gets its final name, set by the engine in the encoder's
    // environment (the command line keeps its "-y" as it is). Without the variable, "-y"
    // means OUTPUT_RULE_REPLACE and its absence OUTPUT_RULE_KEEP. Whatever the rule, ffmpeg
    // writes only the hidden temporary name, the source is never replaced, and a device, a
    // pipe, a socket or a folder at the output's name is refused (EXIT_USAGE).
    static constexpr std::string_view OUTPUT_RULE_VARIABLE = "MORVANE_OUTPUT_RULE";
    // Whatever has the name is replaced (the name itself: a link, never its target).
    static constexpr std::string_view OUTPUT_RULE_REPLACE = "replace";
    // Nothing is replaced: an output whose name is taken, before or during the run, fails the
    // run, and the converted file is removed.
    static constexpr std::string_view OUTPUT_RULE_KEEP = "keep";
    // Followed by the rename postfix: a name taken, before or during the run, gives way to the
    // first free one of title<postfix>.ext, title<postfix>(1).ext, ..., and the encoder says
    // which in OUTPUT_LINE.
    static constexpr std::string_view OUTPUT_RULE_FREE = "free:";
    // Printed before the run ends when the output got another name than the one asked for;
    // the rest of the line is that name.
    static constexpr std::string_view OUTPUT_LINE_PREFIX = "convert: output: ";

    // The starter's stop request on the encoder's standard input, line end included.
    static constexpr std::string_view STOP_LINE = "q\n";

    // The shared stop value: a string value under the registry path that the config file names.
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
    // Seconds without progress (neither time nor bytes written) after which the encoder ends
    // ffmpeg and fails the run; 0 turns the watchdog off.
    static constexpr std::string_view STALL_LIMIT_KEY = "StallLimit";
    static constexpr int DEFAULT_STALL_LIMIT_S = 60;
    // Seconds a probe of the source may take, on both sides.
    static constexpr std::string_view PROBE_TIMEOUT_KEY = "ProbeTimeout";
    static constexpr int DEFAULT_PROBE_TIMEOUT_S = 10;

    // The engine's probe of the source, handed to the encoder in its environment so that one run
    // probes its source once. An encoder started without it (by hand) probes the source itself.
    // The encoder takes the facts only for the file it reads, as that file stands when it
    // starts (the same device, inode, size and modification time as when they were read), and
    // only with a demuxer its input policy allows; otherwise it probes. Either way the policy's
    // options stand before ffmpeg's "-i".
    static constexpr std::string_view SOURCE_FACTS_VARIABLE = "MORVANE_SOURCE_FACTS";
    struct SourceFacts {
        struct Stream {
            int number = 0;     // among the streams of its kind, 0 for the first
            int decodable = 0;  // 1 when the media libraries can decode it
            int isDefault = 0;  // 1 when the container marks it to be played or shown
            int kind = 0;       // subtitles: 1 text, 2 pictures, 0 unknown
            std::string codec;  // the media libraries' short name; empty when unknown
        };
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = -1;
        long long modifiedNs = 0;
        std::string demuxer;    // the probe's demuxer names ("mov,mp4,m4a,3gp,3g2,mj2")
        double duration = 0.0;  // seconds; 0 when the container does not know it
        std::vector<Stream> video, audio, subtitles;
    };
    // One line of space-separated words, "facts1 file=D:I:S:M demuxer=... duration=2.5
    // video=N:DEC:DEF:K:codec audio=... subtitle=..." (one word per stream, in stream order),
    // read and written in the C locale. Names with a space or a colon never occur in it.
    static std::string FormatSourceFacts(const SourceFacts& facts) {
        std::string line = "facts1 file=" + std::to_string(facts.device) + ":" +
                           std::to_string(facts.inode) + ":" + std::to_string(facts.size) + ":" +
                           std::to_string(facts.modifiedNs) + " demuxer=" + facts.demuxer;
        char number[64];
        const auto written = std::to_chars(number, number + sizeof number, facts.duration);
        line += " duration=" + std::string(number, written.ptr);
        const auto streams = [&line](const char* key, const std::vector<SourceFacts::Stream>& all) {
            for (const SourceFacts::Stream& stream : all) {
                line += std::string(" ") + key + "=" + std::to_string(stream.number) + ":" +
                        std::to_string(stream.decodable) + ":" + std::to_string(stream.isDefault) +
                        ":" + std::to_string(stream.kind) + ":" + stream.codec;
            }
        };
        streams("video", facts.video);
        streams("audio", facts.audio);
        streams("subtitle", facts.subtitles);
        return line;
    }
    // False, with facts in no defined state, for anything but a line FormatSourceFacts writes.
    static bool ParseSourceFacts(std::string_view line, SourceFacts& facts) {
        facts = SourceFacts();
        const auto words = Split(line, ' ');
        if (words.empty() || words.front() != "facts1") {
            return false;
        }
        bool haveFile = false;
        bool haveDemuxer = false;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::size_t equals = words[i].find('=');
            if (equals == std::string_view::npos) {
                return false;
            }
            const std::string_view key = words[i].substr(0, equals);
            const std::string_view value = words[i].substr(equals + 1);
            const auto parts = Split(value, ':');
            if (key == "file") {
                haveFile = parts.size() == 4 && Number(parts[0], facts.device) &&
                           Number(parts[1], facts.inode) && Number(parts[2], facts.size) &&
                           Number(parts[3], facts.modifiedNs);
                if (!haveFile) {
                    return false;
                }
            } else if (key == "demuxer") {
                facts.demuxer = std::string(value);
                haveDemuxer = !value.empty() && value.find(':') == std::string_view::npos;
                if (!haveDemuxer) {
                    return false;
                }
            } else if (key == "duration") {
                if (!Number(value, facts.duration) || !(facts.duration >= 0.0)) {
                    return false;
                }
            } else if (key == "video" || key == "audio" || key == "subtitle") {
                SourceFacts::Stream stream;
                if (parts.size() != 5 || !Number(parts[0], stream.number) ||
                    !Number(parts[1], stream.decodable) || !Number(parts[2], stream.isDefault) ||
                    !Number(parts[3], stream.kind)) {
                    return false;
                }
                stream.codec = std::string(parts[4]);
                (key == "video"   ? facts.video
                 : key == "audio" ? facts.audio
                                  : facts.subtitles)
                    .push_back(stream);
            } else {
                return false;
            }
        }
        return haveFile && haveDemuxer;
    }

    // The timing of a stop. The encoder looks for stop requests every STOP_POLL_INTERVAL_MS.
    // Asked to stop, it gives ffmpeg QUIT_GRACE_MS to finish the file after "q", then sends
    // SIGTERM and, TERMINATE_GRACE_MS later, SIGKILL; it then removes the partial file and
    // ends. The engine waits ENGINE_STOP_GRACE_MS (EngineStopGraceMs of the graces in force)
    // after its request before it ends the encoder itself, which must never cut the encoder's
    // own sequence short.
    static constexpr int STOP_POLL_INTERVAL_MS = 100;
    // Finishing a file flushes the encoder's look-ahead: for 1080p HEVC on a busy two-core
    // machine that alone took over 8 s. A working ffmpeg must not be cut short.
    static constexpr int QUIT_GRACE_MS = 20000;
    static constexpr int TERMINATE_GRACE_MS = 3000;
    // Room for reaping ffmpeg, removing the file and exiting after SIGKILL.
    static constexpr int ENCODER_WIND_UP_MS = 1000;
    // What the engine adds to the encoder's budget for the encoder's own tick and scheduling.
    static constexpr int ENGINE_STOP_MARGIN_MS = 900;
    // The two graces may be shortened (never lengthened) by keys of the config file, in
    // seconds like StallLimit ("0.2"); both sides read them from that one file, so the engine's
    // grace always follows the encoder's.
    static constexpr std::string_view QUIT_GRACE_KEY = "QuitGrace";
    static constexpr std::string_view TERMINATE_GRACE_KEY = "TerminateGrace";
    // The encoder's whole stop sequence under the given graces, and the engine's wait for it.
    static constexpr int EncoderStopBudgetMs(int quitGraceMs, int terminateGraceMs) {
        return STOP_POLL_INTERVAL_MS + quitGraceMs + terminateGraceMs + ENCODER_WIND_UP_MS;
    }
    static constexpr int EngineStopGraceMs(int quitGraceMs, int terminateGraceMs) {
        return EncoderStopBudgetMs(quitGraceMs, terminateGraceMs) + ENGINE_STOP_MARGIN_MS;
    }
    static constexpr int ENCODER_STOP_BUDGET_MS =
        STOP_POLL_INTERVAL_MS + QUIT_GRACE_MS + TERMINATE_GRACE_MS + ENCODER_WIND_UP_MS;
    static constexpr int ENGINE_STOP_GRACE_MS = ENCODER_STOP_BUDGET_MS + ENGINE_STOP_MARGIN_MS;
    static_assert(ENGINE_STOP_MARGIN_MS > 0 && ENGINE_STOP_GRACE_MS > ENCODER_STOP_BUDGET_MS,
                  "the engine must let the encoder finish its own stop sequence");
    // How long the engine gives an encoder after SIGTERM before it kills it.
    static constexpr int ENGINE_KILL_GRACE_MS = 2000;

    // A time in the config file, in seconds ("60", "2.5"), as milliseconds: the default for an
    // empty or malformed text, for a negative one and for one above a day; 0 for "0". The
    // whole text must be the number, read with "." whatever the locale: a slip never turns a
    // limit off.
    static int ParseSecondsMs(std::string_view seconds, int defaultMs) {
        double value = -1.0;
        const char* end = seconds.data() + seconds.size();
        const auto [stop, failure] = std::from_chars(seconds.data(), end, value);
        if (failure != std::errc() || stop != end || !(value >= 0) || value > 24 * 3600) {
            return defaultMs;
        }
        return static_cast<int>(value * 1000 + 0.5);
    }
    // A grace of the config file: the contract's value unless the text sets a shorter one.
    static int ParseGraceMs(std::string_view seconds, int contractMs) {
        const int chosen = ParseSecondsMs(seconds, contractMs);
        return chosen < contractMs ? chosen : contractMs;
    }
    // A time for a message: "25 s", or "250 ms" when it is no whole number of seconds.
    static std::string DescribeMs(int ms) {
        return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    }

private:
    static std::vector<std::string_view> Split(std::string_view text, char separator) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find(separator, start);
            parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
            if (end == std::string_view::npos) {
                return parts;
            }
            start = end + 1;
        }
    }
    template <typename T>
    static bool Number(std::string_view text, T& value) {
        const char* end = text.data() + text.size();
        const auto read = std::from_chars(text.data(), end, value);
        return !text.empty() && read.ec == std::errc() && read.ptr == end;
    }

    static double LeadingNumber(std::string_view text) {
        std::size_t first = 0;
        while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) {
            ++first;
        }
        if (first < text.size() && text[first] == '+') {
            ++first;
        }
        double value = 0.0;
        const char* begin = text.data() + first;
        if (std::from_chars(begin, text.data() + text.size(), value).ec != std::errc()) {
            return 0.0;
        }
        return value;
    }
};

static_assert(EncoderContract::EngineStopGraceMs(EncoderContract::QUIT_GRACE_MS,
                                                 EncoderContract::TERMINATE_GRACE_MS) ==
                  EncoderContract::ENGINE_STOP_GRACE_MS,
              "the engine's grace for the contract's own graces is its default");
