#include "ui/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

void DesktopUrlOpener::Open(const std::string& target) {
    if (target.empty()) {
        return;
    }
    // Accepts "http://..." as well as an absolute local path.
    QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
}
