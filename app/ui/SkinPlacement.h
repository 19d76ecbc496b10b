#pragma once

#include <QSize>
#include <map>
#include <string>
#include <vector>

struct ItemLayout;
class QWidget;
class SkinLayout;

// Puts a window and its controls where a SkinLayout says, and takes the window's picture in
// capture mode. The window hands over its controls by id; ids it does not hand over are left
// alone.
class SkinPlacement {
public:
    // The dialog of the layout that describes the main window.
    static constexpr const char* kMainDialog = "main";

    enum Rule {
        kMoveOrHide,     // move and size as the item says; hide without a visible item
        kConvertButton,  // as kMoveOrHide, and the Convert button's bold font when moved
        kAlignedText,    // as kMoveOrHide, and right or centred text when the item asks
    };
    struct Step {
        int controlId;
        Rule rule;
    };

    // The main window's controls, in the order they are placed.
    static const std::vector<Step>& MainWindowSteps();

    // Gives the window the outer size (frame included) of the dialog when both its width and
    // height are set; the top-left corner stays. A window not yet decorated has no frame to
    // count: it gets the outer size again, less its frame, when the window system adds one.
    static void ResizeWindow(QWidget* window, const SkinLayout& layout,
                             const std::string& dialogName);
    // Places each control of the steps by its rule and the dialog's item for its id.
    static void PlaceControls(const SkinLayout& layout, const std::string& dialogName,
                              const std::map<int, QWidget*>& controls,
                              const std::vector<Step>& steps);

    // Each returns whether the control was moved (else it was hidden).
    static bool MoveOrHide(QWidget* control, const ItemLayout* item);
    static bool PlaceConvertButton(QWidget* button, const ItemLayout* item);
    // Right and centred alignment are only ever added: a right-aligned label stays so.
    static bool PlaceAlignedText(QWidget* label, const ItemLayout* item);

    // Saves a picture of the window, frame included where the window system allows, of the
    // given size, else the main dialog's (the window's own when the layout has none), to the
    // layout's screen file. Returns SaveBitmapAsImage's result.
    static int CaptureWindowImage(QWidget* window, const SkinLayout& layout, QSize size = QSize());
};
