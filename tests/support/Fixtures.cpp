#include "support/Fixtures.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace fixtures {

bool RunFfmpeg(const std::string& arguments) {
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " </dev/null";
    return std::system(command.c_str()) == 0;
}

bool MakeClip(const std::string& path, const ClipSpec& spec) {
    std::string inputs;
    // Not std::to_string: a test may run under a locale whose decimal mark is ",".
    std::array<char, 64> seconds{};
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

std::string BinDir() {
    return MORVANE_BIN_DIR;
}

}  // namespace fixtures
