#pragma once

#include <map>
#include <string>

class CLanguagePack;
class QWidget;

// How the main window is reached without a mouse and named to a screen reader: labels are the
// buddies of their controls (so their mnemonics work) and lend them their names, the other
// controls get names of their own, no button takes Enter unfocused, and Tab follows the screen.
// Done once the captions and places are set, since names come from captions and order from places.
class KeyboardAndNames {
public:
    static void SetUp(QWidget& window, const std::map<int, QWidget*>& controls,
                      const CLanguagePack& texts);
    // A caption without its mnemonic marks: "S&ave as" is "Save as", "&&" is "&".
    static std::string WithoutMnemonic(const std::string& caption);
};
