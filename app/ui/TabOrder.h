#pragma once

#include <map>

class QWidget;

// The Tab key's order through a window's controls.
class TabOrder {
public:
    // Tab follows the screen: rows from top to bottom, each from left to right. A control
    // belongs to the row of the first control whose height covers its middle. A control that
    // takes no Tab itself (a panel) lends its place to the controls inside it, which follow
    // their own reading order there.
    static void FollowScreen(const std::map<int, QWidget*>& controls);
};
