#pragma once

#include <string>

#include "profiles/ProfileParameters.h"

// The values of a profile that the command builder writes into the encoder's command line:
// each must have the shape the encoder takes for its option word, or be one of the builder's
// own words for that key ("default", "original", "sameq"). The extra words must be encoder-
// tuning options only, and the extension a plain name. A profile that fails is never run, and
// a catalogue that holds one is never scrambled.
class ProfileValueCheck {
public:
    // Empty when every value passes; else one line naming the first bad key, its value and the
    // shape expected.
    static std::string Check(const ProfileParameters& record);
};
