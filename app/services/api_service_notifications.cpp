#include "api_service.h"

#include "api_exceptions.h"
#include "models/app_notification.h"

#include <QtCore/QJsonArray>

#include <climits>

namespace nimbrel {

// --- notifications -----------------------------------------------------------

namespace {

std::optional<int> countOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d < 0 || d > INT_MAX || d != static_cast<double>(static_cast<qint64>(d)))
        return std::nullopt;
    return static_cast<int>(d);
}

QString notificationPath(const QString& id, QLatin1StringView action = {})
{
    return QStringLiteral("/api/notifications/") + id + action;
}

} // namespace

QCoro::Task<ApiService::NotificationPage> ApiService::getNotifications(
    int limit, int offset, std::optional<bool> isRead)
{
    std::optional<QString> readFilter;
    if (isRead)
        readFilter = *isRead ? QStringLiteral("true") : QStringLiteral("false");
    const QString path = QStringLiteral("/api/notifications")
        + queryOf({{QLatin1StringView("isRead"), readFilter}, {QLatin1StringView("limit"), QString::number(limit)},
            {QLatin1StringView("offset"), QString::number(offset)}});
    auto op = get(path);
    const QJsonObject answer = co_await std::move(op);
    const QJsonValue list = answer.value(QLatin1StringView("notifications"));
    if (!list.isArray())
        throw ClientException(QStringLiteral("Exception: No notifications data received"));
    NotificationPage page;
    const QJsonArray items = list.toArray();
    page.notifications.reserve(items.size());
    for (const QJsonValue& item : items) {
        if (!item.isObject())
            throw RecordFormatException(QStringLiteral("a notification is not an object"));
        page.notifications.append(AppNotification::fromJson(item.toObject()));
    }
    page.unreadCount = countOf(answer.value(QLatin1StringView("unreadCount")));
    page.total = countOf(answer.value(QLatin1StringView("total")));
    co_return page;
}

QCoro::Task<> ApiService::markNotificationAsRead(QString id)
{
    auto op = _send(QByteArrayLiteral("PATCH"), notificationPath(id, QLatin1StringView("/read")), std::nullopt,
        CookieWait::DoNotWait);
    co_await std::move(op);
}

QCoro::Task<> ApiService::markAllNotificationsAsRead()
{
    auto op = post(QStringLiteral("/api/notifications/mark-all-read"), QJsonObject());
    co_await std::move(op);
}

QCoro::Task<> ApiService::deleteNotification(QString id)
{
    auto op = deleteRequest(notificationPath(id));
    co_await std::move(op);
}

} // namespace nimbrel
