#pragma once

#include "ui/UrlOpener.h"

// Hands the target to the desktop's URL handlers: web addresses to the browser, local paths
// to the program registered for their type.
class DesktopUrlOpener : public UrlOpener {
public:
    void Open(const std::string& target) override;
};
