#pragma once

#include <string_view>

// What the engine and the encoder program `convert` agree on: names, lines, exit statuses and
// where the shared settings live. `convert` includes the contract's headers and nothing else of
// the engine, so both sides read the same words; the progress line (ProgressLine), the source
// facts line (SourceFactsLine) and the timing of a stop (EncoderStopTiming) are units of their
// own beside this one.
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

    // Every line the encoder prints ends with LINE_END; a LINE_FEED may follow it.
    static constexpr char LINE_END = '\r';
    static constexpr char LINE_FEED = '\n';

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
    // The graces of a stop in the same section (EncoderStopTiming).
    static constexpr std::string_view QUIT_GRACE_KEY = "QuitGrace";
    static constexpr std::string_view TERMINATE_GRACE_KEY = "TerminateGrace";

    // The engine's probe of the source, handed to the encoder in its environment so that one run
    // probes its source once. An encoder started without it (by hand) probes the source itself.
    // The encoder takes the facts only for the file it reads, as that file stands when it
    // starts (the same device, inode, size and modification time as when they were read), and
    // only with a demuxer its input policy allows; otherwise it probes. Either way the policy's
    // options stand before ffmpeg's "-i".
    static constexpr std::string_view SOURCE_FACTS_VARIABLE = "MORVANE_SOURCE_FACTS";
};
