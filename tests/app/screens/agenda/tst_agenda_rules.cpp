// The agenda's rules: months stepped across years and the month asked of the
// server, the days in their order (today first in the current month), the
// live created/updated/approved/deleted handling on a list, the card texts,
// and the flat rows the timeline draws.
#include "screens/agenda/agenda_rows_model.h"
#include "screens/agenda/agenda_rules.h"
#include "test_main.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// A booking as the server sends it, on `day` (local midnight) at `start`.
QJsonObject agendaJson(const char* id, QDate day, const char* start = "09:00", const char* status = "APPROVED",
    const char* company = "Acme")
{
    // The duration, visit type and attendee count are fixed here, so the "2h", "Quorin Tour" and
    // "4 attendees" that timelineRows expects come from these values. The date carries no zone
    // suffix, unlike the two timestamps that end in Z.
    return {{QStringLiteral("id"), QString::fromUtf8(id)},
        {QStringLiteral("date"), QString(day.toString(Qt::ISODate) + QStringLiteral("T00:00:00"))},
        {QStringLiteral("startTime"), QString::fromUtf8(start)},
        {QStringLiteral("duration"), QStringLiteral("TWO_HOURS")},
        {QStringLiteral("visitType"), QStringLiteral("QUORIN_TOUR")},
        {QStringLiteral("status"), QString::fromUtf8(status)},
        {QStringLiteral("companyName"), QString::fromUtf8(company)}, {QStringLiteral("expectedAttendees"), 4},
        {QStringLiteral("createdAt"), QStringLiteral("2025-01-01T08:00:00.000Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2025-01-01T08:00:00.000Z")}};
}

// Built through Booking::fromJson rather than field by field, so a listed booking and a live
// update made from agendaJson are read by the same parser. Status and company keep their defaults,
// APPROVED and Acme.
Booking agendaBooking(const char* id, QDate day, const char* start = "09:00")
{
    return Booking::fromJson(agendaJson(id, day, start));
}

