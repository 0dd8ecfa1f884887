/*
 * Reads room bookings and a day's availability from JSON, and gives rooms and booking statuses
 * their names, labels, icons, capacities and colours. Each reader is a template over a JSON
 * source, so the public overloads only choose it: Qt values are wrapped in QJsonSource, a
 * JsonBytesValue is passed on as it is. A reader first checks the kind of value, then collects the
 * values of its known keys and converts them through JsonFields; list and day readers call the
 * record reader for each element. The room functions share one constant table indexed by RoomType.
 */
#include "room_booking.h"

#include "json_bytes.h"
#include "json_fields.h"
#include "json_source.h"
#include "services/api_exceptions.h"

#include <array>

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;

// The texts are views of string literals, which live as long as the program, so a row owns
// nothing; the accessors below build a QString from them.
struct RoomInfo {
    L1 name;
    L1 label;
    L1 icon;
    int capacity;
};

// In the order of RoomType.
const RoomInfo kRooms[] = {
    {L1("PHONE_BOOTH_1"), L1("Phone Booth 1"), L1("phone_in_talk"), 1},
    {L1("PHONE_BOOTH_2"), L1("Phone Booth 2"), L1("phone_in_talk"), 1},
    {L1("AGILE_SPACE"), L1("Agile Space"), L1("groups"), 10},
    {L1("THINKING_SPACE"), L1("Thinking Space"), L1("psychology"), 30},
    {L1("IMMERSIVE_ROOM"), L1("Immersive Room"), L1("panorama"), 15},
    {L1("CONFERENCE_ROOM"), L1("Conference Room"), L1("meeting_room"), 20},
    {L1("PODCAST_ROOM"), L1("Podcast Room"), L1("podcasts"), 4},
    {L1("GREEN_ROOM"), L1("Green Room"), L1("videocam"), 6},
};

// The enumerator's value is the row index and is not checked, so `room` must be a declared
// RoomType. CONFERENCE_ROOM is 5 and finds the sixth row, with capacity 20.
const RoomInfo& infoOf(RoomType room)
{
    return kRooms[static_cast<std::size_t>(room)];
}

} // namespace

namespace Rooms {

// The table's length sets the count, so a new room needs its enumerator and its row at the same
// position.
QList<RoomType> all()
{
    QList<RoomType> rooms;
    for (std::size_t i = 0; i < std::size(kRooms); ++i)
        rooms.append(static_cast<RoomType>(i));
    return rooms;
}

// Written out by hand, unlike all(), so a room added to the table appears here only when it is
// added to this list too.
QList<RoomType> displayOrder()
{
    return {RoomType::CONFERENCE_ROOM, RoomType::THINKING_SPACE, RoomType::AGILE_SPACE, RoomType::PODCAST_ROOM,
        RoomType::IMMERSIVE_ROOM, RoomType::GREEN_ROOM, RoomType::PHONE_BOOTH_1, RoomType::PHONE_BOOTH_2};
}

QString wireName(RoomType room)
{
    return QString(infoOf(room).name);
}

// The comparison is exact and minds the case: "GREEN_ROOM" gives the room, "green_room" gives
// nothing.
std::optional<RoomType> fromWireName(QStringView name)
{
    for (std::size_t i = 0; i < std::size(kRooms); ++i) {
        if (kRooms[i].name == name)
            return static_cast<RoomType>(i);
    }
    return std::nullopt;
}

QString label(RoomType room)
{
    return QString(infoOf(room).label);
}

QString icon(RoomType room)
{
    return QString(infoOf(room).icon);
}

int capacity(RoomType room)
{
    return infoOf(room).capacity;
}

QString spacedName(const QString& wireName)
{
    QString spaced = wireName;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    return spaced;
}

} // namespace Rooms

