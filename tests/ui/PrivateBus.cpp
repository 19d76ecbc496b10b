#include "PrivateBus.h"

PrivateBus::PrivateBus() {
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    while (m_daemon.waitForReadyRead(10000)) {
        if (m_daemon.canReadLine()) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
            break;
        }
    }
}

PrivateBus::~PrivateBus() {
    for (const QString& name : m_connections) {
        QDBusConnection::disconnectFromBus(name);
    }
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateBus::Connect(const QString& name) {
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
    m_bus.unregisterObject(m_path);
    m_bus.unregisterService(m_service);
}

QString StandInService::introspect(const QString& /*path*/) const {
    return {};
}

bool StandInService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    calls.push_back(message);
    connection.send(m_answer(message));
    return true;
}
