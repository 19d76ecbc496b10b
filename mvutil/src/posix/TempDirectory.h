#pragma once

#include <string>

// Private temp folders. Every call into the operating system for them lives in TempDirectory.cpp.
namespace mvutil::posix {

// Creates a fresh folder of mode 0700 under $TMPDIR (else /tmp) whose name starts with the
// prefix; returns its path, or empty.
std::string MakePrivateTempDirectory(const std::string& prefix);

}  // namespace mvutil::posix
