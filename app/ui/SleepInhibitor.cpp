/*
 * Holds logind's idle inhibitor through an asynchronous D-Bus call. Acquire sends Inhibit and
 * returns at once; the watcher's callback stores the returned descriptor, and Release drops it.
 * The request counter and m_wanted decide together whether a late reply is kept.
 */
#include "ui/SleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

SleepInhibitor::SleepInhibitor(QObject* parent)
    : SleepInhibitor(QDBusConnection::systemBus(), parent) {}

SleepInhibitor::SleepInhibitor(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {}

void SleepInhibitor::Acquire(const std::string& why) {
    // Sends nothing on a second Acquire before Release, or when the bus is not connected.
    if (m_wanted || !m_bus.isConnected()) {
        return;
    }
    m_wanted = true;
    // The callback captures this number; Release bumps the counter, so an older reply no longer
    // matches.
    const unsigned request = ++m_request;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QStringLiteral("Morvane") << QString::fromStdString(why)
         << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
                finished->deleteLater();
                // The descriptor of a request given back meanwhile closes with the reply.
                if (request == m_request && m_wanted && !reply.isError()) {
                    m_lock = reply.value();
                }
                // Emitted for every reply, including a failed or dropped one, carrying whether a
                // lock is held right now.
                emit Answered(IsHeld());
            });
}

void SleepInhibitor::Release() {
    m_wanted = false;
    ++m_request;
    m_lock = QDBusUnixFileDescriptor();
}
