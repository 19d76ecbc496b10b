#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// A fresh folder under the system temp folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Str() const { return m_path.string(); }
    // The path of a file inside the folder.
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    // Writes a file inside the folder and returns its path.
    std::string Write(const std::string& name, const std::string& content) const;
    // Makes a FIFO inside the folder (nobody writes to it) and returns its path.
    std::string Fifo(const std::string& name) const;
    // Makes a file of that many bytes inside the folder, without writing them (sparse).
    std::string Sized(const std::string& name, std::uintmax_t size) const;

private:
    std::filesystem::path m_path;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
