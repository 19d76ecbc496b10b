#pragma once

#include <string>

#include "engine/ProgressEstimate.h"

// The text shown while a conversion runs: a bar redrawn in place on a terminal, or one plain
// line at a time for logs and pipes. The figures are the engine's estimate, as the window
// shows them.
class ProgressMeter {
public:
    using Reading = ProgressEstimate::Reading;

    // "45%  speed 2.31x  00:00:12 left", with "--" for what is not known yet; for a source of
    // unknown length "speed 2.31x  00:01:05 elapsed  12.5 MB".
    static std::string FormatLine(const Reading& reading);
    // "[#########..........]  " before the line, the bar sized so that the whole fits the
    // columns (no bar when they are too few, or when the length is unknown).
    static std::string FormatBar(const Reading& reading, int columns);
};
