#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Helpers shared by the fuzz targets. A target that finds its property broken calls Fail, which
// aborts so that libFuzzer keeps the input as a crash.
namespace fuzz {

inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input as words separated by NUL bytes (an empty word between two NULs stays).
inline std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto stop = text.find('\0', start);
        words.push_back(
            text.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
        if (stop == std::string::npos) {
            break;
        }
        start = stop + 1;
    }
    return words;
}

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::abort();
}

// A private folder for targets that need files, made once per process.
const std::string& Folder();
// Writes bytes to a file of the private folder and returns its path.
std::string WriteFile(const std::string& name, const std::string& bytes);

}  // namespace fuzz
