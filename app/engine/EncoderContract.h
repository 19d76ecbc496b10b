#pragma once

#include <array>
#include <string_view>

// What the engine and the encoder program agree on. The encoder program includes this header
// and nothing else of the engine, so both sides read the same names.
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
};
