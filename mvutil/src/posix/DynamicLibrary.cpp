/*
 * Loads a shared library for an object's lifetime and looks up its symbols.
 */
#include "posix/DynamicLibrary.h"

#include <dlfcn.h>

namespace mvutil::posix {

// RTLD_NOW makes unresolved symbols fail here rather than at a later call.
DynamicLibrary::DynamicLibrary(const std::string& path)
    : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

DynamicLibrary::~DynamicLibrary() {
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

void* DynamicLibrary::Symbol(const char* name) const {
    return m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
}

}  // namespace mvutil::posix
