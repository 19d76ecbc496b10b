#pragma once

#include <string>

#include "profiles/ProfileItemType.h"
#include "profiles/ProfileParameter.h"

// One output profile of the catalogue, keyed by its title.
struct ProfileItem {
    int index = 0;
    std::string name;
    std::string title;
    std::string description;
    std::string metadata;
    std::string typeName;  // lower case: "video", "audio", "picture" or "videoonly"
    ProfileItemType type = PROFILE_ITEM_VIDEO;
    int show = 1;
    ProfileParameterList parameters;  // file order
};
