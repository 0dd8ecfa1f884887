#include "notification_recorder.h"

namespace nimbrel::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

uint NotificationRecorder::Notify(const QString& appName, uint replacesId, const QString& appIcon,
    const QString& summary, const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
{
    Q_UNUSED(replacesId);
    Q_UNUSED(appIcon);
    Q_UNUSED(actions);
    calls.append({appName, summary, body, hints, timeout, std::chrono::steady_clock::now()});
    Q_EMIT notified();
    return static_cast<uint>(calls.size());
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
    m_bus.registerObject(kPath, &recorder, QDBusConnection::ExportAllSlots);
    m_registered = m_bus.registerService(kService);
}

RecorderOnBus::~RecorderOnBus()
{
    if (m_registered)
        m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(m_bus.name());
}

} // namespace nimbrel::test
