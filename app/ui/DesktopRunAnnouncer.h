#pragma once

#include <QObject>
#include <string>

#include "engine/ConversionOutcome.h"
#include "ui/DesktopNotifier.h"
#include "ui/SleepInhibitor.h"

class QDBusConnection;

// What the desktop hears of the window's runs: while one goes on the machine is kept from idle
// sleep, and when one ends while the window is not the active one, a notification names the
// output and offers its folder. Texts come from the language pack.
class DesktopRunAnnouncer : public QObject {
    Q_OBJECT

public:
    // On the session bus (notifications) and the system bus (logind).
    explicit DesktopRunAnnouncer(QObject* parent = nullptr);
    DesktopRunAnnouncer(const QDBusConnection& session, const QDBusConnection& system,
                        QObject* parent = nullptr);

    void RunStarted(const std::string& outputPath);
    // A stopped run was the user's own doing, in front of the window: it is not announced.
    void RunEnded(ConversionOutcome outcome, const std::string& outputPath, bool windowActive);

    DesktopNotifier& Notifier() { return m_notifier; }
    SleepInhibitor& Inhibitor() { return m_inhibitor; }

private:
    DesktopNotifier m_notifier;
    SleepInhibitor m_inhibitor;
};
