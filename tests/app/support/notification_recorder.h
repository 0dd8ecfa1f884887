#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

#include <chrono>

namespace nimbrel::test {

// Answers as org.freedesktop.Notifications and keeps every alert it is given,
// with the moment it arrived. Alert n (from 1) is the n-th call; its actions
// are kept as the key, label pairs they came in.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        QString summary;
        QString body;
        QStringList actions; // key, label, key, label…
        QVariantMap hints;
        int timeout = 0;
        std::chrono::steady_clock::time_point at;
    };
    QList<Call> calls;
    QStringList capabilities {QStringLiteral("body"), QStringLiteral("actions")};

    // The keys of a call's actions, in order.
    static QStringList actionKeys(const Call& call);
    static QStringList actionLabels(const Call& call);

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    QStringList GetCapabilities() { return capabilities; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

Q_SIGNALS:
    // After a call was added to `calls`.
    void notified();
};

// A bus connection of its own that owns the service name while it lives.
class RecorderOnBus {
public:
    // `connectionName` tells this connection apart from the others of the process.
    explicit RecorderOnBus(const QString& connectionName);
    ~RecorderOnBus();
    RecorderOnBus(const RecorderOnBus&) = delete;
    RecorderOnBus& operator=(const RecorderOnBus&) = delete;

    // The service name is ours (false when another service holds it, or there is no bus).
    bool isRegistered() const { return m_registered; }

    // As the user picking an action of alert `id` (a number `Notify` answered):
    // `ActionInvoked`, then `NotificationClosed` (dismissed), as desktops do.
    bool invokeAction(uint id, const QString& actionKey);
    // `NotificationClosed` alone, for the reason given (1 expired, 2 dismissed, 3 closed by a call).
    bool close(uint id, uint reason = 2);

    NotificationRecorder recorder;

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

} // namespace nimbrel::test
