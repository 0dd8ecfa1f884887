/*
 * Answers permission questions from what can be observed at that moment: the bus for
 * notifications, and a sandbox flag fixed at construction for the microphone and camera. status()
 * and request() both start from current(), and request() looks further only when that says
 * Limited. No answer is stored, so a service that appears later changes the next one.
 */
#include "linux_permissions.h"

#include "freedesktop_notifications.h"

#include <QtCore/QFileInfo>
#include <QtDBus/QDBusConnectionInterface>

namespace nimbrel::host {

LinuxPermissions::LinuxPermissions(QDBusConnection bus, bool sandboxed)
    : m_bus(std::move(bus))
    , m_sandboxed(sandboxed)
{
}

bool LinuxPermissions::inSandbox()
{
    return QFileInfo::exists(QStringLiteral("/.flatpak-info"));
}

platform::Permissions::Status LinuxPermissions::current(Permission permission) const
{
    switch (permission) {
    case Permission::Notification:
        return FreedesktopNotifications::serviceAvailable(m_bus) ? Status::Granted : Status::Denied;
    case Permission::Microphone:
    case Permission::Camera:
        return m_sandboxed ? Status::Limited : Status::Granted;
    case Permission::Storage:
        return Status::Granted;
    }
    // A value that matches no case ends here, so a permission added to the enum is denied until it
    // gets its own case.
    return Status::Denied;
}

QCoro::Task<platform::Permissions::Status> LinuxPermissions::status(Permission permission)
{
    co_return current(permission);
}

QCoro::Task<platform::Permissions::Status> LinuxPermissions::request(Permission permission)
{
    const Status now = current(permission);
    // Only the microphone and camera in a sandbox get past this line.
    if (now != Status::Limited)
        co_return now;
    // In a sandbox the device portal asks the user when the device is opened.
    const bool portal = m_bus.isConnected() && m_bus.interface()
        && m_bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")).value();
    co_return portal ? Status::Granted : Status::Denied;
}

} // namespace nimbrel::host
