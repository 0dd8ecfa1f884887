// The client's readers of server answers: every record an answer is read
// into, through ApiService's byte readers (simdjson first, QJsonDocument when
// the bytes do not settle it) and the records' QJsonObject rules.
//
// The first byte of an input picks the reader and the content type; the rest
// is the body. Beyond "no crash, no sanitizer report", each input checks:
// - a reader fails only with a ClientException;
// - the byte reader gives exactly what the QJsonObject path gives: the same
//   records, or a failure with the same text;
// - records that are written back (user, notification, ticket and its
//   messages) read back from what they write as themselves.
#include "fuzz_check.h"

#include "models/app_notification.h"
#include "models/booking.h"
#include "models/day_availability.h"
#include "models/room_booking.h"
#include "models/ticket.h"
#include "models/user.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

using namespace nimbrel;

namespace {

// A reader's outcome: its records, or the text of its failure.
template <class T> using Outcome = std::variant<T, QString>;

template <class T, class F> Outcome<T> outcomeOf(F&& read)
{
    try {
        return read();
    } catch (const ClientException& e) {
        return e.text();
    }
    // Any other exception escapes and libFuzzer reports it as a crash.
}

bool sameHash(const RoomDayAvailability& a, const RoomDayAvailability& b)
{
    return a.slotsByRoom == b.slotsByRoom;
}

template <class T> bool same(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, RoomDayAvailability>)
        return sameHash(a, b);
    else
        return a == b;
}

template <class T> QByteArray describe(const Outcome<T>& o)
{
    if (const auto* text = std::get_if<QString>(&o))
        return "failure \"" + text->toUtf8() + '"';
    return "records";
}

// The byte reader against the QJsonObject path of the same answer.
template <class T> void checkSameAsObjectPath(const char* reader, const Outcome<T>& bytes, const Outcome<T>& object)
{
    bool equal = bytes.index() == object.index();
    if (equal && bytes.index() == 0)
        equal = same(std::get<0>(bytes), std::get<0>(object));
    if (equal && bytes.index() == 1)
        equal = std::get<1>(bytes) == std::get<1>(object);
    if (!equal)
        fuzz::fail("%s: the byte reader gave %s, the object path %s", reader, describe(bytes).constData(),
            describe(object).constData());
}

QJsonObject answerOf(const QByteArray& contentType, const QByteArray& body)
{
    return ApiService::_handleResponse(200, contentType, body);
}

void checkUserReadsBack(const User& user)
{
    const User again = User::fromJson(user.toJson());
    if (!(again == user))
        fuzz::fail("a user does not read back from what it writes");
}

void checkNotificationReadsBack(const AppNotification& n)
{
    const AppNotification again = AppNotification::fromJson(n.toJson());
    if (!(again == n))
        fuzz::fail("a notification does not read back from what it writes");
}

void checkTicketReadsBack(const Ticket& t)
{
    Ticket again = Ticket::fromJson(t.toJson());
    // The counts are carried, never written back.
    again.messageCount = t.messageCount;
    again.attachmentCount = t.attachmentCount;
    if (!(again == t))
        fuzz::fail("a ticket does not read back from what it writes");
    for (const TicketMessage& m : t.messages) {
        if (!(TicketMessage::fromJson(m.toJson()) == m))
            fuzz::fail("a ticket message does not read back from what it writes");
    }
}

