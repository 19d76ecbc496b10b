#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <string>

// Keeps the machine from going to sleep when idle while a conversion runs: logind's "idle"
// block inhibitor, which lasts as long as the descriptor logind hands out stays open. Nothing
// waits for logind; without it (no system bus, no logind) the run simply goes unprotected.
class SleepInhibitor : public QObject {
    Q_OBJECT

public:
    // On the system bus.
    explicit SleepInhibitor(QObject* parent = nullptr);
    SleepInhibitor(const QDBusConnection& bus, QObject* parent = nullptr);

    // Asks for the inhibitor, giving why as the reason the desktop shows. Asking again while
    // held keeps the one held.
    void Acquire(const std::string& why);
    // Gives the inhibitor back; an answer still on its way is dropped when it arrives.
    void Release();
    bool IsHeld() const { return m_lock.isValid(); }

signals:
    // logind's answer arrived: true when the inhibitor is now held.
    void Answered(bool held);

private:
    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_lock;
    // Counts the requests, so that an answer to one given back meanwhile is not kept.
    unsigned m_request = 0;
    bool m_wanted = false;
};
