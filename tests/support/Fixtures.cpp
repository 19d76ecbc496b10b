/*
 * Makes test media and probe data by running ffmpeg and ffprobe through the Shell helpers, and
 * builds byte fixtures in memory. MakeClip turns a ClipSpec into lavfi inputs and hands them to
 * RunFfmpeg, which prints ffmpeg's combined output to standard error only when it fails. Ffprobe
 * parses only standard output, so ffprobe's error text never enters its map.
 */
#include "support/Fixtures.h"

#include <array>
#include <charconv>
#include <iostream>
#include <random>
#include <sstream>
#include <utility>

#include "support/Shell.h"

namespace fixtures {

bool RunFfmpeg(const std::string& arguments) {
    // Any status but 0, including -1 for a run that did not end normally, counts as a failure.
    const ShellRun run = RunShell("ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments);
    if (run.status != 0) {
        std::cerr << run.output;
    }
    return run.status == 0;
}

std::map<std::string, std::string> Ffprobe(const std::string& path, const std::string& entries,
                                           const std::vector<std::string>& options) {
    std::string command = "ffprobe -v error";
    for (const std::string& option : options) {
        command += " " + ShellQuote(option);
    }
    command += " -show_entries " + ShellQuote(entries) + " -of flat " + ShellQuote(path);
    std::map<std::string, std::string> report;
    // Only standard output is parsed; a line without '=' (blank or stray) is skipped, and a key
    // met twice keeps its last value.
    std::istringstream lines(RunShellApart(command).out);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string value = line.substr(equals + 1);
        // Quotes come off only when both ends are quotes, so streams.stream.0.codec_name="h264"
        // gives h264 while a bare number stays as it is.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        report[line.substr(0, equals)] = value;
    }
    return report;
}

bool MakeClip(const std::string& path, const ClipSpec& spec) {
    std::string inputs;
    // Not std::to_string: a test may run under a locale whose decimal mark is ",".
    std::array<char, 64> seconds{};
    // to_chars writes the shortest form that reads back to the same double, so 1.0 becomes "1" and
    // 2.5 becomes "2.5".
    const std::string duration(
        seconds.data(),
        std::to_chars(seconds.data(), seconds.data() + seconds.size(), spec.seconds).ptr);
    if (spec.video) {
        inputs += " -f lavfi -i testsrc=size=" + std::to_string(spec.width) + "x" +
                  std::to_string(spec.height) + ":rate=" + spec.frameRate + ":duration=" + duration;
    }
    if (spec.audio) {
        inputs += " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + duration;
    }
    return RunFfmpeg(inputs + " " + spec.extraOutputOptions + " '" + path + "'");
}

std::string Noise(std::size_t bytes, unsigned seed) {
    std::string noise(bytes, '\0');
    // The same seed always starts the generator alike, so the bytes repeat from run to run; each
    // byte keeps the low eight bits of one 32-bit draw.
    std::mt19937 random(seed);
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    return noise;
}

std::string PictureSubtitle() {
    std::string bytes;
    // Appends value as size bytes, highest first: put(s, 0x1234, 2) pushes 0x12 then 0x34, and
    // bits above the size are dropped.
    const auto put = [](std::string& to, unsigned value, int size) {
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
            to.push_back(static_cast<char>((value >> shift) & 0xff));
        }
    };
    // Each segment is "PG", a four-byte timestamp, four zero bytes, a one-byte type and a two-byte
    // data length, then the data itself.
    const auto segment = [&](unsigned pts, int type, const std::string& data) {
        bytes += "PG";
        put(bytes, pts, 4);
        put(bytes, 0, 4);
        put(bytes, type, 1);
        put(bytes, static_cast<unsigned>(data.size()), 2);
        bytes += data;
    };
    const auto composition = [&](int number, bool shown) {
        std::string data;
        put(data, 160, 2);
        put(data, 120, 2);
        put(data, 0x10, 1);
        put(data, number, 2);
        put(data, shown ? 0x80 : 0, 1);  // a new epoch, or a normal update
        put(data, 0, 3);                 // no palette update, palette 0, then the object count
        data.back() = shown ? 1 : 0;
        if (shown) {
            put(data, 0, 4);  // object 0 in window 0, uncropped
            put(data, 10, 2);
            put(data, 10, 2);
        }
        return data;
    };
    std::string window;
    for (const auto& [value, size] : {std::pair{1, 1}, {0, 1}, {10, 2}, {10, 2}, {32, 2}, {8, 2}}) {
        put(window, value, size);
    }
    std::string palette = std::string("\0\0\x01", 3);
    for (const int value : {235, 128, 128, 255}) {
        put(palette, value, 1);
    }
    std::string picture;
    put(picture, 32, 2);
    put(picture, 8, 2);
    for (int line = 0; line < 8; ++line) {
        picture += std::string("\0\xa0\x01\0\0", 5);  // 32 pixels of colour 1, end of line
    }
    std::string object = std::string("\0\0\0\xc0", 4);  // object 0, first and last fragment
    put(object, static_cast<unsigned>(picture.size()), 3);
    object += picture;
    // Timestamps count a 90 kHz clock, 90 ticks per millisecond: 18000 ticks is 0.2 s and 135000
    // ticks is 1.5 s.
    const unsigned shownAt = 90 * 200;
    const unsigned hiddenAt = 90 * 1500;
    segment(shownAt, 0x16, composition(0, true));
    segment(shownAt, 0x17, window);
    segment(shownAt, 0x14, palette);
    segment(shownAt, 0x15, object);
    segment(shownAt, 0x80, "");
    segment(hiddenAt, 0x16, composition(1, false));
    segment(hiddenAt, 0x17, window);
    segment(hiddenAt, 0x80, "");
    return bytes;
}

std::string BinDir() {
    return MORVANE_BIN_DIR;
}

}  // namespace fixtures