namespace RoomBookingStatuses {

QString label(const QString& status)
{
    if (status == Pending)
        return QStringLiteral("Pending");
    if (status == Approved)
        return QStringLiteral("Approved");
    if (status == Rejected)
        return QStringLiteral("Rejected");
    if (status == Cancelled)
        return QStringLiteral("Cancelled");
    return status;
}

// The values carry no alpha; fromRgb ignores that part, so the colours come out opaque. Rejected
// and cancelled share one red, and a status unknown here gets grey.
QColor color(const QString& status)
{
    if (status == Approved)
        return QColor::fromRgb(0x10B981);
    if (status == Rejected || status == Cancelled)
        return QColor::fromRgb(0xEF4444);
    if (status == Pending)
        return QColor::fromRgb(0xF05E1B);
    return QColor::fromRgb(0x6B7280);
}

} // namespace RoomBookingStatuses

std::optional<int> BookedSlot::minutesOf(QStringView hhmm)
{
    // A valid time gives 0 to 1439: "09:30" is 9 * 60 + 30 = 570. "24:00" is not a valid QTime, so
    // it gives nothing and cannot stand for the end of a day.
    const QTime time = QTime::fromString(hhmm.toString(), QStringLiteral("HH:mm"));
    if (!time.isValid())
        return std::nullopt;
    return time.hour() * 60 + time.minute();
}