const QByteArray kContentTypes[] = {
    "application/json",
    "application/json; charset=utf-8",
    "Application/JSON; Charset=\"UTF-8\"",
    "application/json; charset=iso-8859-1",
    "text/plain",
    "application/json; charset=nonsense",
    "",
    "application/json;charset=UTF-16",
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Qt's text codecs and time zones want an application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t selector = data[0];
    const QByteArray contentType = kContentTypes[(selector >> 4) % std::size(kContentTypes)];
    // A copy, as a reply's body is: the byte reader pads it when it has no spare room.
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    switch (selector % 10) {
    case 0: {
        const auto bytes = outcomeOf<QList<Booking>>([&] { return ApiService::readBookingList(contentType, body); });
        const auto object = outcomeOf<QList<Booking>>(
            [&] { return Booking::listFromJson(answerOf(contentType, body).value(QLatin1StringView("bookings"))); });
        checkSameAsObjectPath("bookings", bytes, object);
        break;
    }
    case 1: {
        const auto bytes = outcomeOf<Booking>([&] { return ApiService::readBooking(contentType, body); });
        const auto object = outcomeOf<Booking>([&] { return Booking::fromJson(answerOf(contentType, body)); });
        checkSameAsObjectPath("booking", bytes, object);
        break;
    }
    case 2: {
        const auto bytes
            = outcomeOf<NotificationPage>([&] { return ApiService::readNotificationPage(contentType, body); });
        const auto object
            = outcomeOf<NotificationPage>([&] { return NotificationPage::fromJson(answerOf(contentType, body)); });
        if (bytes.index() == 0 && object.index() == 0) {
            const auto& a = std::get<0>(bytes);
            const auto& b = std::get<0>(object);
            if (!(a.notifications == b.notifications && a.unreadCount == b.unreadCount && a.total == b.total))
                fuzz::fail("notifications: the byte reader and the object path read different pages");
            for (const AppNotification& n : a.notifications)
                checkNotificationReadsBack(n);
        } else if (bytes.index() != object.index()
            || (bytes.index() == 1 && std::get<1>(bytes) != std::get<1>(object))) {
            fuzz::fail("notifications: the byte reader gave %s, the object path %s",
                describe<NotificationPage>(bytes).constData(), describe<NotificationPage>(object).constData());
        }
        break;
    }
    case 3: {
        const auto bytes = outcomeOf<QList<Ticket>>([&] { return ApiService::readTicketList(contentType, body); });
        const auto object = outcomeOf<QList<Ticket>>([&] {
            const QJsonObject answer = answerOf(contentType, body);
            const QJsonValue list = answer.value(QLatin1StringView("data"));
            return Ticket::listFromJson(list.isUndefined() ? QJsonValue(answer) : list);
        });
        checkSameAsObjectPath("tickets", bytes, object);
        if (bytes.index() == 0)
            for (const Ticket& t : std::get<0>(bytes))
                checkTicketReadsBack(t);
        break;
    }
    case 4: {
        const auto bytes = outcomeOf<Ticket>([&] { return ApiService::readTicket(contentType, body); });
        const auto object = outcomeOf<Ticket>([&] { return Ticket::fromJson(answerOf(contentType, body)); });
        checkSameAsObjectPath("ticket", bytes, object);
        if (bytes.index() == 0)
            checkTicketReadsBack(std::get<0>(bytes));
        break;
    }
    case 5: {
        const auto bytes
            = outcomeOf<QList<RoomBooking>>([&] { return ApiService::readRoomBookingList(contentType, body); });
        const auto object = outcomeOf<QList<RoomBooking>>([&] {
            return RoomBooking::listFromJson(answerOf(contentType, body).value(QLatin1StringView("bookings")));
        });
        checkSameAsObjectPath("room bookings", bytes, object);
        break;
    }
    case 6: {
        const auto bytes = outcomeOf<RoomBooking>([&] { return ApiService::readRoomBooking(contentType, body); });
        const auto object = outcomeOf<RoomBooking>([&] { return RoomBooking::fromJson(answerOf(contentType, body)); });
        checkSameAsObjectPath("room booking", bytes, object);
        break;
    }
    case 7: {
        const auto bytes
            = outcomeOf<RoomDayAvailability>([&] { return ApiService::readRoomDayAvailability(contentType, body); });
        const auto object = outcomeOf<RoomDayAvailability>(
            [&] { return RoomDayAvailability::fromJson(answerOf(contentType, body)); });
        checkSameAsObjectPath("room availability", bytes, object);
        break;
    }
    case 8: {
        // The signed-in account, as the session answers carry it.
        const auto user = outcomeOf<User>(
            [&] { return User::fromJson(answerOf(contentType, body).value(QLatin1StringView("user")).toObject()); });
        if (user.index() == 0)
            checkUserReadsBack(std::get<0>(user));
        break;
    }
    case 9: {
        // A day's availability, and the attachment made from an upload's answer.
        outcomeOf<DayAvailability>([&] { return DayAvailability::fromJson(answerOf(contentType, body)); });
        const auto attachment
            = outcomeOf<QJsonObject>([&] { return Tickets::attachmentFromUpload(answerOf(contentType, body)); });
        if (attachment.index() == 0)
            outcomeOf<TicketAttachment>([&] { return TicketAttachment::fromJson(std::get<0>(attachment)); });
        // The message of an error answer, for every status a server may send.
        outcomeOf<QJsonObject>([&] { return ApiService::_handleResponse(400, contentType, body); });
        break;
    }
    }
    return 0;
}
