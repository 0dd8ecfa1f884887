// The meeting rooms and the room booking records: the room table, the
// statuses, and the reading rules of a booking, a booked slot and a day's
// availability, from parsed JSON and from the bytes alike.

#include "failure_of.h"
#include "models/json_bytes.h"
#include "models/room_booking.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "test_main.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QMetaEnum>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// The caller's own document comes back by reference, so that parsing and `.root()` fit in one
// expression. JSON the reader refuses ends the whole run through qFatal: that is a broken fixture,
// not a failed check.
JsonBytesDocument& parsed(JsonBytesDocument& document, const QByteArray& json)
{
    if (!document.parse(json))
        qFatal("the byte reader refused test JSON");
    return document;
}

// The document dies when this returns, so the booking has to own whatever text it keeps; callers
// compare its fields afterwards.
RoomBooking bookingFromBytes(const QByteArray& json)
{
    JsonBytesDocument document;
    return RoomBooking::fromJson(parsed(document, json).root());
}

// The parsed-JSON counterpart of bookingFromBytes' source. QJsonDocument::object() gives an empty
// object when the top level is an array, so fixtures passed here must be objects.
QJsonObject objectOf(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    return doc.object();
}

// Passed to the ApiService readers ahead of the body. It stays the same even for the body that is
// not JSON, so there the body alone causes the failure.
const QByteArray kJson("application/json");

} // namespace

