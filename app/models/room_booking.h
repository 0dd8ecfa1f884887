#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nimbrel {

class JsonBytesValue;

// The venue's meeting rooms, in declaration order. On the wire a room is its
// value name exactly ("CONFERENCE_ROOM").
namespace RoomTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(RoomType)
enum class RoomType {
    PHONE_BOOTH_1,
    PHONE_BOOTH_2,
    AGILE_SPACE,
    THINKING_SPACE,
    IMMERSIVE_ROOM,
    CONFERENCE_ROOM,
    PODCAST_ROOM,
    GREEN_ROOM
};
Q_ENUM_NS(RoomType)
} // namespace RoomTypeNs
using RoomType = RoomTypeNs::RoomType;

namespace Rooms {
// Every room in declaration order.
QList<RoomType> all();
// The order the screens list rooms in: the large rooms first, the booths last.
QList<RoomType> displayOrder();
QString wireName(RoomType room);
// The room with exactly this value name; nothing for any other text.
std::optional<RoomType> fromWireName(QStringView name);
// "Conference Room".
QString label(RoomType room);
// A Material Icons name.
QString icon(RoomType room);
// Persons.
int capacity(RoomType room);
// A room's value name as a list shows it when the value may be one the
// client does not know: every "_" becomes a blank ("CONFERENCE ROOM").
QString spacedName(const QString& wireName);
} // namespace Rooms

// The statuses of a room booking request. The record keeps the status as the
// server sent it (a missing one reads as "PENDING"); these read the text.
namespace RoomBookingStatuses {
inline constexpr QLatin1StringView Pending("PENDING");
inline constexpr QLatin1StringView Approved("APPROVED");
inline constexpr QLatin1StringView Rejected("REJECTED");
inline constexpr QLatin1StringView Cancelled("CANCELLED");
// "Pending", "Approved", "Rejected", "Cancelled"; any other text as it is.
QString label(const QString& status);
// The colour of a status in the steppers and chips.
QColor color(const QString& status);
} // namespace RoomBookingStatuses

// A room booking request. Immutable once read.
class RoomBooking {
    Q_GADGET
    QML_VALUE_TYPE(roomBooking)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString room MEMBER room CONSTANT)
    Q_PROPERTY(QString date MEMBER date CONSTANT)
    Q_PROPERTY(QString startTime MEMBER startTime CONSTANT)
    Q_PROPERTY(QString endTime MEMBER endTime CONSTANT)
    Q_PROPERTY(QString purpose MEMBER purpose CONSTANT)
    Q_PROPERTY(int attendees MEMBER attendees CONSTANT)
    Q_PROPERTY(QString vertical READ verticalText CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(int capacity READ capacityValue CONSTANT)
    Q_PROPERTY(bool hasCapacity READ hasCapacity CONSTANT)
    Q_PROPERTY(QString bookedByName MEMBER bookedByName CONSTANT)

public:
    QString id;
    QString room; // a RoomType value name, kept as sent
    QString date; // "yyyy-MM-dd", kept as sent (screens show an unreadable one as it is)
    QString startTime; // "HH:mm"
    QString endTime;
    QString purpose; // empty when absent
    int attendees = 0; // 0 when absent
    std::optional<QString> vertical;
    QString status = QString(RoomBookingStatuses::Pending);
    std::optional<int> capacity; // as the server states it
    QString bookedByName = QStringLiteral("Unknown");
    std::optional<QDateTime> createdAt;

    // Throws RecordFormatException when id, room, date, startTime or endTime
    // is missing or not a text, or an optional key holds the wrong type.
    static RoomBooking fromJson(const QJsonObject& json);
    // The same rules over the bytes of a response (models/json_bytes.h).
    static RoomBooking fromJson(const JsonBytesValue& object);
    // A list of room booking objects; absent or null is an empty list, one
    // unreadable element fails the whole list.
    static QList<RoomBooking> listFromJson(const QJsonValue& list);
    static QList<RoomBooking> listFromJson(const JsonBytesValue& list);

    std::optional<RoomType> roomType() const { return Rooms::fromWireName(room); }
    // The day, when `date` is a readable "yyyy-MM-dd".
    QDate day() const { return QDate::fromString(date, Qt::ISODate); }
    QString verticalText() const { return vertical.value_or(QString()); }
    int capacityValue() const { return capacity.value_or(0); }
    bool hasCapacity() const { return capacity.has_value(); }

    bool operator==(const RoomBooking&) const = default;
};

// One booked slot of a room's day, as the availability answer gives it.
struct BookedSlot {
    Q_GADGET
    QML_VALUE_TYPE(bookedSlot)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString startTime MEMBER startTime CONSTANT)
    Q_PROPERTY(QString endTime MEMBER endTime CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString purpose MEMBER purpose CONSTANT)
    Q_PROPERTY(QString bookedByName MEMBER bookedByName CONSTANT)

public:
    QString id; // the room booking's id when the server gives it
    QString startTime; // "HH:mm"
    QString endTime;
    QString status; // as sent; empty when absent
    QString purpose;
    QString bookedByName = QStringLiteral("Unknown");

    bool isApproved() const { return status == RoomBookingStatuses::Approved; }
    // Minutes of the day of "HH:mm"; nothing when the text is not a time.
    static std::optional<int> minutesOf(QStringView hhmm);

    bool operator==(const BookedSlot&) const = default;
};

// The answer of GET /api/rooms/availability/<day>: each room's booked slots.
struct RoomDayAvailability {
    // Room value name -> its slots, in the answer's order. A room the answer
    // does not list has no entry.
    QHash<QString, QList<BookedSlot>> slotsByRoom;

    QList<BookedSlot> slotsOf(const QString& room) const { return slotsByRoom.value(room); }

    // `availability` absent or null gives no rooms, `bookedSlots` absent or
    // null an empty list; a slot without its times, or a value of the wrong
    // type, throws RecordFormatException.
    static RoomDayAvailability fromJson(const QJsonObject& answer);
    static RoomDayAvailability fromJson(const JsonBytesValue& answer);
};

} // namespace nimbrel
