#include "unified_notification_service.h"

#include "services/realtime_service.h"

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

void UnifiedNotificationService::attachRealtime(RealtimeService* realtime)
{
    m_realtime = realtime;
}

QCoro::Task<> UnifiedNotificationService::requestPermissionsAfterLogin()
{
    if (QPointer<RealtimeService> realtime = m_realtime) {
        auto connect = realtime->connect();
        co_await std::move(connect);
    }
}

QCoro::Task<> UnifiedNotificationService::disconnectWebSocket()
{
    if (QPointer<RealtimeService> realtime = m_realtime) {
        auto disconnect = realtime->disconnect();
        co_await std::move(disconnect);
    }
}

} // namespace nimbrel
