#pragma once

#include <string>
#include <string_view>

// What the engine and the encoder program `convert` agree on. The engine starts `convert` from
// the program folder with its standard input on a pipe it never writes to and both output
// streams on one pipe it reads; `convert` prints lines, each ending in '\r' (a '\n' may follow),
// and stops when asked through the registry or when its standard input reaches end of file.
namespace EncoderContract {

// The program's file name in the program folder.
inline constexpr std::string_view kProgramName = "convert";

// A progress line starts with one of these prefixes and carries the position reached, in
// seconds, after kTimeKey and before kBitrateKey:
//   frame=75 size=312kB time=3.00 bitrate=851.2kbits/s\r
inline constexpr std::string_view kFramePrefix = "frame=";
inline constexpr std::string_view kSizePrefix = "size=";
inline constexpr std::string_view kTimeKey = "time=";
inline constexpr std::string_view kBitrateKey = "bitrate=";
inline constexpr char kLineEnd = '\r';

// One progress line, line end included. sizeKiB counts 1024-byte units; bitrate is the text
// after kBitrateKey ("851.2kbits/s", or "N/A" before the encoder knows it).
inline std::string FormatProgressLine(long long frame, long long sizeKiB, double seconds,
                                      const std::string& bitrate) {
    // Past 10^15 s (no real position) the value is held there rather than overflow.
    const double held = seconds < 1e15 ? seconds : 1e15;
    const long long hundredths = held > 0 ? static_cast<long long>(held * 100 + 0.5) : 0;
    const long long fraction = hundredths % 100;
    return "frame=" + std::to_string(frame) + " size=" + std::to_string(sizeKiB) +
           "kB time=" + std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") +
           std::to_string(fraction) + " bitrate=" + bitrate + kLineEnd;
}

// Exit statuses of `convert`. Only kExitComplete means the output file is complete; after
// kExitStopped the output is finalised and playable but ends where the stop came.
enum ExitStatus : int {
    kExitComplete = 0,
    kExitEncoderFailed = 1,  // ffmpeg failed, crashed or left no output
    kExitUsage = 2,          // an option word it does not know, a missing value or output path
    kExitNoEncoder = 3,      // ffmpeg is not installed (or cannot be started)
    kExitStopped = 4,        // stopped by OptCode "q", end of its input or a signal
};

// The stop value, a string value under the registry path of the config file.
inline constexpr std::string_view kOptCodeValueName = "OptCode";
inline constexpr std::string_view kOptCodeGoOn = "c";
inline constexpr std::string_view kOptCodeStop = "q";

// Where `convert` finds the registry path: the program folder's config file.
inline constexpr std::string_view kConfigFile = "config/config.ini";
inline constexpr std::string_view kConfigSection = "convert";
inline constexpr std::string_view kRegPathKey = "RegPath";

// How often `convert` reads OptCode while it runs.
inline constexpr int kStopPollIntervalMs = 100;

}  // namespace EncoderContract
