#pragma once

#include <string>

// The process environment.
namespace mvutil::posix {

// The value of an environment variable, or empty when it is unset.
std::string GetVariable(const char* name);

}  // namespace mvutil::posix