namespace {

template <class V> RoomBooking readRoomBooking(const V& object)
{
    // The enumerators index both `names` and `v`, so they must follow the order of `names`. Count
    // stays last because its value is the number of keys.
    enum Key {
        Id,
        Room,
        Date,
        StartTime,
        EndTime,
        Purpose,
        Attendees,
        Vertical,
        Status,
        Capacity,
        BookedBy,
        CreatedAt,
        Count
    };
    static const L1 names[] = {L1("id"), L1("room"), L1("date"), L1("startTime"), L1("endTime"), L1("purpose"),
        L1("attendees"), L1("vertical"), L1("status"), L1("capacity"), L1("bookedBy"), L1("createdAt")};
    static const KeyIndex keys(names);
    if (!object.isObject())
        throw RecordFormatException(QStringLiteral("room booking: expected an object"));
    const auto v = membersOf<V, Count>(object, keys);

    const JsonFields<V> f(L1("room booking"));
    RoomBooking b;
    b.id = f.requiredText(names[Id], v[Id]);
    b.room = f.requiredText(names[Room], v[Room]);
    b.date = f.requiredText(names[Date], v[Date]);
    b.startTime = f.requiredText(names[StartTime], v[StartTime]);
    b.endTime = f.requiredText(names[EndTime], v[EndTime]);
    b.purpose = f.optionalText(names[Purpose], v[Purpose]).value_or(QString());
    b.attendees = f.optionalInteger(names[Attendees], v[Attendees]).value_or(0);
    b.vertical = f.optionalText(names[Vertical], v[Vertical]);
    // Assigned only when present, so a booking without a status keeps the record's default,
    // "PENDING".
    if (auto status = f.optionalText(names[Status], v[Status]))
        b.status = *std::move(status);
    // Stays optional, unlike `attendees`, so a capacity that was not sent can be told from a
    // stated 0.
    b.capacity = f.optionalInteger(names[Capacity], v[Capacity]);
    const V& bookedBy = v[BookedBy];
    // Three cases: an object may give the name, an absent value or an object without a name keeps
    // the default "Unknown", and anything else, such as a plain text, is refused.
    if (bookedBy.isObject()) {
        static const L1 userNames[] = {L1("name")};
        static const KeyIndex userKeys(userNames);
        const auto user = membersOf<V, 1>(bookedBy, userKeys);
        if (auto name = f.optionalText(L1("bookedBy.name"), user[0]))
            b.bookedByName = *std::move(name);
    } else if (!bookedBy.isAbsent()) {
        f.fail(names[BookedBy], L1("must be an object or null"));
    }
    b.createdAt = f.optionalDateTime(names[CreatedAt], v[CreatedAt]);
    return b;
}

template <class V> QList<RoomBooking> readRoomBookingList(const V& list)
{
    QList<RoomBooking> bookings;
    if (list.isAbsent())
        return bookings;
    if (!list.isArray())
        throw RecordFormatException(QStringLiteral("room booking list: expected a list of room bookings"));
    bookings.reserve(list.size());
    list.forEachElement([&](const V& element) { bookings.append(readRoomBooking(element)); });
    return bookings;
}

// Only the two times are required. A missing status becomes empty here, not "PENDING" as in a
// booking, and the booker's name is a flat key instead of a nested object.
template <class V> BookedSlot readBookedSlot(const V& object)
{
    enum Key { Id, StartTime, EndTime, Status, Purpose, BookedByName, Count };
    static const L1 names[]
        = {L1("id"), L1("startTime"), L1("endTime"), L1("status"), L1("purpose"), L1("bookedByName")};
    static const KeyIndex keys(names);
    if (!object.isObject())
        throw RecordFormatException(QStringLiteral("booked slot: expected an object"));
    const auto v = membersOf<V, Count>(object, keys);

    const JsonFields<V> f(L1("booked slot"));
    BookedSlot slot;
    slot.id = f.optionalText(names[Id], v[Id]).value_or(QString());
    slot.startTime = f.requiredText(names[StartTime], v[StartTime]);
    slot.endTime = f.requiredText(names[EndTime], v[EndTime]);
    slot.status = f.optionalText(names[Status], v[Status]).value_or(QString());
    slot.purpose = f.optionalText(names[Purpose], v[Purpose]).value_or(QString());
    if (auto name = f.optionalText(names[BookedByName], v[BookedByName]))
        slot.bookedByName = *std::move(name);
    return slot;
}

template <class V> RoomDayAvailability readRoomDay(const V& answer)
{
    enum Key { Availability, Count };
    static const L1 names[] = {L1("availability")};
    static const KeyIndex keys(names);
    if (!answer.isObject())
        throw RecordFormatException(QStringLiteral("room availability: expected an object"));
    const auto v = membersOf<V, Count>(answer, keys);
    const JsonFields<V> f(L1("room availability"));

    RoomDayAvailability day;
    if (!f.isOptionalList(names[Availability], v[Availability]))
        return day;
    v[Availability].forEachElement([&](const V& entry) {
        static const L1 entryNames[] = {L1("room"), L1("bookedSlots")};
        static const KeyIndex entryKeys(entryNames);
        if (!entry.isObject())
            throw RecordFormatException(QStringLiteral("room availability: every entry must be an object"));
        const auto e = membersOf<V, 2>(entry, entryKeys);
        // The name is not checked against RoomType, so a room unknown to this client keeps its
        // slots under the name sent.
        const QString room = f.requiredText(entryNames[0], e[0]);
        QList<BookedSlot> roomSlots;
        if (f.isOptionalList(entryNames[1], e[1])) {
            roomSlots.reserve(e[1].size());
            e[1].forEachElement([&](const V& slot) { roomSlots.append(readBookedSlot(slot)); });
        }
        // A room without `bookedSlots` still gets an entry, with an empty list. insert() replaces
        // an existing entry, so if a room is listed twice, the later slots stand and the two lists
        // are not joined.
        day.slotsByRoom.insert(room, std::move(roomSlots));
    });
    return day;
}

} // namespace

RoomBooking RoomBooking::fromJson(const QJsonObject& json)
{
    return readRoomBooking(QJsonSource(json));
}

RoomBooking RoomBooking::fromJson(const JsonBytesValue& object)
{
    return readRoomBooking(object);
}

QList<RoomBooking> RoomBooking::listFromJson(const QJsonValue& list)
{
    return readRoomBookingList(QJsonSource(list));
}

QList<RoomBooking> RoomBooking::listFromJson(const JsonBytesValue& list)
{
    return readRoomBookingList(list);
}

RoomDayAvailability RoomDayAvailability::fromJson(const QJsonObject& answer)
{
    return readRoomDay(QJsonSource(answer));
}

RoomDayAvailability RoomDayAvailability::fromJson(const JsonBytesValue& answer)
{
    return readRoomDay(answer);
}

} // namespace nimbrel
