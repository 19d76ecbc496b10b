#pragma once

#include <string>

// The target of one of the main window's top buttons.
struct TopButton {
    int index = 0;
    int captionTextId = 0;  // a language-pack text id; 0 leaves the caption alone
    std::string url;
};
