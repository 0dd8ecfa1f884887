/*
 * Fetches pages of the account's notifications and changes or deletes single ones. A page arrives
 * as bytes and is read into records at once, with no hop to a worker thread. The changing calls
 * drop their answer, so a caller learns only that the call did not throw.
 */
#include "api_service.h"

#include "api_exceptions.h"
#include "api_service_records.h"
#include "models/app_notification.h"

namespace nimbrel {

// --- notifications -----------------------------------------------------------

namespace {

QString notificationPath(const QString& id, QLatin1StringView action = {})
{
    return QStringLiteral("/api/notifications/") + id + action;
}

} // namespace

ApiService::NotificationPage ApiService::readNotificationPage(const QByteArray& contentType, const QByteArray& body)
{
    return readAnswerRecords(
        contentType, body, [](const JsonBytesValue& answer) { return NotificationPage::fromJson(answer); },
        [](const QJsonObject& answer) { return NotificationPage::fromJson(answer); });
}

QCoro::Task<ApiService::NotificationPage> ApiService::getNotifications(
    int limit, int offset, std::optional<bool> isRead)
{
    std::optional<QString> readFilter;
    // No filter and false differ: without a value the key stays out of the query, while false is
    // sent as text.
    if (isRead)
        readFilter = *isRead ? QStringLiteral("true") : QStringLiteral("false");
    // With false, 20 and 40 the query is "?isRead=false&limit=20&offset=40"; without a filter it
    // starts at "?limit=20".
    const QString path = QStringLiteral("/api/notifications")
        + queryOf({{QLatin1StringView("isRead"), readFilter}, {QLatin1StringView("limit"), QString::number(limit)},
            {QLatin1StringView("offset"), QString::number(offset)}});
    auto op = _fetch(path);
    const Reply answer = co_await std::move(op);
    co_return readNotificationPage(answer.contentType, answer.body);
}

QCoro::Task<> ApiService::markNotificationAsRead(QString id)
{
    // The nullopt sends no body at all; patch takes a QJsonObject and could not leave it out.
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
