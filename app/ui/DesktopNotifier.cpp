/*
 * Sends each notification as an asynchronous Notify call and, once the service replies with an id,
 * stores the output folder under that id. The service's ActionInvoked and NotificationClosed
 * signals reach this object for every program's notifications, so only ids in m_folders are acted
 * on: the open-folder action opens the folder, and closing the notification forgets it. Without a
 * connected bus, no signal is subscribed and each Notify emits NotShown at once.
 */
#include "ui/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "mvutil/CFileUtil.h"
#include "ui/UrlOpener.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The service's own default expiry.
constexpr int kDefaultTimeout = -1;

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : DesktopNotifier(QDBusConnection::sessionBus(), parent) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
    if (m_bus.isConnected()) {
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(OnActionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(OnClosed(uint, uint)));
    }
}

void DesktopNotifier::Notify(const std::string& summary, const std::string& outputPath,
                             const std::string& actionText, bool success) {
    if (!m_bus.isConnected()) {
        emit NotShown();
        return;
    }
    // The arguments follow the Notify method's order: application name, replaced id (0 for a new
    // notification), icon, summary, body, actions as identifier and label pairs, hints and expiry.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(MORVANE_APP_ID));
    hints.insert(QStringLiteral("category"),
                 success ? QStringLiteral("transfer.complete") : QStringLiteral("transfer.error"));
    // A service that reads markup in the body would take "<" and "&" in a path as markup.
    const QString body = QString::fromStdString(outputPath).toHtmlEscaped();
    call << QStringLiteral("Morvane") << 0u << QStringLiteral(MORVANE_APP_ID)
         << QString::fromStdString(summary) << body
         << QStringList{QString::fromLatin1(kOpenFolderAction), QString::fromStdString(actionText)}
         << hints << kDefaultTimeout;
    // The folder is taken now and captured by value, because the reply handler runs after this
    // call returns.
    const std::string folder = CFileUtil::GetFileDirectory(outputPath);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, folder](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                // The watcher is parented to this object and is deleted once its reply has been
                // read.
                finished->deleteLater();
                if (reply.isError()) {
                    emit NotShown();
                    return;
                }
                m_folders[reply.value()] = folder;
                emit Shown(reply.value());
            });
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    const auto found = m_folders.find(id);
    if (found == m_folders.end() || action != QLatin1String(kOpenFolderAction)) {
        return;  // another program's notification, or another action
    }
    UrlOpener::Current().Open(found->second);
}

// An entry goes when the service reports its notification closed; the reason is not used.
void DesktopNotifier::OnClosed(uint id, uint /*reason*/) {
    m_folders.erase(id);
}
