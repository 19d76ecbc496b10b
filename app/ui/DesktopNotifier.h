#pragma once

#include <QDBusConnection>
#include <QObject>
#include <map>
#include <string>

// Tells the desktop that a run has ended, through its notification service
// (org.freedesktop.Notifications). The notification names the output and carries an action
// that opens the output's folder. Calls never wait: when no service answers, nothing is shown
// and nothing else happens.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kOpenFolderAction = "open-folder";

    // On the session bus.
    explicit DesktopNotifier(QObject* parent = nullptr);
    DesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    // summary is the notification's title; the body names the output. The action, labelled
    // actionText, opens the output's folder with UrlOpener::Current(). success picks the
    // notification's category.
    void Notify(const std::string& summary, const std::string& outputPath,
                const std::string& actionText, bool success);

signals:
    // The service showed the notification under this id.
    void Shown(uint id);
    // The service did not answer, or refused.
    void NotShown();

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    std::map<uint, std::string> m_folders;  // the output folder of each notification shown
};
