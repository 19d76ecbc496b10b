#pragma once

#include <string>

// The process environment and the user's base folders.
namespace mvutil::posix {

// The value of an environment variable, or empty when it is unset.
std::string GetVariable(const char* name);
// The user's home folder: $HOME, else the password database's entry for the effective user.
std::string HomeDirectory();
// An XDG base folder: the variable when it holds an absolute path (the XDG rule ignores relative
// ones), else the fallback below the home folder, such as ".config".
std::string XdgDirectory(const char* variable, const char* homeFallback);

}  // namespace mvutil::posix
