#include "unified_notification_service.h"

namespace nimbrel {

UnifiedNotificationService::UnifiedNotificationService(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<> UnifiedNotificationService::initialize()
{
    if (m_initialized)
        co_return;
    m_initialized = true;
    co_return;
}

QCoro::Task<> UnifiedNotificationService::requestPermissionsAfterLogin()
{
    co_return; // the live channel arrives with its own service
}

QCoro::Task<> UnifiedNotificationService::disconnectWebSocket()
{
    co_return;
}

} // namespace nimbrel
