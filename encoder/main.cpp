#include <string>
#include <vector>

#include "encoder/EncoderRunner.h"
#include "encoder/OptCodeStop.h"

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    OptCodeStop optCode;
    EncoderRunner runner(&optCode);
    return runner.Run(words);
}
