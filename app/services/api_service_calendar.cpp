/*
 * Reads, creates and ends the account's calendar feed through one path, where the verb alone tells
 * the operations apart. The fields are checked before a result is returned, so a caller gets a
 * complete state or link, or an exception.
 */
#include "api_service.h"

#include "api_exceptions.h"
#include "models/json_fields.h"

namespace nimbrel {

// --- calendar feed -------------------------------------------------------------

namespace {

const QString kFeedTokenPath = QStringLiteral("/api/calendar/feed-token");

QString requiredText(const QJsonObject& answer, QLatin1StringView key)
{
    const QJsonValue value = answer.value(key);
    // A missing key gives an undefined value, which fails here just as a number or an empty text
    // does.
    if (!value.isString() || value.toString().isEmpty())
        throw RecordFormatException(QStringLiteral("calendar feed: \"%1\" must be a text").arg(key));
    return value.toString();
}

} // namespace

QCoro::Task<ApiService::CalendarFeedState> ApiService::getCalendarFeed()
{
    auto op = get(kFeedTokenPath);
    const QJsonObject answer = co_await std::move(op);
    const QJsonValue active = answer.value(QLatin1StringView("active"));
    if (!active.isBool())
        throw RecordFormatException(QStringLiteral("calendar feed: \"active\" must be true or false"));
    CalendarFeedState state;
    state.active = active.toBool();
    const QJsonValue createdAt = answer.value(QLatin1StringView("createdAt"));
    // A missing or null time leaves createdAt empty, whatever active says; a text that does not
    // parse is an error and is not taken for a missing time.
    if (createdAt.isString()) {
        state.createdAt = parseIsoDateTime(createdAt.toString());
        if (!state.createdAt)
            throw RecordFormatException(QStringLiteral("calendar feed: \"createdAt\" must be an ISO 8601 date-time"));
    } else if (!createdAt.isNull() && !createdAt.isUndefined()) {
        throw RecordFormatException(QStringLiteral("calendar feed: \"createdAt\" must be a text or null"));
    }
    co_return state;
}

QCoro::Task<ApiService::CalendarFeedLink> ApiService::createCalendarFeed()
{
    auto op = post(kFeedTokenPath, QJsonObject());
    const QJsonObject answer = co_await std::move(op);
    // Braces evaluate left to right, so when both fields are bad the exception names "token".
    co_return CalendarFeedLink {
        requiredText(answer, QLatin1StringView("token")), requiredText(answer, QLatin1StringView("url"))};
}

QCoro::Task<> ApiService::deleteCalendarFeed()
{
    auto op = deleteRequest(kFeedTokenPath);
    co_await std::move(op);
}

} // namespace nimbrel
