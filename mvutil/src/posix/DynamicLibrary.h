#pragma once

#include <string>

namespace mvutil::posix {

// A loaded shared library, unloaded on destruction.
class DynamicLibrary {
public:
    explicit DynamicLibrary(const std::string& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }
    // The address of an exported symbol, or null.
    void* Symbol(const char* name) const;

private:
    void* m_handle;
};

}  // namespace mvutil::posix
