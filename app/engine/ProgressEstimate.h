#pragma once

#include <cstdint>
#include <string>

class ConversionProgress;

// What a user can plan with while a run goes, for the window and the command line alike: the
// share done, the speed (seconds of the source encoded per second of wall time) and the time
// left at that speed; for a source whose length is unknown, the time since the start and the
// size written so far instead. Stateless.
class ProgressEstimate {
public:
    struct Reading {
        int percent = 0;
        double time = 0.0;              // the encoder's position, seconds
        double duration = 0.0;          // the source's length, seconds; 0 when unknown
        double elapsed = 0.0;           // wall time since the start, seconds
        std::int64_t outputBytes = -1;  // written so far; -1 when unknown
    };

    // The record's state after the given wall time, with the size of the output written so far
    // (also while the encoder still writes it under its partial name). The probe's stand-in
    // length for a source whose container names none counts as unknown, so no percentage is
    // made up from it.
    static Reading Read(const ConversionProgress& progress, double elapsedSeconds);
    static bool IsDurationKnown(double duration);

    // 0 while nothing has been encoded yet.
    static double GetSpeed(const Reading& reading);
    // Whole seconds left at the speed so far; -1 while the speed or the length is unknown.
    static long GetSecondsLeft(const Reading& reading);

    // "01:02:05"; hours are not reduced modulo 24.
    static std::string FormatClock(double seconds);
    // "2.31x".
    static std::string FormatSpeed(double speed);
    // "512 bytes", "340 KB", "12.5 MB", "1.20 GB" (powers of 1000, as file managers show).
    static std::string FormatSize(std::int64_t bytes);
};
