#include "desktop_notification_service.h"

#include "platform/desktop_notifications.h"
#include "utils/logging.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

namespace nimbrel {

DesktopNotificationService::DesktopNotificationService(platform::DesktopNotifications* notifier, QObject* parent)
    : QObject(parent)
    , m_notifier(notifier)
{
}

QCoro::Task<> DesktopNotificationService::initialize()
{
    if (m_initialized || !m_notifier)
        co_return;
    QPointer<DesktopNotificationService> self(this);
    bool ok = false;
    try {
        auto setUp
            = m_notifier->initialize(kApplicationName, platform::DesktopNotifications::ShortcutPolicy::RequireCreate);
        ok = co_await std::move(setUp);
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return;
    if (!ok)
        qCDebug(lcNotifications).noquote() << "[DesktopNotificationService] Desktop notifications are not available";
    m_initialized = ok;
    if (ok) {
        // The notifier calls back on this object's thread, and not once it is gone.
        m_notifier->setActionHandler(
            this, [this](const QString& alertId, const QString& actionKey) { _onAction(alertId, actionKey); });
    }
}

QCoro::Task<> DesktopNotificationService::showNotification(QString title, QString body)
{
    auto shown = showNotification(std::move(title), std::move(body), {}, {});
    co_await std::move(shown);
}

QCoro::Task<> DesktopNotificationService::showNotification(
    QString title, QString body, QList<Action> actions, QJsonObject context)
{
    if (!m_initialized || !m_notifier)
        co_return;
    platform::DesktopNotifications::Alert alert;
    alert.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    alert.title = std::move(title);
    alert.body = std::move(body);
    alert.silent = false;
    // A notifier that shows no actions gets none, and nothing is kept for them.
    if (m_notifier->showsActions())
        alert.actions = std::move(actions);
    if (!alert.actions.isEmpty()) {
        // Remembered before the alert is up: the user may pick an action at once.
        m_alerts.append({alert.id, std::move(context)});
        while (m_alerts.size() > kRememberedAlerts)
            m_alerts.removeFirst();
    }
    try {
        auto shown = m_notifier->show(std::move(alert));
        co_await std::move(shown);
    } catch (...) {
        // An alert that cannot be shown is dropped.
    }
}

void DesktopNotificationService::_onAction(const QString& alertId, const QString& actionKey)
{
    for (qsizetype i = 0; i < m_alerts.size(); ++i) {
        if (m_alerts.at(i).first != alertId)
            continue;
        // An alert's action is taken once; the alert is done with.
        const QJsonObject context = m_alerts.takeAt(i).second;
        qCDebug(lcNotifications).noquote() << "[DesktopNotificationService] Alert action picked:" << actionKey;
        Q_EMIT actionInvoked(actionKey, context);
        return;
    }
}

} // namespace nimbrel
