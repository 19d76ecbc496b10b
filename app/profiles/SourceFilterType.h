#pragma once

// How a source is to be opened, from an item's "useavisynth" value. Kept so that catalogues
// carrying the key load unchanged; no encoder option depends on it.
enum SourceFilterType : int {
    SOURCE_FILTER_DEFAULT = 0,           // "default"
    SOURCE_FILTER_DIRECTSHOWSOURCE = 1,  // "directshowsource"
    SOURCE_FILTER_OTHER = 2,             // any other text, the empty text included
    SOURCE_FILTER_FFMPEGSOURCE = 3,      // "ffmpegsource"
};
