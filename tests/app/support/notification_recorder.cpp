/*
 * Stands in for the desktop's notification daemon on the session bus, so a test can see what a
 * client sends and play the user's part. RecorderOnBus exports its recorder at the well-known path
 * and then claims the service name; Notify stores each incoming call and emits notified(). The
 * number it returns is what a test hands back to invokeAction or close, which send their signals
 * over the same connection.
 */
#include "notification_recorder.h"

#include <QtDBus/QDBusMessage>

namespace nimbrel::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

uint NotificationRecorder::Notify(const QString& appName, uint replacesId, const QString& appIcon,
    const QString& summary, const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
{
    Q_UNUSED(replacesId);
    Q_UNUSED(appIcon);
    calls.append({appName, summary, body, actions, hints, timeout, std::chrono::steady_clock::now()});
    Q_EMIT notified();
    // Taken after the append, so the first id is 1, not 0; emptying `calls` makes the numbers
    // start over.
    return static_cast<uint>(calls.size());
}

QStringList NotificationRecorder::actionKeys(const Call& call)
{
    QStringList keys;
    // Stops before a key that has no label: {"a", "A", "b"} gives only "a".
    for (qsizetype i = 0; i + 1 < call.actions.size(); i += 2)
        keys << call.actions.at(i);
    return keys;
}

QStringList NotificationRecorder::actionLabels(const Call& call)
{
    QStringList labels;
    for (qsizetype i = 0; i + 1 < call.actions.size(); i += 2)
        labels << call.actions.at(i + 1);
    return labels;
}

QString NotificationRecorder::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("recorder");
}

RecorderOnBus::RecorderOnBus(const QString& connectionName)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
    // The object goes up before the name, so a client that sees the name finds something to call.
    m_bus.registerObject(kPath, &recorder, QDBusConnection::ExportAllSlots);
    m_registered = m_bus.registerService(kService);
}

bool RecorderOnBus::invokeAction(uint id, const QString& actionKey)
{
    QDBusMessage invoked = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
    invoked << id << actionKey;
    return m_bus.send(invoked) && close(id, 2);
}

bool RecorderOnBus::close(uint id, uint reason)
{
    QDBusMessage closed = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed"));
    closed << id << reason;
    return m_bus.send(closed);
}

RecorderOnBus::~RecorderOnBus()
{
    if (m_registered)
        m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(m_bus.name());
}

} // namespace nimbrel::test
