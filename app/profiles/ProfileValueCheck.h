#pragma once

#include <string>

#include "profiles/ProfileParameters.h"

// The values of a profile that reach the encoder's command line, checked for danger only: each
// value stays one word when the line is split and names no file, protocol, filter graph,
// device or other input; the extra words hold no option that reaches outside the conversion;
// threads, frame rates, frame sides, bit and sample rates stay within bounds; and the output's
// container writes one plain file. Everything else passes unchanged, for ffmpeg to judge. A
// profile that fails is never run, and a catalogue that holds one is never scrambled.
class ProfileValueCheck {
public:
    // Empty when the profile passes; else one line naming the first refused key, its value
    // and why.
    static std::string Check(const ProfileParameters& record);
};
