/*
 * Entry point of the encoder. When the first word is the print option, it prints the ffmpeg
 * command the remaining words would run, and exits with the usage code on error; otherwise it runs
 * the conversion with a stop source.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "contract/EncoderContract.h"
#include "encoder/EncoderRunner.h"
#include "encoder/FfmpegCommandPrinter.h"
#include "encoder/OptCodeStop.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && words.front() == EncoderContract::PRINT_FFMPEG_OPTION) {
        words.erase(words.begin());
        const std::string ffmpeg = EncoderRunner::FindFfmpeg();
        std::string line;
        std::string error;
        if (FfmpegCommandPrinter::Format(words, ffmpeg.empty() ? "ffmpeg" : ffmpeg, line, error) !=
            0) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return EncoderContract::EXIT_USAGE;
        }
        std::printf("%s\n", line.c_str());
        return EncoderContract::EXIT_COMPLETE;
    }
    OptCodeStop optCode;
    EncoderRunner runner(&optCode);
    return runner.Run(words);
}
