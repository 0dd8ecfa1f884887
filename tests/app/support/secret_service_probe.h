#pragma once

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

namespace nimbrel::test {

// Whether a secret service answers on the session bus (the tests run on a
// private bus, with one when started with `with-session-bus --keyring`).
inline bool secretServiceRunning()
{
    return QDBusConnection::sessionBus().isConnected()
        && QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

} // namespace nimbrel::test
