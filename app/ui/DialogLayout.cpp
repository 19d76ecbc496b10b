/*
 * Finds an item by exact name; the map keeps ownership of it.
 */
#include "ui/DialogLayout.h"

const ItemLayout* DialogLayout::FindItem(const std::string& itemName) const {
    const auto found = items.find(itemName);
    return found == items.end() ? nullptr : found->second.get();
}
