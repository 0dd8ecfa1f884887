#include "freedesktop_notifications.h"
#include "host_logging.h"

#include <QtCore/QDebug>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

#include <QCoro/QCoroDBusPendingCall>

namespace nimbrel::host {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

FreedesktopNotifications::~FreedesktopNotifications()
{
    listen(false);
}

void FreedesktopNotifications::listen(bool on)
{
    if (on == m_listening || !m_bus.isConnected())
        return;
    const QString invoked = QStringLiteral("ActionInvoked");
    const QString closed = QStringLiteral("NotificationClosed");
    if (on) {
        m_listening = m_bus.connect(kService, kPath, kInterface, invoked, this, SLOT(_onActionInvoked(uint, QString)));
        m_bus.connect(kService, kPath, kInterface, closed, this, SLOT(_onNotificationClosed(uint, uint)));
    } else {
        m_bus.disconnect(kService, kPath, kInterface, invoked, this, SLOT(_onActionInvoked(uint, QString)));
        m_bus.disconnect(kService, kPath, kInterface, closed, this, SLOT(_onNotificationClosed(uint, uint)));
        m_listening = false;
    }
}

void FreedesktopNotifications::setActionHandler(QObject* context, ActionHandler handler)
{
    disconnect(m_handler);
    m_handler = {};
    if (!context || !handler)
        return;
    m_handler = connect(this, &FreedesktopNotifications::actionInvoked, context, std::move(handler));
}

void FreedesktopNotifications::_onActionInvoked(uint serviceId, const QString& actionKey)
{
    // The signal goes to every client of the service: only our own alerts count.
    const auto it = m_open.constFind(serviceId);
    if (it == m_open.cend()) {
        // It may be one whose number is still on its way to us.
        if (m_showing > 0 && m_early.size() < kEarlyLimit)
            m_early.append({serviceId, actionKey});
        return;
    }
    // A copy: the handler may show another alert, which changes the table.
    const QString alertId = it.value(); // NOLINT(performance-unnecessary-copy-initialization)
    Q_EMIT actionInvoked(alertId, actionKey);
}

void FreedesktopNotifications::_onNotificationClosed(uint serviceId, uint reason)
{
    Q_UNUSED(reason);
    if (m_open.remove(serviceId) == 0 && m_showing > 0 && m_early.size() < kEarlyLimit)
        m_early.append({serviceId, QString()});
}

void FreedesktopNotifications::noteShown(uint serviceId, const QString& alertId)
{
    // Signals about it that came before its number: picks go out now, a close
    // means it is already gone.
    bool closed = false;
    QStringList picked;
    for (qsizetype i = 0; i < m_early.size();) {
        if (m_early.at(i).first != serviceId) {
            ++i;
            continue;
        }
        if (m_early.at(i).second.isEmpty())
            closed = true;
        else
            picked << m_early.at(i).second;
        m_early.removeAt(i);
    }
    if (!closed)
        m_open.insert(serviceId, alertId);
    for (const QString& key : std::as_const(picked))
        Q_EMIT actionInvoked(alertId, key);
}

bool FreedesktopNotifications::serviceAvailable(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kService).value())
        return true;
    return bus.interface()->activatableServiceNames().value().contains(kService);
}

QCoro::Task<bool> FreedesktopNotifications::initialize(QString applicationName, ShortcutPolicy policy)
{
    Q_UNUSED(policy); // shortcuts are a Windows matter
    if (!m_bus.isConnected())
        co_return false;
    const Alive self = alive();
    // Ask the service who it is: this also starts an activatable one.
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetServerInformation"));
    QDBusPendingCall pending = m_bus.asyncCall(call, 5000);
    auto wait = qCoro(pending).waitForFinished();
    co_await std::move(wait);
    if (!self)
        co_return false;
    if (pending.isError()) {
        qCDebug(lcPlatform).noquote() << "[DesktopNotifications] No notification service:" << pending.error().name();
        co_return false;
    }
    // A service that reads bodies as markup gets them escaped, so a company
    // name with "<" or "&" shows as typed.
    QDBusMessage capabilities
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    QDBusPendingCall asked = m_bus.asyncCall(capabilities, 5000);
    auto answer = qCoro(asked).waitForFinished();
    co_await std::move(answer);
    if (!self)
        co_return false;
    const QDBusPendingReply<QStringList> reply(asked);
    m_markup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
    m_actions = !reply.isError() && reply.value().contains(QStringLiteral("actions"));
    if (m_actions)
        listen(true);
    m_applicationName = applicationName;
    m_ready = true;
    co_return true;
}

QCoro::Task<bool> FreedesktopNotifications::show(Alert alert)
{
    if (!m_ready)
        co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), alert.silent);
    // The identifier travels as a hint; the service numbers its alerts itself.
    hints.insert(QStringLiteral("x-nimbrel-id"), alert.id);
    // Actions go as key, label pairs; a service that cannot show them gets none.
    QStringList actions;
    if (m_actions) {
        for (const Action& action : std::as_const(alert.actions))
            actions << action.key << action.label;
    }
    call << m_applicationName << quint32(0) << QString() << alert.title
         << (m_markup ? alert.body.toHtmlEscaped() : alert.body) << actions << hints << qint32(-1);
    const Alive self = alive();
    const bool tracked = !actions.isEmpty();
    if (tracked)
        ++m_showing;
    QDBusPendingCall pending = m_bus.asyncCall(call, 5000);
    auto wait = qCoro(pending).waitForFinished();
    co_await std::move(wait);
    if (!self)
        co_return false;
    const QDBusPendingReply<uint> reply(pending);
    if (tracked) {
        --m_showing;
        if (!reply.isError())
            noteShown(reply.value(), alert.id);
        if (m_showing == 0)
            m_early.clear();
    }
    co_return !reply.isError();
}

} // namespace nimbrel::host
