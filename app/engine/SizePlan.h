#pragma once

#include <string>

// The rates and frame that make one conversion fit a size limit, as SizePlanner works them
// out, or the reason no plan can.
struct SizePlan {
    enum class Result : int {
        Ok = 0,
        Picture = -1,          // pictures have no rate to plan
        UnknownDuration = -2,  // the source's length is not known
        TooSmall = -3,         // the limit is below what the sound alone needs
        FixedSound = -4,       // a sound format whose size cannot be chosen does not fit
    };

    Result result = Result::Ok;
    long long limitBytes = 0;
    long long videoRate = 0;  // bits per second: the target, or the cap when capped
    long long audioRate = 0;  // bits per second for each sound stream; 0 without sound
    int audioStreams = 0;
    bool audioLowered = false;  // the profile's sound rate was lowered to make room
    int width = 0;              // the frame written; 0 when unknown
    int height = 0;
    int fromWidth = 0;  // the profile's frame before a reduction
    int fromHeight = 0;
    bool frameReduced = false;     // the frame was made smaller to keep its bits per pixel
    bool belowFloor = false;       // even the smallest frame gets fewer bits than it should
    bool twoPass = false;          // the video is encoded in two passes
    bool capped = false;           // the profile keeps its quality setting, the rate is a cap
    bool profileRateKept = false;  // the profile's own video rate already fits
    long long expectedBytes = 0;   // the size the plan aims at (at most, when capped)
    bool audioOnly = false;
    // Why a plan was refused, in a sentence.
    std::string refusal;
};
