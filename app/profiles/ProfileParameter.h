#pragma once

#include <string>
#include <vector>

// One name/value pair of a catalogue item, both exactly as written in the file.
struct ProfileParameter {
    std::string name;
    std::string value;
};

// An item's parameters in file order; names may repeat, and the first one wins.
using ProfileParameterList = std::vector<ProfileParameter>;
