#pragma once

#include <map>
#include <memory>
#include <string>

#include "ui/ItemLayout.h"

// The outer size of one dialog and the places of its controls, by item name.
struct DialogLayout {
    std::string name;
    int width = 0;
    int height = 0;
    std::map<std::string, std::unique_ptr<ItemLayout>> items;

    // The item of that name, or nullptr.
    const ItemLayout* FindItem(const std::string& itemName) const {
        const auto found = items.find(itemName);
        return found == items.end() ? nullptr : found->second.get();
    }
};
