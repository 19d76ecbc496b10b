#pragma once

#include <string>

// One link of the accessory list.
struct AccessoryLink {
    int serial = 0;  // 1 for the first link of the file, then 2, 3, ...
    std::string anchor;
    std::string url;
};
