/*
 * Sends the meeting-room requests to the server under /api/rooms and turns the answers into room
 * records. A request builds its path, awaits _fetch or post, and hands a fetched answer's content
 * type and body to the matching reader. Each reader supplies two decoders, one over the raw bytes
 * and one over a parsed QJsonObject, and both must give the same records. Creating, approving and
 * rejecting return no record, so a caller that needs the new state has to fetch it.
 */
#include "api_service.h"

#include "api_exceptions.h"
#include "api_service_records.h"
#include "models/room_booking.h"

namespace nimbrel {

// --- meeting rooms -----------------------------------------------------------

namespace {

// The action carries its own leading slash: id "7" with "/approve" gives "/api/rooms/7/approve",
// and without an action just "/api/rooms/7".
QString roomBookingPath(const QString& id, QLatin1StringView action = {})
{
    return QStringLiteral("/api/rooms/") + id + action;
}

} // namespace

QList<RoomBooking> ApiService::readRoomBookingList(const QByteArray& contentType, const QByteArray& body)
{
    return readAnswerRecords(
        contentType, body,
        [](const JsonBytesValue& answer) {
            // The key must be the same in both decoders, since either one may end up reading the
            // answer.
            return RoomBooking::listFromJson(answer.member(QLatin1StringView("bookings")));
        },
        [](const QJsonObject& answer) {
            return RoomBooking::listFromJson(answer.value(QLatin1StringView("bookings")));
        });
}

RoomBooking ApiService::readRoomBooking(const QByteArray& contentType, const QByteArray& body)
{
    return readAnswerRecords(
        contentType, body, [](const JsonBytesValue& answer) { return RoomBooking::fromJson(answer); },
        [](const QJsonObject& answer) { return RoomBooking::fromJson(answer); });
}

RoomDayAvailability ApiService::readRoomDayAvailability(const QByteArray& contentType, const QByteArray& body)
{
    return readAnswerRecords(
        contentType, body, [](const JsonBytesValue& answer) { return RoomDayAvailability::fromJson(answer); },
        [](const QJsonObject& answer) { return RoomDayAvailability::fromJson(answer); });
}

QCoro::Task<RoomDayAvailability> ApiService::getRoomAvailability(QDate day)
{
    // The ISO form puts the day in the path as year-month-day. An invalid QDate turns into an
    // empty string, so the caller must pass a valid day.
    auto op = _fetch(QStringLiteral("/api/rooms/availability/") + day.toString(Qt::ISODate));
    const Reply answer = co_await std::move(op);
    co_return readRoomDayAvailability(answer.contentType, answer.body);
}

QCoro::Task<> ApiService::createRoomBooking(QJsonObject body)
{
    auto op = post(QStringLiteral("/api/rooms"), body);
    co_await std::move(op);
}

QCoro::Task<QList<RoomBooking>> ApiService::getRoomBookings(std::optional<QString> status)
{
    const QString path = QStringLiteral("/api/rooms") + queryOf({{QLatin1StringView("status"), status}});
    auto op = _fetch(path);
    const Reply answer = co_await std::move(op);
    // The lambda captures its own copies of the content type and body, so it depends neither on
    // this coroutine's locals nor on the service object. QByteArray shares its data, so the copies
    // are cheap.
    auto read = readRecords(answer.body.size(), [contentType = answer.contentType, body = answer.body] {
        return ApiService::readRoomBookingList(contentType, body);
    });
    co_return co_await std::move(read);
}

QCoro::Task<RoomBooking> ApiService::getRoomBooking(QString id)
{
    auto op = _fetch(roomBookingPath(id));
    const Reply answer = co_await std::move(op);
    co_return readRoomBooking(answer.contentType, answer.body);
}

QCoro::Task<> ApiService::approveRoomBooking(QString id)
{
    auto op = post(roomBookingPath(id, QLatin1StringView("/approve")), QJsonObject());
    co_await std::move(op);
}

QCoro::Task<> ApiService::rejectRoomBooking(QString id, QString reason)
{
    auto op = post(
        roomBookingPath(id, QLatin1StringView("/reject")), QJsonObject {{QStringLiteral("rejectionReason"), reason}});
    co_await std::move(op);
}

} // namespace nimbrel
