#pragma once

#include <string>

// The text shown while a conversion runs: a bar redrawn in place on a terminal, or one plain
// line at a time for logs and pipes. Speed is encoded seconds per second of wall time.
class ProgressMeter {
public:
    struct Reading {
        int percent = 0;
        double time = 0.0;      // the encoder's position, seconds
        double duration = 0.0;  // the source's length, seconds
        double elapsed = 0.0;   // wall time since the start, seconds
    };

    // 0 while nothing has been encoded yet.
    static double GetSpeed(const Reading& reading);
    // Whole seconds left at the speed so far; -1 while the speed is unknown.
    static long GetSecondsLeft(const Reading& reading);

    // "45%  speed 2.31x  00:00:12 left", with "--" for what is not known yet.
    static std::string FormatLine(const Reading& reading);
    // "[#########..........]  " before the line, the bar sized so that the whole fits the
    // columns (no bar when they are too few).
    static std::string FormatBar(const Reading& reading, int columns);
};
