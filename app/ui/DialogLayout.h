#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/ItemLayout.h"

// The outer size of one dialog and the places of its controls, by item name.
struct DialogLayout {
    std::string name;
    int width = 0;
    int height = 0;
    // Where the dialog gives way when the window is larger than its size: extra width is
    // shared among the vertical lines at these x, extra height among the horizontal lines at
    // these y (pixels of the client area). A control across a line grows, one past it moves.
    std::vector<int> stretchX;
    std::vector<int> stretchY;
    std::map<std::string, std::unique_ptr<ItemLayout>> items;

    // The item of that name, or nullptr.
    const ItemLayout* FindItem(const std::string& itemName) const {
        const auto found = items.find(itemName);
        return found == items.end() ? nullptr : found->second.get();
    }
};
