#include "ui/UrlOpener.h"

#include "ui/DesktopUrlOpener.h"

namespace {

UrlOpener* replacement = nullptr;

}  // namespace

UrlOpener& UrlOpener::Current() {
    static DesktopUrlOpener desktop;
    return replacement != nullptr ? *replacement : desktop;
}

void UrlOpener::Replace(UrlOpener* opener) {
    replacement = opener;
}
