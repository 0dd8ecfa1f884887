#pragma once

#include "platform/permissions.h"

#include <QtDBus/QDBusConnection>

namespace nimbrel::host {

// Device permissions on a Linux desktop. Outside a sandbox there is no
// permission prompt: what exists is checked instead.
// - Notification: Granted when a notification service answers on the session
//   bus (running or activatable), else Denied (requesting cannot change that).
// - Microphone, Camera: inside a Flatpak sandbox the desktop portal decides
//   per use, so the status is Limited and a request is Granted only when the
//   portal is there; outside a sandbox Granted.
// - Storage: Granted (the user's own folders).
class LinuxPermissions : public platform::Permissions {
public:
    explicit LinuxPermissions(QDBusConnection bus = QDBusConnection::sessionBus(), bool sandboxed = inSandbox());

    QString implementationName() const override { return QStringLiteral("Linux desktop"); }
    QCoro::Task<Status> status(Permission permission) override;
    QCoro::Task<Status> request(Permission permission) override;

    static bool inSandbox();

private:
    Status current(Permission permission) const;

    QDBusConnection m_bus;
    bool m_sandboxed;
};

} // namespace nimbrel::host
