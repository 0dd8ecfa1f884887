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
}

QCoro::Task<> DesktopNotificationService::showNotification(QString title, QString body)
{
    if (!m_initialized || !m_notifier)
        co_return;
    platform::DesktopNotifications::Alert alert;
    alert.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    alert.title = std::move(title);
    alert.body = std::move(body);
    alert.silent = false;
    try {
        auto shown = m_notifier->show(std::move(alert));
        co_await std::move(shown);
    } catch (...) {
        // An alert that cannot be shown is dropped.
    }
}

} // namespace nimbrel
