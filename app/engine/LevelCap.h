#pragma once

class SourceFacts;
struct ProfileParameters;

// Keeps an H.264 or HEVC stream within the level it marks: a player that claims the level
// must take the stream, and a grainy source would otherwise be given many times the rate the
// level allows. The level is the profile's own, else the lowest (from a floor) that takes the
// frame written and its rate; the stream's rate and buffer are capped to it (a lower cap of the
// profile or of a size plan stays), and an H.264 stream is told the level it keeps to.
class LevelCap {
public:
    // The frame rate a level is chosen for when neither the profile nor the source says one.
    static constexpr double kUnknownFrameRate = 30.0;

    static void Apply(const SourceFacts& source, ProfileParameters& parameters);
};
