#pragma once

// The type code of a catalogue item.
enum ProfileItemType : int {
    PROFILE_ITEM_VIDEOONLY = 1,
    PROFILE_ITEM_AUDIO = 2,
    PROFILE_ITEM_VIDEO = 3,  // also any other or empty type name
    PROFILE_ITEM_PICTURE = 4,
};
