#include <string>
#include <vector>

#include "encoder/EncoderRunner.h"

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    EncoderRunner runner(nullptr);
    return runner.Run(words);
}
