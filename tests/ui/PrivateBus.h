#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <functional>
#include <string>
#include <vector>

// A message bus of the test's own (dbus-daemon --session), so that no test reaches the
// desktop's services. Connections are made by name; each is a separate client of the bus.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool IsRunning() const { return !m_address.isEmpty(); }
    const QString& Address() const { return m_address; }
    QDBusConnection Connect(const QString& name);

private:
    QProcess m_daemon;
    QString m_address;
    std::vector<QString> m_connections;
};

// A stand-in service object: it records every call it gets and answers through a function.
class StandInService : public QDBusVirtualObject {
public:
    using Answer = std::function<QDBusMessage(const QDBusMessage& call)>;

    // Owns `service` on the connection, with this object at `path`.
    StandInService(QDBusConnection bus, const QString& service, const QString& path, Answer answer);
    ~StandInService() override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Waits for the answer to a call made on `from`. The bus keeps one sender's messages in
    // order, and a connection hands calls and signals to this thread in the order they came,
    // so whatever `from` sent here before (calls to this service, or signals to objects on
    // this service's connection) has then been handled: a check that nothing (more) arrived
    // holds after it. The call is not kept in `calls`.
    bool RoundTrip(const QDBusConnection& from) const;

    std::vector<QDBusMessage> calls;

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    Answer m_answer;
};

// A notification service that shows nothing and numbers what it is sent from 7 up.
class StandInNotifications : public StandInService {
public:
    explicit StandInNotifications(QDBusConnection bus);

    // The user clicked the action of a notification.
    void InvokeAction(uint id, const QString& action);

private:
    QDBusConnection m_bus;
    uint m_next = 7;
};

// A logind that hands out a descriptor of a file of the test's own as its inhibitor lock.
class StandInLogind : public StandInService {
public:
    StandInLogind(QDBusConnection bus, const std::string& lockFile);
};

// The open descriptors of this process that name the file.
int OpenDescriptorsOf(const std::string& path);
