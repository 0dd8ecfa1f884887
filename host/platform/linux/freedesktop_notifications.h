#pragma once

#include "platform/desktop_notifications.h"

#include <QtDBus/QDBusConnection>

namespace nimbrel::host {

// Desktop alerts through the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus.
class FreedesktopNotifications : public platform::DesktopNotifications {
public:
    // `bus` is the session bus unless a test hands in another connection.
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus());

    QString implementationName() const override { return QStringLiteral("org.freedesktop.Notifications"); }
    QCoro::Task<bool> initialize(QString applicationName, ShortcutPolicy policy) override;
    QCoro::Task<bool> show(Alert alert) override;

    // The service answers on the bus (running or activatable).
    static bool serviceAvailable(const QDBusConnection& bus);

private:
    QDBusConnection m_bus;
    QString m_applicationName;
    bool m_ready = false;
    bool m_markup = false; // the service reads bodies as markup
};

} // namespace nimbrel::host
