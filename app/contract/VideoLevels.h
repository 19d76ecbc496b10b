#pragma once

#include <string>

// The levels H.264 and HEVC streams mark, and what each lets a player expect: the largest frame,
// the most pixels a second, the highest rate and the largest buffer. A stream that keeps to its
// level's rate and buffer plays on every device that claims the level.
class VideoLevels {
public:
    enum class Family : int { None = 0, H264 = 1, Hevc = 2 };

    struct Level {
        const char* name;          // as -level takes it: "3.1"
        long long maxFrameBlocks;  // H.264: 16x16 blocks a frame; HEVC: luma samples a frame
        long long maxBlockRate;    // the same a second
        long long maxKilobits;     // kbit/s, for Main (H.264: Main and Baseline; HEVC: Main tier)
        long long maxBufferKilobits;
    };

    // The family an encoder (or its alias, any letter case) writes; None for any other.
    static Family FamilyOf(const std::string& encoder);

    // The lowest level at or above `floorName` that takes width x height at that frame rate;
    // nullptr for a frame no level takes or an unknown family.
    static const Level* LowestFor(Family family, int width, int height, double frameRate,
                                  const std::string& floorName = {});
    static const Level* Find(Family family, const std::string& name);

    // The rate and buffer a stream of this level may use, in bits, for an encoder profile
    // ("high" lets H.264 use a quarter more than Main, as its levels allow).
    static long long MaxRate(const Level& level, Family family, const std::string& profile);
    static long long MaxBuffer(const Level& level, Family family, const std::string& profile);

    // The level profiles start from: small frames still get a rate a player of any age plays.
    static constexpr const char* kFloorH264 = "3.0";
    static constexpr const char* kFloorHevc = "3";
};
