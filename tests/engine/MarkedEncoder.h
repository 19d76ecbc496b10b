#pragma once

// A stand-in for the encoder program, told what to do by files beside the source: a
// "<source>.hold" FIFO makes it wait until the test writes to it; then "<source>.stop" makes it
// report progress and keep a part once asked to stop, "<source>.fail" makes it fail with a
// reason, and without either it completes. Runs are ordered by the test, never by the clock.
inline constexpr const char* kMarkedEncoder = R"(#!/bin/sh
for output; do :; done
[ -p "$2.hold" ] && read go < "$2.hold"
if [ -e "$2.stop" ]; then
    printf 'frame=1 size=1kB time=0.50 bitrate=1.0kbits/s\r'
    read line; [ "$line" = q ] && echo part > "$output" && exit 4; exit 1
fi
if [ -e "$2.fail" ]; then printf 'convert: failed: No space left on device\r\n'; exit 1; fi
printf 'frame=9 size=1kB time=1.00 bitrate=1.0kbits/s\r'; echo data > "$output"; exit 0
)";