QStringList agendaList(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

// Ids in list order, so one comparison checks both which bookings are held and where they stand.
QStringList agendaIds(const QList<Booking>& bookings)
{
    QStringList ids;
    for (const Booking& b : bookings)
        ids << b.id;
    return ids;
}

// "10:0 3:1,2 20:3": each day with the positions of its bookings.
QString daysText(const QList<agenda::Day>& days)
{
    QStringList parts;
    for (const agenda::Day& d : days) {
        QStringList at;
        // The numbers are indexes into the list given to groupDays, not ids. A day without
        // bookings leaves nothing after its colon, as in "10:".
        for (qsizetype i : d.bookings)
            at << QString::number(i);
        parts << QString::number(d.date.day()) + QLatin1Char(':') + at.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs each slot once per row of the table filled by the slot of the same name ending in
// _data; slots without such a table run once.
class TestAgendaRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The start may be any day of a month, but the expected result is the first of the target
    // month, which is also what the key and title are made from.
    void monthStepping_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("back from January") << QDate(2025, 1, 15) << -1 << QDate(2024, 12, 1) << "2024-12"
                                           << "December 2024";
        QTest::newRow("on from December") << QDate(2024, 12, 31) << 1 << QDate(2025, 1, 1) << "2025-01"
                                          << "January 2025";
        // February has no 31st, so a step that kept the day number would have to clamp or spill
        // into March. Landing on the 1st avoids both.
        QTest::newRow("from the 31st to February") << QDate(2025, 3, 31) << -1 << QDate(2025, 2, 1) << "2025-02"
                                                   << "February 2025";
        // 30 months are two years and six months: June 2025 less two years is June 2023, less six
        // months is December 2022.
        QTest::newRow("many years back") << QDate(2025, 6, 10) << -30 << QDate(2022, 12, 1) << "2022-12"
                                         << "December 2022";
        QTest::newRow("no step") << QDate(2025, 6, 10) << 0 << QDate(2025, 6, 1) << "2025-06"
                                 << "June 2025";
        // 1200 months are exactly 100 years, so the month stays June and only the year moves, to
        // 2125.
        QTest::newRow("far ahead") << QDate(2025, 6, 10) << 1200 << QDate(2125, 6, 1) << "2125-06"
                                   << "June 2125";
    }
    void monthStepping()
    {
        QFETCH(QDate, from);
        QFETCH(int, steps);
        QFETCH(QDate, expected);
        QFETCH(QString, key);
        QFETCH(QString, title);
        const QDate month = agenda::stepMonth(from, steps);
        QCOMPARE(month, expected);
        QCOMPARE(agenda::monthKey(month), key);
        QCOMPARE(agenda::monthTitle(month), title);
        // The name alone must equal the title up to its first space: "December 2024" gives
        // "December".
        QCOMPARE(agenda::monthName(month), title.section(QLatin1Char(' '), 0, 0));
    }

    void dayOrder_data()
    {
        QTest::addColumn<QList<int>>("days"); // the bookings' days of March 2025, in list order
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("expected");
        const QDate tenth(2025, 3, 10);
        // The 3rd is at index 0 and the 20th at index 1. Today, the 10th, has no booking but still
        // gets a day, placed ahead of the earlier 3rd.
        QTest::newRow("today first, empty") << QList<int> {3, 20} << tenth << "10: 3:0 20:1";
        // Today lies in April while the grouped month is March, so no empty day is added and the
        // days simply ascend.
        QTest::newRow("another month") << QList<int> {3, 20} << QDate(2025, 4, 10) << "3:0 20:1";
        // Indexes 1 and 2 are the two bookings on the 10th. Their day moves to the front, but the
        // indexes still point into the unmoved list.
        QTest::newRow("today holds bookings") << QList<int> {3, 10, 10, 20} << tenth << "10:1,2 3:0 20:3";
        // Today already has a booking, so it must appear once, not once empty and once filled.
        QTest::newRow("today is the first day") << QList<int> {10, 11} << tenth << "10:0 11:1";
        QTest::newRow("days before today") << QList<int> {1, 2, 25} << tenth << "10: 1:0 2:1 25:2";
        // The input is out of order: the days come out ascending, 4 before 5, while the 5th keeps
        // its bookings at indexes 0 and 2 in list order.
        QTest::newRow("a day in list order") << QList<int> {5, 4, 5} << QDate(2025, 5, 1) << "4:1 5:0,2";
    }
    void dayOrder()
    {
        QFETCH(QList<int>, days);
        QFETCH(QDate, today);
        QFETCH(QString, expected);
        QList<Booking> bookings;
        // Ids follow the position: b0, b1 and so on. The temporary byte array lives until the end
        // of the statement, and agendaJson copies the text into a QString before then, so the raw
        // pointer stays valid.
        for (int d : days)
            bookings << agendaBooking(
                QByteArray("b" + QByteArray::number(bookings.size())).constData(), QDate(2025, 3, d));
        QCOMPARE(daysText(agenda::groupDays(bookings, QDate(2025, 3, 1), today)), expected);
    }

    // Loads are sorted by day, then by start time as text.
    void loadOrder()
    {
        // "first" has the latest time but the earliest day, which shows that the day decides
        // before the time. "late" and "early" share the 4th, so only the time orders them;
        // comparing text works because the hours are zero-padded, "09:00" before "14:00".
        QList<Booking> bookings {agendaBooking("late", QDate(2025, 3, 4), "14:00"),
            agendaBooking("next", QDate(2025, 3, 5), "09:00"), agendaBooking("early", QDate(2025, 3, 4), "09:00"),
            agendaBooking("first", QDate(2025, 3, 1), "16:00")};
        agenda::sortBookings(bookings);
        QCOMPARE(agendaIds(bookings), agendaList({"first", "early", "late", "next"}));
    }

    void eventCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Zero takes the singular like one; the plural starts at two.
        QTest::newRow("none") << 0 << "0 event";
        QTest::newRow("one") << 1 << "1 event";
        QTest::newRow("two") << 2 << "2 events";
        QTest::newRow("many") << 31 << "31 events";
    }
    void eventCounts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(agenda::eventCountText(count), text);
    }

    void cardTexts()
    {
        // The badges are matched by position with the values of the enum, so their order matters.
        // The sizes are compared first: a duration added without a badge fails there instead of
        // indexing past the end of this list.
        const QStringList badges = agendaList({"1h", "2h", "3h", "4h", "5h", "6h", "7h", "8h"});
        const QList<VisitDuration> durations = allValues<VisitDuration>();
        QCOMPARE(durations.size(), badges.size());
        for (qsizetype i = 0; i < durations.size(); ++i)
            QCOMPARE(agenda::durationBadge(durations.at(i)), badges.at(i));

        QCOMPARE(agenda::visitChip(VisitType::QUORIN_TOUR).label, QStringLiteral("Quorin Tour"));
        QCOMPARE(agenda::visitChip(VisitType::QUORIN_TOUR).tone, agenda::ChipTone::Tour);
        // Two visit types share one label and one tone, so a chip does not tell them apart.
        for (VisitType fullDay : {VisitType::QUORIN_VISIT_FULLDAY, VisitType::QUORIN_EXPERIENCE}) {
            QCOMPARE(agenda::visitChip(fullDay).label, QStringLiteral("Quorin Visit Fullday"));
            QCOMPARE(agenda::visitChip(fullDay).tone, agenda::ChipTone::Fullday);
        }
        QCOMPARE(agenda::visitChip(VisitType::INNOVATION_EXCHANGE).label, QStringLiteral("Innovation Exchange"));
        QCOMPARE(agenda::visitChip(VisitType::INNOVATION_EXCHANGE).tone, agenda::ChipTone::Exchange);

        // 10 March 2025 is a Monday and the 16th the Sunday after it, so both ends of the week are
        // covered.
        QCOMPARE(agenda::weekdayPill(QDate(2025, 3, 10)), QStringLiteral("MON"));
        QCOMPARE(agenda::weekdayPill(QDate(2025, 3, 16)), QStringLiteral("SUN"));
        QCOMPARE(agenda::attendeesText(12), QStringLiteral("12 attendees"));
    }

    // The list holds a (3rd), b and c (20th); the focused month is March 2025.
    void liveEvents_data()
    {
        QTest::addColumn<QJsonObject>("booking"); // an update; empty for a delete
        QTest::addColumn<QString>("deletedId");
        // The enum goes through the table as an int; liveEvents casts its result the same way
        // before comparing.
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("companyOfA");
        const auto none = int(agenda::Change::None);
        const QStringList unchanged = agendaList({"a", "b", "c"});
        const QString acme = QStringLiteral("Acme");
        // An added booking is placed by day only, behind those already on that day: at 08:00 it
        // still lands after b at 10:00 and c at 11:00. The order by time comes from sortBookings
        // on a load.
        QTest::newRow("approved, new, in the month")
            << agendaJson("n", QDate(2025, 3, 20), "08:00") << QString() << int(agenda::Change::Added)
            << agendaList({"a", "b", "c", "n"}) << acme;
        // The 5th falls between the 3rd and the 20th, so the new booking goes between a and b
        // instead of at the end.
        QTest::newRow("approved, new, between days")
            << agendaJson("n", QDate(2025, 3, 5)) << QString() << int(agenda::Change::Added)
            << agendaList({"a", "n", "b", "c"}) << acme;
        // An approved booking outside the focused month is not taken in.
        QTest::newRow("approved, next month")
            << agendaJson("n", QDate(2025, 4, 2)) << QString() << none << unchanged << acme;
        // The id is already listed, so the entry is overwritten where it stands: the ids stay the
        // same and only the company shows the change.
        QTest::newRow("approved, listed: in place")
            << agendaJson("a", QDate(2025, 3, 3), "09:00", "APPROVED", "Renamed") << QString()
            << int(agenda::Change::Replaced) << unchanged << "Renamed";
        // The month is checked for listed bookings too: an approved update dated in May reports
        // None and leaves the ids as they were.
        QTest::newRow("approved, listed, moved to another month")
            << agendaJson("a", QDate(2025, 5, 3)) << QString() << none << unchanged << acme;
        QTest::newRow("updated to cancelled") << agendaJson("b", QDate(2025, 3, 20), "09:00", "CANCELLED") << QString()
                                              << int(agenda::Change::Removed) << agendaList({"a", "c"}) << acme;
        // Removal goes by id alone. The update is dated in July, yet c leaves the March list
        // because it is no longer approved.
        QTest::newRow("not approved, other month, listed")
            << agendaJson("c", QDate(2025, 7, 1), "09:00", "NOT_APPROVED") << QString() << int(agenda::Change::Removed)
            << agendaList({"a", "b"}) << acme;
        // The day is in the month, but the status is not approved and the id is not listed, so
        // there is nothing to add or remove.
        QTest::newRow("created, unknown")
            << agendaJson("z", QDate(2025, 3, 20), "09:00", "CREATED") << QString() << none << unchanged << acme;
        // An object with nothing but an id cannot be read as a booking. Even though the id matches
        // a, the listed entry must stay untouched.
        QTest::newRow("unreadable") << QJsonObject {{QStringLiteral("id"), QStringLiteral("a")}} << QString() << none
                                    << unchanged << acme;
        // The empty object is what sends this row through applyDelete instead of applyUpdate.
        QTest::newRow("deleted, listed") << QJsonObject() << "b" << int(agenda::Change::Removed)
                                         << agendaList({"a", "c"}) << acme;
        QTest::newRow("deleted, not listed") << QJsonObject() << "zzz" << none << unchanged << acme;
    }
    void liveEvents()
    {
        QFETCH(QJsonObject, booking);
        QFETCH(QString, deletedId);
        QFETCH(int, change);
        QFETCH(QStringList, after);
        QFETCH(QString, companyOfA);
        QList<Booking> list {agendaBooking("a", QDate(2025, 3, 3)), agendaBooking("b", QDate(2025, 3, 20), "10:00"),
            agendaBooking("c", QDate(2025, 3, 20), "11:00")};
        const QDate march(2025, 3, 1);
        const agenda::Change done
            = booking.isEmpty() ? agenda::applyDelete(list, deletedId) : agenda::applyUpdate(list, booking, march);
        QCOMPARE(int(done), change);
        QCOMPARE(agendaIds(list), after);
        // The company is only compared while a is at the front. Reading the first entry is fine
        // because the list starts with three bookings and a row removes at most one.
        if (list.constFirst().id == QLatin1String("a"))
            QCOMPARE(list.constFirst().companyName, companyOfA);
    }

    // The flat rows: a day row, then its cards; the connector ends with the
    // last day; the arrows' steps pass over the day rows.
    void timelineRows()
    {
        const QDate tenth(2025, 3, 10);
        // No booking falls on the 10th, so today contributes a day row without cards.
        QList<Booking> list {agendaBooking("a", QDate(2025, 3, 3)), agendaBooking("b", QDate(2025, 3, 20), "10:00"),
            agendaBooking("c", QDate(2025, 3, 20), "11:00")};
        const QList<AgendaRow> rows = AgendaRowsModel::rowsFor(list, QDate(2025, 3, 1), tenth);
        QStringList keys;
        for (const AgendaRow& r : rows)
            keys << r.key;
        // These positions carry all the index checks below: 0 is today, 1 the 3rd, 2 its card a, 3
        // the 20th, 4 and 5 its cards b and c.
        QCOMPARE(keys,
            agendaList({"day:2025-03-10", "day:2025-03-03", "booking:a", "day:2025-03-20", "booking:b", "booking:c"}));
        QVERIFY(rows[0].today && rows[0].firstDay && !rows[0].lastDay);
        QCOMPARE(rows[0].countText, QStringLiteral("0 event"));
        QCOMPARE(rows[0].weekday, QStringLiteral("MON"));
        QCOMPARE(rows[1].countText, QStringLiteral("1 event"));
        QCOMPARE(rows[3].countText, QStringLiteral("2 events"));
        QCOMPARE(rows[3].monthYear, QStringLiteral("March 2025"));
        // The last day is marked on its day row and on its cards, so each row can tell by itself
        // whether the connector continues.
        QVERIFY(rows[3].lastDay && rows[5].lastDay && !rows[2].lastDay);
        // The last card of a day is a on the 3rd and c on the 20th; b has another card below it.
        QVERIFY(rows[2].lastOfDay && !rows[4].lastOfDay && rows[5].lastOfDay);
        QCOMPARE(rows[4].duration, QStringLiteral("2h"));
        QCOMPARE(rows[4].accessibleName, QStringLiteral("Acme, Quorin Tour, 10:00, 2h, 4 attendees"));
        // Without bookings there are no rows at all, not even the day row for today that a filled
        // month would get.
        QVERIFY(AgendaRowsModel::rowsFor({}, QDate(2025, 3, 1), tenth).isEmpty());

        AgendaRowsModel model;
        // Both spies are attached before the first setRows, so their counts cover it as well as
        // the later live change.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        // With true the model is reset as a whole; with false, further down, it changes only the
        // rows that differ.
        model.setRows(rows, true);
        QCOMPARE(model.count(), 6);
        // -1 stands before the first row. One step on lands on card 2, past the day rows 0 and 1.
        QCOMPARE(model.bookingRowFrom(-1, 1), 2);
        QCOMPARE(model.bookingRowFrom(2, 1), 4);
        // Five steps from row 4 run out of cards and stop at the last one, row 5.
        QCOMPARE(model.bookingRowFrom(4, 5), 5);
        QCOMPARE(model.bookingRowFrom(5, 1), 5);
        QCOMPARE(model.bookingRowFrom(4, -1), 2);
        // Row 2 is the first card, so a step back stays there instead of moving to a day row.
        QCOMPARE(model.bookingRowFrom(2, -1), 2);
        // From a day row the nearest card is the one below it: 0 gives 2, and 3 gives 4, although
        // card 2 is just as close. A row past the end gives the last card.
        QCOMPARE(model.bookingRowNear(0), 2);
        QCOMPARE(model.bookingRowNear(3), 4);
        QCOMPARE(model.bookingRowNear(99), 5);
        QCOMPARE(model.rowOfBooking(QStringLiteral("c")), 5);

        // A live booking of the same month: one row more, the others stay.
        list.insert(1, agendaBooking("n", QDate(2025, 3, 3), "15:00"));
        model.setRows(AgendaRowsModel::rowsFor(list, QDate(2025, 3, 1), tenth), false);
        // The one reset is from the first setRows; the live change must not add another.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(inserts.size(), 1); // the new card only
        QCOMPARE(model.rowOfBooking(QStringLiteral("n")), 3);
        // The day row was kept, yet its text went from "1 event" to "2 events", so kept rows must
        // also take over new contents.
        QCOMPARE(model.at(1).countText, QStringLiteral("2 events"));
    }
};

// The test class is declared in a .cpp, so its moc output has to be included here for the Q_OBJECT
// code to be built.
NIMBREL_TEST_GUILESS_MAIN(TestAgendaRules)
#include "tst_agenda_rules.moc"
