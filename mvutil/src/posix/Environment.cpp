/*
 * Reads environment variables; an unset variable and one set to empty both give an empty string.
 */
#include "posix/Environment.h"

#include <cstdlib>

namespace mvutil::posix {

std::string GetVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace mvutil::posix
