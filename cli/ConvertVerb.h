#pragma once

#include <functional>
#include <iosfwd>
#include <string>

class ProfileCatalogue;

// The convert verb: one conversion through the conversion controller, as the window runs it,
// with its progress on standard error until the encoder has ended.
class ConvertVerb {
public:
    // Asked several times a second while the run goes on: true once the user wants it stopped.
    using StopRequested = std::function<bool()>;

    // On a terminal the progress is a bar redrawn in place; otherwise one plain line a second.
    // A stop request goes to the controller, and the encoder is waited for. At the end the
    // output path goes to `out` (after a stop, when part of it was written). Returns the exit
    // status: 0 done, 1 failed (the reason on `err`), 130 stopped, 2 bad usage or a source that
    // is no media file (a sentence on `err`).
    static int Run(const ProfileCatalogue& catalogue, const std::string& profileTitle,
                   const std::string& sourcePath, const std::string& outputPath,
                   const StopRequested& stopRequested, std::ostream& out, std::ostream& err);
};
