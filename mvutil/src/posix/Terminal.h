#pragma once

// Terminals. Every call into the operating system for them lives in Terminal.cpp.
namespace mvutil::posix {

bool IsTerminal(int descriptor);
// The width in characters, or 0 when unknown.
int TerminalColumns(int descriptor);

}  // namespace mvutil::posix
