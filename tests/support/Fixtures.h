#pragma once

#include <map>
#include <string>
#include <vector>

// Media fixtures are made at test time by ffmpeg's lavfi sources, so they are real files with
// known facts. Each returns false when ffmpeg failed.
namespace fixtures {

// Runs ffmpeg quietly with the given arguments (already quoted for the shell as needed).
bool RunFfmpeg(const std::string& arguments);

// A clip with a test-pattern picture and/or a sine tone.
struct ClipSpec {
    int width = 320;
    int height = 240;
    double seconds = 1.0;
    std::string frameRate = "25";
    bool video = true;
    bool audio = true;
    std::string extraOutputOptions;  // codec choices and the like, placed before the output
};
bool MakeClip(const std::string& path, const ClipSpec& spec);

// The bytes of a picture subtitle stream in the Blu-ray format (a .sup file): one 32x8 box on a
// 160x120 frame, shown from 0.2 s to 1.5 s. ffmpeg cannot draw one from text, so it is written
// byte by byte.
std::string PictureSubtitle();

// ffprobe's "key=value" lines (its flat form, as "streams.stream.0.codec_name") for the entries
// asked, as a map with the quotes taken off the values; empty when ffprobe read nothing.
std::map<std::string, std::string> Ffprobe(const std::string& path, const std::string& entries,
                                           const std::vector<std::string>& options = {});

// Random bytes, the same for the same seed: a file of them is no media file under any name.
std::string Noise(std::size_t bytes, unsigned seed);

// The program folder of the build (build/bin).
std::string BinDir();

}  // namespace fixtures
