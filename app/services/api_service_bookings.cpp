/*
 * Turns booking calls into requests, and answers into Booking records or plain JSON. List reads
 * meet in _fetchBookingList, which fetches the bytes, reuses the records kept in m_conditional for
 * an unchanged ETag and otherwise parses and keeps them. Calls that change a booking drop the
 * answer, so a caller sees success as a plain return and failure as an exception. The parsing
 * functions are static and touch no member, which lets a large list be parsed on a worker thread.
 */
#include "api_service.h"

#include "api_exceptions.h"
#include "api_service_records.h"
#include "models/booking.h"

#include <QtCore/QPointer>

#include <memory>

namespace nimbrel {

// --- bookings ----------------------------------------------------------------

namespace {

// The action brings its own slash: id 42 with "/approve" gives "/api/bookings/42/approve".
QString bookingPath(const QString& id, QLatin1StringView action = {})
{
    return QStringLiteral("/api/bookings/") + id + action;
}

QList<Booking> bookingsOf(const QJsonObject& answer)
{
    return Booking::listFromJson(answer.value(QLatin1StringView("bookings")));
}

// A list answer read into bookings, off the UI thread when it is large.
QCoro::Task<QList<Booking>> readBookingListOf(const QByteArray& contentType, const QByteArray& body)
{
    // The lambda holds copies of both arrays, so the caller's references need not outlive this
    // call while a worker reads. The limit is 256 * 1024 = 262144 bytes; a body of 262143 is still
    // read on the calling thread.
    return readRecords(body.size(), [contentType, body] { return ApiService::readBookingList(contentType, body); });
}

QJsonObject messageBody(const QString& message)
{
    return message.isEmpty() ? QJsonObject() : QJsonObject {{QStringLiteral("message"), message}};
}

} // namespace

QList<Booking> ApiService::readBookingList(const QByteArray& contentType, const QByteArray& body)
{
    // Both readers must look up the same key, because the second takes over when the first fails
    // and has to give the same list.
    return readAnswerRecords(
        contentType, body,
        [](const JsonBytesValue& answer) {
            return Booking::listFromJson(answer.member(QLatin1StringView("bookings")));
        },
        [](const QJsonObject& answer) { return bookingsOf(answer); });
}

Booking ApiService::readBooking(const QByteArray& contentType, const QByteArray& body)
{
    return readAnswerRecords(
        contentType, body, [](const JsonBytesValue& answer) { return Booking::fromJson(answer); },
        [](const QJsonObject& answer) { return Booking::fromJson(answer); });
}

QCoro::Task<QList<Booking>> ApiService::getBookings(std::optional<QString> month, std::optional<BookingStatus> status)
{
    std::optional<QString> statusName;
    if (status)
        statusName = wireName(*status);
    // A part left unset stays out of the query, and with neither the path is bare. The path is
    // also the key for the kept records, so each combination of filters has its own.
    const QString path = QStringLiteral("/api/bookings")
        + queryOf({{QLatin1StringView("month"), month}, {QLatin1StringView("status"), statusName}});
    auto op = _fetchBookingList(path);
    co_return co_await std::move(op);
}

QCoro::Task<QList<Booking>> ApiService::_fetchBookingList(QString path)
{
    auto op = _fetch(path);
    const Reply answer = co_await std::move(op);
    // The same tag is the same bytes: the records read from them last time.
    using Kept = std::shared_ptr<const QList<Booking>>;
    // Holding the std::any keeps the shared list alive while it is copied out. The cast gives null
    // when no such list is kept, and the answer is then parsed.
    const std::any kept = m_conditional.records(path, answer.etag);
    if (const Kept* records = std::any_cast<Kept>(&kept))
        co_return **records;
    // The service may be destroyed while a worker parses. The parsing uses only copied bytes, so
    // the list can still be returned, but m_conditional may be touched only while self is set.
    const QPointer<ApiService> self(this);
    auto read = readBookingListOf(answer.contentType, answer.body);
    QList<Booking> list = co_await std::move(read);
    if (!self)
        co_return list;
    // Read records take about as much room as their JSON text.
    m_conditional.keepRecords(path, answer.etag, std::make_shared<const QList<Booking>>(list), answer.body.size());
    co_return list;
}

QCoro::Task<QList<Booking>> ApiService::getConfirmedBookings(QString month)
{
    auto op = getBookings(month, BookingStatus::APPROVED);
    co_return co_await std::move(op);
}

QCoro::Task<Booking> ApiService::getBookingById(QString id)
{
    auto op = _fetch(bookingPath(id));
    const Reply answer = co_await std::move(op);
    co_return readBooking(answer.contentType, answer.body);
}

QCoro::Task<QString> ApiService::createBooking(QJsonObject data)
{
    auto op = _send(QByteArrayLiteral("POST"), QStringLiteral("/api/bookings"), data, CookieWait::Ignore, false);
    const QJsonObject answer = co_await std::move(op);
    const QJsonValue id = answer.value(QLatin1StringView("id"));
    // A missing id is undefined and fails here as a number would. The request itself has already
    // succeeded, so this exception does not mean that no booking was made.
    if (!id.isString())
        throw RecordFormatException(QStringLiteral("new booking: \"id\" must be a text"));
    co_return id.toString();
}

QCoro::Task<> ApiService::updateBooking(QString id, QJsonObject changes)
{
    auto op = _send(QByteArrayLiteral("PATCH"), bookingPath(id), changes, CookieWait::Ignore, false);
    co_await std::move(op);
}

QCoro::Task<> ApiService::approveBooking(QString id)
{
    auto op = post(bookingPath(id, QLatin1StringView("/approve")), QJsonObject());
    co_await std::move(op);
}

QCoro::Task<> ApiService::rejectBooking(QString id, QString reason)
{
    // The reason is sent even when empty, unlike the message of requestReschedule and requestEdit.
    auto op = post(
        bookingPath(id, QLatin1StringView("/reject")), QJsonObject {{QStringLiteral("rejectionReason"), reason}});
    co_await std::move(op);
}

QCoro::Task<> ApiService::cancelBooking(QString id, QString reason)
{
    auto op = post(
        bookingPath(id, QLatin1StringView("/cancel")), QJsonObject {{QStringLiteral("cancellationReason"), reason}});
    co_await std::move(op);
}

QCoro::Task<> ApiService::requestReschedule(QString id, QString message)
{
    auto op = post(bookingPath(id, QLatin1StringView("/request-reschedule")), messageBody(message));
    co_await std::move(op);
}

QCoro::Task<> ApiService::requestEdit(QString id, QString message)
{
    auto op = post(bookingPath(id, QLatin1StringView("/request-edit")), messageBody(message));
    co_await std::move(op);
}

QCoro::Task<QJsonObject> ApiService::getBookingsAvailability()
{
    auto op = get(QStringLiteral("/api/bookings/availability"));
    co_return co_await std::move(op);
}

QCoro::Task<QJsonObject> ApiService::getBookingsAvailabilityForAdmins()
{
    auto op = get(QStringLiteral("/api/bookings/availability-admin"));
    co_return co_await std::move(op);
}

QCoro::Task<QList<Booking>> ApiService::getCalendarBookings(bool forAdmins)
{
    // These are the paths of the two availability calls above, but only the "bookings" list is
    // taken, and an unchanged ETag saves the parsing.
    auto op = _fetchBookingList(
        forAdmins ? QStringLiteral("/api/bookings/availability-admin") : QStringLiteral("/api/bookings/availability"));
    co_return co_await std::move(op);
}

QCoro::Task<QJsonObject> ApiService::checkAvailability(QDate date, std::optional<VisitType> visitType)
{
    std::optional<QString> visitTypeName;
    if (visitType)
        visitTypeName = wireName(*visitType);
    // An invalid date formats to an empty text and would leave the path without its day, so
    // callers pass a valid one.
    const QString path = QStringLiteral("/api/bookings/availability/") + date.toString(Qt::ISODate)
        + queryOf({{QLatin1StringView("visitType"), visitTypeName}});
    auto op = get(path);
    co_return co_await std::move(op);
}

QCoro::Task<QJsonObject> ApiService::getQuestionnaire(std::optional<QString> eventType)
{
    const QString path
        = QStringLiteral("/api/bookings/questionnaire") + queryOf({{QLatin1StringView("eventType"), eventType}});
    auto op = get(path);
    co_return co_await std::move(op);
}

} // namespace nimbrel