// Qt Test runs each private slot as a test. A slot ending in `_data` fills a table first, and the
// slot of the same name without the ending then runs once for each row, fetching its columns by
// name.
class TestRoomBooking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Values are streamed in the order the columns were added, and a string literal is stored as a
    // QString. A column added here needs a value in each row and a QFETCH in rooms().
    void rooms_data()
    {
        QTest::addColumn<RoomType>("room");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("capacity");
        // Both booths share the icon and the capacity of 1, so the wire name and the label are
        // what tell them apart.
        QTest::newRow("booth 1") << RoomType::PHONE_BOOTH_1 << "PHONE_BOOTH_1"
                                 << "Phone Booth 1"
                                 << "phone_in_talk" << 1;
        QTest::newRow("booth 2") << RoomType::PHONE_BOOTH_2 << "PHONE_BOOTH_2"
                                 << "Phone Booth 2"
                                 << "phone_in_talk" << 1;
        QTest::newRow("agile") << RoomType::AGILE_SPACE << "AGILE_SPACE"
                               << "Agile Space"
                               << "groups" << 10;
        QTest::newRow("thinking") << RoomType::THINKING_SPACE << "THINKING_SPACE"
                                  << "Thinking Space"
                                  << "psychology" << 30;
        QTest::newRow("immersive") << RoomType::IMMERSIVE_ROOM << "IMMERSIVE_ROOM"
                                   << "Immersive Room"
                                   << "panorama" << 15;
        QTest::newRow("conference") << RoomType::CONFERENCE_ROOM << "CONFERENCE_ROOM"
                                    << "Conference Room"
                                    << "meeting_room" << 20;
        QTest::newRow("podcast") << RoomType::PODCAST_ROOM << "PODCAST_ROOM"
                                 << "Podcast Room"
                                 << "podcasts" << 4;
        QTest::newRow("green") << RoomType::GREEN_ROOM << "GREEN_ROOM"
                               << "Green Room"
                               << "videocam" << 6;
    }
    void rooms()
    {
        QFETCH(RoomType, room);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QFETCH(int, capacity);
        // The next two checks are a round trip: the room gives its name, and that name must lead
        // back to the same room.
        QCOMPARE(Rooms::wireName(room), name);
        QCOMPARE(Rooms::fromWireName(name), room);
        QCOMPARE(Rooms::label(room), label);
        QCOMPARE(Rooms::icon(room), icon);
        QCOMPARE(Rooms::capacity(room), capacity);
        // The enumeration's own key is the wire name too (QML reads it).
        QCOMPARE(QString::fromLatin1(QMetaEnum::fromType<RoomType>().valueToKey(int(room))), name);
    }

    void orderAndNames()
    {
        // Matches the eight rows of rooms_data(). A new room changes this count, needs a row there
        // and a place in the display order below.
        QCOMPARE(Rooms::all().size(), 8);
        // The order is a fixed list, sorted neither by name nor by capacity: the conference room
        // for 20 comes before the thinking space for 30. The parentheses around the list keep the
        // macro from splitting it at its commas.
        QCOMPARE(Rooms::displayOrder(),
            (QList<RoomType> {RoomType::CONFERENCE_ROOM, RoomType::THINKING_SPACE, RoomType::AGILE_SPACE,
                RoomType::PODCAST_ROOM, RoomType::IMMERSIVE_ROOM, RoomType::GREEN_ROOM, RoomType::PHONE_BOOTH_1,
                RoomType::PHONE_BOOTH_2}));
        QCOMPARE(Rooms::fromWireName(u"conference_room"), std::nullopt); // case matters
        QCOMPARE(Rooms::fromWireName(u""), std::nullopt);
        // Works on the text alone: underscores become spaces and the capitals stay, where label()
        // would give "Phone Booth 1".
        QCOMPARE(Rooms::spacedName(QStringLiteral("PHONE_BOOTH_1")), QStringLiteral("PHONE BOOTH 1"));
    }

    // A status is plain text, not an enumeration, so a value the app does not know must still get
    // a label and a colour.
    void statuses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        QTest::newRow("pending") << "PENDING"
                                 << "Pending"
                                 << "#f05e1b";
        QTest::newRow("approved") << "APPROVED"
                                  << "Approved"
                                  << "#10b981";
        QTest::newRow("rejected") << "REJECTED"
                                  << "Rejected"
                                  << "#ef4444";
        // Shares its red with "rejected", so the colour alone does not tell the two apart.
        QTest::newRow("cancelled") << "CANCELLED"
                                   << "Cancelled"
                                   << "#ef4444";
        // The fallback: an unknown status is its own label, exactly as sent, in grey.
        QTest::newRow("other") << "ON_HOLD"
                               << "ON_HOLD"
                               << "#6b7280";
        // The lookup is case sensitive, so "approved" misses "APPROVED" and takes the fallback.
        QTest::newRow("lower case is other") << "approved"
                                             << "approved"
                                             << "#6b7280";
    }
    void statuses()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, colour);
        QCOMPARE(RoomBookingStatuses::label(status), label);
        // QColor::name() gives "#rrggbb" in lower case, so the expected colours in the table must
        // be lower case too.
        QCOMPARE(RoomBookingStatuses::color(status).name(), colour);
    }

    void readingABooking()
    {
        // Holds each key checked below, plus `unknownKey`, which must be passed over without a
        // failure.
        const QByteArray full = R"({"id":"r1","room":"CONFERENCE_ROOM","date":"2026-12-14","startTime":"09:00",)"
                                R"("endTime":"10:30","purpose":"Sprint review","attendees":12,"vertical":"HI_TECH",)"
                                R"("status":"APPROVED","capacity":20,"bookedBy":{"id":"u1","name":"Ada Lovelace"},)"
                                R"("createdAt":"2026-12-01T08:15:00Z","unknownKey":[1,2]})";
        const RoomBooking b = RoomBooking::fromJson(objectOf(full));
        QCOMPARE(b.id, QStringLiteral("r1"));
        // The record keeps the room and the date as text; roomType() and day() interpret that text
        // when asked.
        QCOMPARE(b.roomType(), RoomType::CONFERENCE_ROOM);
        QCOMPARE(b.day(), QDate(2026, 12, 14));
        QCOMPARE(b.startTime, QStringLiteral("09:00"));
        QCOMPARE(b.endTime, QStringLiteral("10:30"));
        QCOMPARE(b.purpose, QStringLiteral("Sprint review"));
        QCOMPARE(b.attendees, 12);
        QCOMPARE(b.vertical, QStringLiteral("HI_TECH"));
        QCOMPARE(b.status, QStringLiteral("APPROVED"));
        QCOMPARE(b.capacity, 20);
        // Of the nested `bookedBy` object, the name is checked here as a flat field of the
        // booking.
        QCOMPARE(b.bookedByName, QStringLiteral("Ada Lovelace"));
        QCOMPARE(b.createdAt, QDateTime(QDate(2026, 12, 1), QTime(8, 15), Qt::UTC));
        // Equality of the whole records proves the byte reader agrees on each compared field,
        // without repeating the list above.
        QCOMPARE(bookingFromBytes(full), b);

        // Only the required keys: every optional one takes its default.
        const QByteArray bare = R"({"id":"r2","room":"SOMEWHERE_NEW","date":"next week","startTime":"9","endTime":"x",)"
                                R"("purpose":null,"vertical":null,"status":null,"bookedBy":null})";
        // The times "9" and "x" are accepted because a booking takes its times as plain text.
        // Whether a text is a real time is a question for BookedSlot::minutesOf.
        const RoomBooking d = RoomBooking::fromJson(objectOf(bare));
        QCOMPARE(d.roomType(), std::nullopt);
        QCOMPARE(d.room, QStringLiteral("SOMEWHERE_NEW")); // kept as sent
        QVERIFY(!d.day().isValid());
        QCOMPARE(d.date, QStringLiteral("next week"));
        QCOMPARE(d.purpose, QString());
        // `attendees` and `capacity` are both missing here, yet their defaults differ: a count of
        // 0 against no value at all.
        QCOMPARE(d.attendees, 0);
        QCOMPARE(d.vertical, std::nullopt);
        QCOMPARE(d.status, QStringLiteral("PENDING")); // a missing status counts as pending
        QCOMPARE(d.capacity, std::nullopt);
        QCOMPARE(d.bookedByName, QStringLiteral("Unknown"));
        QCOMPARE(d.createdAt, std::nullopt);
        QCOMPARE(bookingFromBytes(bare), d);
        // A booker without a name is unknown too.
        QCOMPARE(RoomBooking::fromJson(objectOf(R"({"id":"r","room":"GREEN_ROOM","date":"2026-12-14",)"
                                                R"("startTime":"09:00","endTime":"10:00","bookedBy":{}})"))
                     .bookedByName,
            QStringLiteral("Unknown"));
    }

    // Each row has a single fault. The date "d" is not one of them, since a booking keeps any text
    // as its date.
    void unreadableBookings_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QByteArray times = R"("startTime":"09:00","endTime":"10:00")";
        QTest::newRow("no id") << (R"({"room":"GREEN_ROOM","date":"2026-12-14",)" + times + "}");
        QTest::newRow("no room") << (R"({"id":"r","date":"2026-12-14",)" + times + "}");
        QTest::newRow("no date") << (R"({"id":"r","room":"GREEN_ROOM",)" + times + "}");
        // Wrapped in QByteArray because a bare literal would be stored as a QString and not match
        // the column's type.
        QTest::newRow("no start") << QByteArray(R"({"id":"r","room":"GREEN_ROOM","date":"d","endTime":"10:00"})");
        QTest::newRow("no end") << QByteArray(R"({"id":"r","room":"GREEN_ROOM","date":"d","startTime":"09:00"})");
        // A number is not turned into text for a key that must be text.
        QTest::newRow("id a number") << (R"({"id":7,"room":"GREEN_ROOM","date":"d",)" + times + "}");
        QTest::newRow("attendees a text")
            << (R"({"id":"r","room":"GREEN_ROOM","date":"d","attendees":"3",)" + times + "}");
        // Not rounded or cut to 2: a count with a fraction makes the record unreadable.
        QTest::newRow("attendees a fraction")
            << (R"({"id":"r","room":"GREEN_ROOM","date":"d","attendees":2.5,)" + times + "}");
        // 1e12 is a whole number but lies far beyond a 32-bit int, whose largest value is
        // 2147483647. It must fail rather than wrap round.
        QTest::newRow("capacity too large")
            << (R"({"id":"r","room":"GREEN_ROOM","date":"d","capacity":1e12,)" + times + "}");
        QTest::newRow("bookedBy a text") << (R"({"id":"r","room":"GREEN_ROOM","date":"d","bookedBy":"Ada",)" + times
            + "}");
        QTest::newRow("booker's name a number")
            << (R"({"id":"r","room":"GREEN_ROOM","date":"d","bookedBy":{"name":5},)" + times + "}");
        // Stricter than `date`: this key is optional, but when present it must hold a real
        // date-time.
        QTest::newRow("createdAt not a date")
            << (R"({"id":"r","room":"GREEN_ROOM","date":"d","createdAt":"yesterday",)" + times + "}");
    }
    void unreadableBookings()
    {
        QFETCH(QByteArray, json);
        // The helper runs the lambda and gives the text of the failure, or an empty text when the
        // record could be read. Hence the check that it is not empty comes before the comparison.
        const QString text = test::recordFailureOf([&] { RoomBooking::fromJson(objectOf(json)); });
        QVERIFY(!text.isEmpty());
        // The same failure, with the same text, from the bytes.
        QCOMPARE(test::recordFailureOf([&] { bookingFromBytes(json); }), text);
    }

    void lists()
    {
        const QByteArray two
            = R"({"bookings":[)"
              R"({"id":"a","room":"GREEN_ROOM","date":"2026-12-14","startTime":"09:00","endTime":"10:00"},)"
              R"({"id":"b","room":"AGILE_SPACE","date":"2026-12-15","startTime":"11:00","endTime":"12:00","status":"REJECTED"}]})";
        const auto list = ApiService::readRoomBookingList(kJson, two);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[1].status, QStringLiteral("REJECTED"));
        // listFromJson takes the value under "bookings", not the object around it.
        QCOMPARE(RoomBooking::listFromJson(objectOf(two).value(QLatin1StringView("bookings"))), list);
        // An absent or null list is empty.
        QVERIFY(ApiService::readRoomBookingList(kJson, "{}").isEmpty());
        QVERIFY(ApiService::readRoomBookingList(kJson, R"({"bookings":null})").isEmpty());
        // One unreadable element fails the whole list; so does a list that is not one.
        QVERIFY_THROWS_EXCEPTION(RecordFormatException,
            ApiService::readRoomBookingList(kJson, R"({"bookings":[{"id":"a","room":"GREEN_ROOM"}]})"));
        // The element is valid JSON but not an object, so it cannot be a booking.
        QVERIFY_THROWS_EXCEPTION(RecordFormatException, ApiService::readRoomBookingList(kJson, R"({"bookings":[3]})"));
        QVERIFY_THROWS_EXCEPTION(
            RecordFormatException, ApiService::readRoomBookingList(kJson, R"({"bookings":{"id":"a"}})"));
        // Not JSON at all: the answer's failure, not a crash.
        QVERIFY_THROWS_EXCEPTION(ClientException, ApiService::readRoomBookingList(kJson, "<html>"));
    }

    // Three rooms cover the three forms of `bookedSlots`: a filled list, a missing key and null.
    void availability()
    {
        const QByteArray day
            = R"({"availability":[)"
              R"({"room":"CONFERENCE_ROOM","bookedSlots":[)"
              R"({"id":"s1","startTime":"09:00","endTime":"10:30","status":"APPROVED","purpose":"Review","bookedByName":"Ada"},)"
              R"({"startTime":"13:00","endTime":"14:00"}]},)"
              R"({"room":"GREEN_ROOM"},)"
              R"({"room":"AGILE_SPACE","bookedSlots":null}]})";
        const RoomDayAvailability a = ApiService::readRoomDayAvailability(kJson, day);
        // Rooms without slots count too: each listed room gets an entry in the map.
        QCOMPARE(a.slotsByRoom.size(), 3);
        const QList<BookedSlot> conference = a.slotsOf(QStringLiteral("CONFERENCE_ROOM"));
        QCOMPARE(conference.size(), 2);
        QCOMPARE(conference[0].id, QStringLiteral("s1"));
        QVERIFY(conference[0].isApproved());
        QCOMPARE(conference[0].purpose, QStringLiteral("Review"));
        QCOMPARE(conference[0].bookedByName, QStringLiteral("Ada"));
        // A slot without a status keeps an empty one and is not approved, unlike a booking, where
        // a missing status becomes "PENDING".
        QCOMPARE(conference[1].status, QString());
        QVERIFY(!conference[1].isApproved());
        QCOMPARE(conference[1].bookedByName, QStringLiteral("Unknown"));
        // slotsOf() gives an empty list both for a listed room without slots and for a room not
        // listed, so contains() is what separates the two.
        QVERIFY(a.slotsByRoom.contains(QStringLiteral("GREEN_ROOM")));
        QVERIFY(a.slotsOf(QStringLiteral("GREEN_ROOM")).isEmpty());
        QVERIFY(a.slotsOf(QStringLiteral("PODCAST_ROOM")).isEmpty()); // not listed: no slots
        // Unlike RoomBooking::listFromJson, this takes the whole answer object and finds
        // "availability" itself.
        QCOMPARE(RoomDayAvailability::fromJson(objectOf(day)).slotsByRoom, a.slotsByRoom);

        QVERIFY(ApiService::readRoomDayAvailability(kJson, "{}").slotsByRoom.isEmpty());
        QVERIFY(ApiService::readRoomDayAvailability(kJson, R"({"availability":null})").slotsByRoom.isEmpty());
    }

    // Absent or null means empty in availability(); any other wrong shape below must fail, at
    // whichever level it sits: list, entry or slot.
    void unreadableAvailability_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("availability an object") << QByteArray(R"({"availability":{}})");
        QTest::newRow("entry a text") << QByteArray(R"({"availability":["CONFERENCE_ROOM"]})");
        QTest::newRow("entry without room") << QByteArray(R"({"availability":[{"bookedSlots":[]}]})");
        QTest::newRow("slots a number") << QByteArray(R"({"availability":[{"room":"GREEN_ROOM","bookedSlots":3}]})");
        QTest::newRow("slot without end")
            << QByteArray(R"({"availability":[{"room":"GREEN_ROOM","bookedSlots":[{"startTime":"09:00"}]}]})");
        // The status may be left out, but when it is there it must be text.
        QTest::newRow("slot status a number") << QByteArray(
            R"({"availability":[{"room":"GREEN_ROOM","bookedSlots":[{"startTime":"09:00","endTime":"10:00","status":1}]}]})");
    }
    void unreadableAvailability()
    {
        QFETCH(QByteArray, json);
        const QString text = test::recordFailureOf([&] { RoomDayAvailability::fromJson(objectOf(json)); });
        QVERIFY(!text.isEmpty());
        // The byte side goes through ApiService here, so the text must also reach the caller
        // unchanged by that layer.
        QCOMPARE(test::recordFailureOf([&] { ApiService::readRoomDayAvailability(kJson, json); }), text);
    }

    void minutesOfATime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes"); // -1: not a time
        // Minutes since midnight: 8 * 60 = 480, and "20:59" gives 20 * 60 + 59 = 1259.
        QTest::newRow("morning") << "08:00" << 480;
        QTest::newRow("half past") << "09:30" << 570;
        QTest::newRow("late") << "20:59" << 1259;
        // The hour needs two digits, so "9:00" is refused while "09:30" reads as 570.
        QTest::newRow("one digit hour") << "9:00" << -1;
        QTest::newRow("no such hour") << "24:00" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void minutesOfATime()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        // minutesOf gives no value for a text that is not a time. Turning that into -1 lets one
        // int column hold both outcomes, as a real time is never below 0.
        QCOMPARE(BookedSlot::minutesOf(text).value_or(-1), minutes);
    }
};

// The class is declared in a .cpp file, so moc's output for it has to be included here, after the
// class, for its slots to be found and linked.
NIMBREL_TEST_GUILESS_MAIN(TestRoomBooking)
#include "tst_room_booking.moc"
