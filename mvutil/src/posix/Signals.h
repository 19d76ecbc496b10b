#pragma once

// Signal dispositions of this process. Every call into the operating system for them lives in
// Signals.cpp.
namespace mvutil::posix {

// SIGPIPE ignored (a write to a closed pipe fails instead), SIGCHLD at its default (children
// wait to be reaped), and SIGINT, SIGTERM and SIGHUP caught and remembered instead of ending
// the process.
void CatchTerminationSignals();
// The last termination signal caught, or 0.
int CaughtTerminationSignal();
// Whether that termination signal has been caught at least once.
bool WasSignalCaught(int signalNumber);

}  // namespace mvutil::posix
