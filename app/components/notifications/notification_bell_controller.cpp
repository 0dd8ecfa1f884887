/*
 * Keeps a badge count in step with a notification hub: setHub takes the current unread count and
 * then follows the badge signal, while setCount drops repeated values. A hub set before completion
 * stays, since the base step that would fetch the root's is skipped.
 */
#include "notification_bell_controller.h"

#include "my_app.h"
#include "services/unified_notification_service.h"

#include <QtQml/QQmlEngine>

namespace nimbrel {

NotificationBellController::NotificationBellController(QObject* parent)
    : PageController(parent)
{
}

void NotificationBellController::componentComplete()
{
    if (!m_hub)
        PageController::componentComplete();
}

void NotificationBellController::rootAttached()
{
    setHub(app()->notificationHub());
}

void NotificationBellController::setHub(UnifiedNotificationService* hub)
{
    if (m_hub == hub)
        return;
    // Without this the previous hub would go on writing the count beside the new one.
    disconnect(m_subscription);
    m_hub = hub;
    if (!hub) {
        setCount(0);
        return;
    }
    setCount(hub->unreadCount());
    m_subscription = connect(hub, &UnifiedNotificationService::badge, this, &NotificationBellController::setCount);
}

void NotificationBellController::setCount(int count)
{
    if (m_count == count)
        return;
    m_count = count;
    Q_EMIT countChanged();
}

QString NotificationBellController::badgeText(int count)
{
    if (count <= 0)
        return {};
    if (count >= 100)
        return QStringLiteral("99+");
    return QString::number(count);
}

} // namespace nimbrel
