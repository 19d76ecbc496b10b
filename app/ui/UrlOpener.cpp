#include "ui/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// Hands the target to the desktop's URL handlers: web addresses to the browser, local paths
// to the program registered for their type.
class DesktopUrlOpener : public UrlOpener {
public:
    bool Open(const std::string& target) override {
        if (target.empty()) {
            return false;
        }
        // Accepts "http://..." as well as an absolute local path.
        return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
    }
};

UrlOpener* replacement = nullptr;

}  // namespace

UrlOpener& UrlOpener::Current() {
    static DesktopUrlOpener desktop;
    return replacement != nullptr ? *replacement : desktop;
}

void UrlOpener::Replace(UrlOpener* opener) {
    replacement = opener;
}
