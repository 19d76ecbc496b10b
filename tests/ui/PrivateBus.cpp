/*
 * Provides the D-Bus scaffolding for the UI tests. PrivateBus starts its own dbus-daemon, takes
 * its address from the first line it prints, and gives out named client connections, which it
 * disconnects before stopping the daemon. StandInService claims a service name, handles every
 * method call on its path through a virtual object, records each call and replies with its Answer
 * function. A separate RoundTrip interface is answered without being recorded, so a test can wait
 * until earlier traffic has been handled. StandInNotifications and StandInLogind fix the answers
 * of two desktop services, and OpenDescriptorsOf counts this process's descriptors for a file.
 */
#include "PrivateBus.h"

#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QTest>
#include <filesystem>

#include "HandlingEvents.h"

namespace {

// The calls of StandInService::RoundTrip, answered and not recorded.
const QString kRoundTripInterface = QStringLiteral("org.morvane.Test.RoundTrip");

}  // namespace

PrivateBus::PrivateBus() {
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    // Each wait allows up to 10 s for output. If the daemon never prints, the address stays empty
    // and IsRunning reports false.
    while (m_daemon.waitForReadyRead(10000)) {
        if (m_daemon.canReadLine()) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
            break;
        }
    }
}

PrivateBus::~PrivateBus() {
    // Connections are dropped while the daemon is still alive, then it gets up to 5 s to exit.
    for (const QString& name : m_connections) {
        QDBusConnection::disconnectFromBus(name);
    }
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateBus::Connect(const QString& name) {
    // The name is recorded before connecting, so it is disconnected in the destructor even if the
    // connection fails.
    m_connections.push_back(name);
    return QDBusConnection::connectToBus(m_address, name);
}

StandInService::StandInService(QDBusConnection bus, const QString& service, const QString& path,
                               Answer answer)
    : m_bus(bus), m_service(service), m_path(path), m_answer(std::move(answer)) {
    m_bus.registerService(m_service);
    m_bus.registerVirtualObject(m_path, this);
}

StandInService::~StandInService() {
    // Teardown runs in the reverse order of the constructor: object first, then the name.
    m_bus.unregisterObject(m_path);
    m_bus.unregisterService(m_service);
}

bool StandInService::RoundTrip(const QDBusConnection& from) const {
    const QDBusPendingCall call = from.asyncCall(QDBusMessage::createMethodCall(
        m_service, m_path, kRoundTripInterface, QStringLiteral("RoundTrip")));
    // Events are processed while waiting, so this thread can also handle incoming calls. The
    // result is true only if the reply came and was not an error.
    return WaitHandlingEvents([&call] { return call.isFinished(); }) && !call.isError();
}

QString StandInService::introspect(const QString& /*path*/) const {
    return {};
}

bool StandInService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // Returning false leaves signals and other non-call messages unhandled by this object.
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    // Round-trip probes get an empty reply and stay out of calls, so tests counting calls see only
    // real traffic.
    if (message.interface() == kRoundTripInterface) {
        connection.send(message.createReply());
        return true;
    }
    calls.push_back(message);
    connection.send(m_answer(message));
    return true;
}

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

StandInNotifications::StandInNotifications(QDBusConnection bus)
    : StandInService(bus, kNotifications, kNotificationsPath,
                     [this](const QDBusMessage& call) {
                         // Post-increment gives the first notification id 7, the next 8, and so
                         // on.
                         return call.createReply(QVariant::fromValue(m_next++));
                     }),
      m_bus(bus) {}

void StandInNotifications::InvokeAction(uint id, const QString& action) {
    QDBusMessage signal = QDBusMessage::createSignal(kNotificationsPath, kNotifications,
                                                     QStringLiteral("ActionInvoked"));
    // The ActionInvoked arguments are the notification id and then the action key.
    signal << id << action;
    m_bus.send(signal);
}

StandInLogind::StandInLogind(QDBusConnection bus, const std::string& lockFile)
    : StandInService(
          bus, QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
          [lockFile](const QDBusMessage& call) {
              QFile file(QString::fromStdString(lockFile));
              file.open(QIODevice::ReadOnly);
              // QDBusUnixFileDescriptor duplicates the handle, so the reply keeps an open
              // descriptor after the QFile closes at the end of the lambda. Each call opens the
              // file again.
              return call.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(file.handle())));
          }) {}

int OpenDescriptorsOf(const std::string& path) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // Each entry is a symlink to what the descriptor has open. The error_code overload avoids
        // an exception for a descriptor that closes during the scan.
        if (std::filesystem::read_symlink(entry.path(), error) == path) {
            ++count;
        }
    }
    return count;
}
