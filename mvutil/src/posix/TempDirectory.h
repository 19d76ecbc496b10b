#pragma once

#include <string>

// Private temp folders. Every call into the operating system for them lives in TempDirectory.cpp.
namespace mvutil::posix {

// The file in each folder whose lock says its owner is alive.
constexpr const char* kTempLockName = ".lock";

// Creates a fresh folder of mode 0700 under $TMPDIR (else /tmp) whose name starts with the
// prefix and locks its lock file (TryLockFile; the lock lasts while lockDescriptor is open).
// First it sweeps the folders of that prefix whose lock is free: their owners are gone, however
// they ended. Returns the path, or empty.
std::string MakePrivateTempDirectory(const std::string& prefix, int& lockDescriptor);

}  // namespace mvutil::posix
