#pragma once

#include <string>

// Horizontal alignment of a text control's contents.
enum class ItemAlign { Left = 1, Right = 2, Center = 3 };

// Where one control of a dialog goes: position and size in pixels of the dialog's client area,
// whether it shows, and how its text lines up.
struct ItemLayout {
    std::string name;  // for the main window, the control id in decimal
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int autoWrapped = 1;  // read and kept; nothing depends on it
    int visible = 1;
    ItemAlign align = ItemAlign::Left;
    // When the window hides the control, the rows below it close up (the queue while it is
    // empty).
    int collapse = 0;
    // The least height, in the same pixels, a control gives way to when the window is lower
    // than the layout (the link list, the queue); 0 when it keeps its height.
    int leastHeight = 0;
};
