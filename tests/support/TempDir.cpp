/*
 * Owns one uniquely named folder for its life and makes files, FIFOs and sparse files inside it,
 * creating parent folders where needed.
 */
#include "support/TempDir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder, so pattern
    // then holds its real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temp folder");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    // Errors are swallowed so that a folder already gone cannot throw from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
    const std::string path = File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempDir::Fifo(const std::string& name) const {
    const std::string path = File(name);
    mkfifo(path.c_str(), 0600);
    return path;
}

std::string TempDir::Sized(const std::string& name, std::uintmax_t size) const {
    const std::string path = Write(name, "");
    std::filesystem::resize_file(path, size);
    return path;
}
