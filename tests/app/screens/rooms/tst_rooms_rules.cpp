// The meeting rooms' rules as tables: a room's hours, usage and badge for a
// day, the week strip, a room's timeline, and the booking form's times,
// wheels, checks and request body.

#include "screens/rooms/rooms_rules.h"
#include "test_main.h"

#include <QtTest/QTest>

using namespace nimbrel;
using namespace nimbrel::roomrules;

namespace {

// Builds the QStringList cells of the tables. Qt Test needs a streamed value to have the column's
// exact type, so a bare braced list of literals would not do. Empty braces give an empty list,
// which stands for a day without slots.
QStringList texts(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// "09:00-10:30 APPROVED" (the status may be left out: a slot without one).
BookedSlot slot(const QString& text)
{
    BookedSlot s;
    // QStringList::value() returns an empty string past the end, so a text without a blank gives
    // an empty status instead of an assertion. "09:00-10:00" therefore becomes a slot from 09:00
    // to 10:00 with no status. The times are not checked here, so unreadable ones such as "9am"
    // pass through to the rules.
    const QStringList parts = text.split(QLatin1Char(' '));
    const QStringList times = parts.value(0).split(QLatin1Char('-'));
    s.startTime = times.value(0);
    s.endTime = times.value(1);
    s.status = parts.value(1);
    // Filler derived from the times. No check in these tests reads it back.
    s.purpose = QStringLiteral("Purpose of ") + parts.value(0);
    return s;
}

// Keeps the order of the texts. The timeline table relies on this when it passes a 14:00 slot
// before a 09:00 one to show that the rules do the sorting.
QList<BookedSlot> slotList(const QStringList& texts)
{
    QList<BookedSlot> list;
    for (const QString& t : texts)
        list.append(slot(t));
    return list;
}

// Minute of the day, the unit the rules take for times: at(9, 30) is 9 * 60 + 30 = 570.
int at(int hour, int minute = 0)
{
    return hour * 60 + minute;
}

// A timeline as text: "08:00" for a free row, "#09:15x1" for a block over one row.
QStringList rowsOf(const QList<TimelineRow>& rows)
{
    QStringList out;
    // A block shows the slot's own start text, not the row's minute, so a start off the half hour
    // stays visible as "#09:15x1". A free row has no slot to name and is shown by its minute.
    for (const TimelineRow& r : rows)
        out.append(r.booked ? QStringLiteral("#%1x%2").arg(r.slot.startTime).arg(r.rows) : timeText(r.minute));
    return out;
}

// The free rows from `from` up to (not including) `to`.
QStringList freeRows(int from, int to)
{
    QStringList out;
    // Half-hour steps, the length of one timeline row. freeRows(at(8), at(20)) runs from 480 to
    // 1170 and gives 24 texts, 08:00 to 19:30. With `from` equal to `to` the list is empty.
    for (int m = from; m < to; m += 30)
        out.append(timeText(m));
    return out;
}

// Wednesday 16 December 2026.
const QDate kWednesday(2026, 12, 16);

} // namespace

// Qt Test runs a slot named x_data() first and then calls x() once per row it added. Several slots
// share their name with the rule they test, and the member hides the namespace function, so those
// calls need the roomrules:: prefix. Because the Q_OBJECT class lives in a .cpp, its .moc file has
// to be included at the end.
class TestRoomsRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- one room on one day ----------------------------------------------------

    void roomDay_data()
    {
        // Each row must stream its values in the order of these columns and with their types, and
        // QFETCH must name the same types again. String literals are stored as QString, so they
        // fit the text columns.
        QTest::addColumn<QStringList>("slotTexts");
        QTest::addColumn<int>("now"); // minute of the day when the day is today, -1 on another day
        QTest::addColumn<int>("bookedHours");
        QTest::addColumn<int>("usedMinutes");
        QTest::addColumn<QString>("badgeText");
        QTest::addColumn<QString>("badgeLevel");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QString>("usageLevel");
        QTest::addColumn<int>("approved");
        QTest::addColumn<int>("pending");

        // The slots last 90 and 120 minutes and share 10:00-10:30, so 210 - 30 = 180 minutes are
        // used, and 180 / 720 is 25%. Hour 10 is likewise counted once, which leaves 12 - 3 = 9
        // hours free.
        QTest::newRow("overlapping approved slots: hours 9, 10, 11; minutes counted once")
            << texts({"09:00-10:30 APPROVED", "10:00-12:00 APPROVED"}) << -1 << 3 << 180 << "9h free" << kGood
            << "25% used" << kGood << 2 << 0;
        QTest::newRow("no slots") << texts({}) << -1 << 0 << 0 << "Available" << kGood << "0% used" << kGood << 0 << 0;
        // Nothing is clamped to the 12-hour day: 12 - 13 gives -1 free hours, and 780 / 720 =
        // 1.083 shows as 108%.
        QTest::newRow("07:00 to 20:00: 13 hours, -1 free") << texts({"07:00-20:00 APPROVED"}) << -1 << 13 << 780
                                                           << "-1h free" << kDanger << "108% used" << kDanger << 1 << 0;
        // The current minute, 09:30, lies inside the pending slot, and the room is still not busy.
        // Rejected and cancelled slots appear in neither the approved nor the pending count.
        QTest::newRow("pending, rejected and cancelled take nothing")
            << texts({"09:00-12:00 PENDING", "13:00-14:00 REJECTED", "14:00-15:00 CANCELLED"}) << at(9, 30) << 0 << 0
            << "Available" << kGood << "0% used" << kGood << 0 << 1;
        QTest::newRow("a slot without a status counts as pending")
            << texts({"09:00-10:00", "10:00-11:00 PENDING"}) << -1 << 0 << 0 << "Available" << kGood << "0% used"
            << kGood << 0 << 2;
        // Hours are counted from the start's hour up to the end's hour, here 9 to 9, so none is
        // booked. The badge follows hours and stays "Available", while usage follows minutes: 30 /
        // 720 = 4.2%.
        QTest::newRow("minutes ignored for hours: 09:15-09:45 books no whole hour")
            << texts({"09:15-09:45 APPROVED"}) << -1 << 0 << 30 << "Available" << kGood << "4% used" << kGood << 1 << 0;
        // The same 30 minutes as in the row above, but the end has moved into hour 10, so hour 9
        // now counts as booked in full.
        QTest::newRow("the end hour is not booked: 09:30-10:00 books hour 9 only")
            << texts({"09:30-10:00 APPROVED"}) << -1 << 1 << 30 << "11h free" << kGood << "4% used" << kGood << 1 << 0;
        // This row and the next hold the badge's boundary: 7 free hours are green, 6 are orange.
        // Usage is 300 / 720 = 41.7%, rounded to 42%.
        QTest::newRow("five hours booked: 7 free is still green")
            << texts({"08:00-13:00 APPROVED"}) << -1 << 5 << 300 << "7h free" << kGood << "42% used" << kGood << 1 << 0;
        QTest::newRow("six hours booked: 6 free is orange") << texts({"08:00-14:00 APPROVED"}) << -1 << 6 << 360
                                                            << "6h free" << kWarning << "50% used" << kGood << 1 << 0;
        // The badge and the bar have separate scales: one free hour is still orange, while 660 /
        // 720 = 91.7% is already red.
        QTest::newRow("one hour left is orange, usage above half")
            << texts({"08:00-19:00 APPROVED"}) << -1 << 11 << 660 << "1h free" << kWarning << "92% used" << kDanger << 1
            << 0;
        QTest::newRow("the whole day: 0 free is red") << texts({"08:00-20:00 APPROVED"}) << -1 << 12 << 720 << "0h free"
                                                      << kDanger << "100% used" << kDanger << 1 << 0;
        // Being busy wins over the free hours: 11 are still free, yet the badge reads "BUSY" in
        // red. The hour and minute figures are not affected by the current time.
        QTest::newRow("busy now: an approved slot holds the current minute")
            << texts({"10:00-11:00 APPROVED"}) << at(10, 15) << 1 << 60 << "BUSY" << kDanger << "8% used" << kGood << 1
            << 0;
        QTest::newRow("busy from the first minute") << texts({"10:00-11:00 APPROVED"}) << at(10) << 1 << 60 << "BUSY"
                                                    << kDanger << "8% used" << kGood << 1 << 0;
        // A slot covers its start minute but not its end minute, so at 11:00 a 10:00-11:00 slot
        // has released the room and the badge goes back to free hours.
        QTest::newRow("not busy at the end minute") << texts({"10:00-11:00 APPROVED"}) << at(11) << 1 << 60
                                                    << "11h free" << kGood << "8% used" << kGood << 1 << 0;
        QTest::newRow("a pending slot now is not busy") << texts({"10:00-11:00 PENDING"}) << at(10, 15) << 0 << 0
                                                        << "Available" << kGood << "0% used" << kGood << 0 << 1;
        // The slot covers nearly the whole clock, but without a current minute nothing can be
        // busy. Hours 0 to 22 make 23 booked and 12 - 23 = -11 free; 1439 / 720 = 199.9% rounds to
        // 200%.
        QTest::newRow("another day is never busy") << texts({"00:00-23:59 APPROVED"}) << -1 << 23 << 1439 << "-11h free"
                                                   << kDanger << "200% used" << kDanger << 1 << 0;
        // The first slot raises the approved count to 2 but adds no hours and no minutes. It also
        // cannot make the room busy, although 09:30 would lie between its times if they could be
        // read.
        QTest::newRow("an unreadable time counts only as approved")
            << texts({"9am-10am APPROVED", "10:00-11:00 APPROVED"}) << at(9, 30) << 1 << 60 << "11h free" << kGood
            << "8% used" << kGood << 2 << 0;
    }
    void roomDay()
    {
        QFETCH(QStringList, slotTexts);
        QFETCH(int, now);
        QFETCH(int, bookedHours);
        QFETCH(int, usedMinutes);
        QFETCH(QString, badgeText);
        QFETCH(QString, badgeLevel);
        QFETCH(QString, usage);
        QFETCH(QString, usageLevel);
        QFETCH(int, approved);
        QFETCH(int, pending);
        // The table writes "not today" as -1 because its column is a plain int; the rule takes an
        // empty optional instead. std::optional<int> is spelled out so that both branches of the
        // conditional have a common type.
        const RoomDayValues v = roomDayValues(slotList(slotTexts), now < 0 ? std::nullopt : std::optional<int>(now));
        QCOMPARE(v.bookedHours, bookedHours);
        // Derived here instead of having a column: a day is 12 hours, 08:00 to 20:00, or 720
        // minutes for the usage. Changing the opening hours means changing both numbers and most
        // rows.
        QCOMPARE(v.freeHours, 12 - bookedHours);
        QCOMPARE(v.usedMinutes, usedMinutes);
        QCOMPARE(v.usage, usedMinutes / 720.0);
        QCOMPARE(badge(v).text, badgeText);
        QCOMPARE(badge(v).level, badgeLevel);
        // Ties the flag to the text: a badge that reads "BUSY" must have busy set, and any other
        // text must leave it unset.
        QCOMPARE(badge(v).busy, badgeText == QLatin1String("BUSY"));
        QCOMPARE(usageText(v.usage), usage);
        // The prefix is needed because the fetched local usageLevel hides the function of that
        // name.
        QCOMPARE(roomrules::usageLevel(v.usage), usageLevel);
        QCOMPARE(v.approved, approved);
        QCOMPARE(v.pending, pending);
    }

    // The bar's colour changes only above 50 % and above 75 %; it is full past 100 %.
    void usageBar_data()
    {
        QTest::addColumn<double>("usage");
        QTest::addColumn<QString>("level");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0.0 << kGood << 0.0 << "0% used";
        QTest::newRow("half") << 0.5 << kGood << 0.5 << "50% used";
        // 361 / 720 = 0.5014 is shown as 50% but is already orange. The level must come from the
        // exact fraction; taking it from the rounded percentage would fail here and in the
        // 541-minute row.
        QTest::newRow("just above half") << 361.0 / 720 << kWarning << 361.0 / 720 << "50% used";
        QTest::newRow("three quarters") << 0.75 << kWarning << 0.75 << "75% used";
        QTest::newRow("just above three quarters") << 541.0 / 720 << kDanger << 541.0 / 720 << "75% used";
        // 12.5% is the tie case. 0.125 is exact in binary, so the result depends on the rounding
        // rule and not on a floating-point error.
        QTest::newRow("rounds half up") << 0.125 << kGood << 0.125 << "13% used";
        QTest::newRow("one minute") << 1.0 / 720 << kGood << 1.0 / 720 << "0% used";
        // Only the bar's fill stops at 1.0; the text goes on to tell the real share.
        QTest::newRow("over the day") << 1.5 << kDanger << 1.0 << "150% used";
    }
    void usageBar()
    {
        QFETCH(double, usage);
        QFETCH(QString, level);
        QFETCH(double, fill);
        QFETCH(QString, text);
        QCOMPARE(usageLevel(usage), level);
        QCOMPARE(usageFill(usage), fill);
        QCOMPARE(usageText(usage), text);
    }

    // --- the week strip ---------------------------------------------------------

    void weekStrip_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<QString>("expected"); // per day: weekday, day, then s(elected) t(oday) p(ast)
        QTest::newRow("a Wednesday: Monday and Tuesday are past")
            << kWednesday << kWednesday << "MON14p TUE15p WED16st THU17 FRI18 SAT19 SUN20";
        // Selecting another day moves the "s" alone. Which days are past depends on today, not on
        // the selection.
        QTest::newRow("Sunday of the week selected on a Wednesday")
            << kWednesday << QDate(2026, 12, 20) << "MON14p TUE15p WED16t THU17 FRI18 SAT19 SUN20s";
        QTest::newRow("a Monday: nothing past")
            << QDate(2026, 12, 14) << QDate(2026, 12, 14) << "MON14st TUE15 WED16 THU17 FRI18 SAT19 SUN20";
        // Weeks run from Monday to Sunday, so a Sunday closes its week and the six days before it
        // are past.
        QTest::newRow("a Sunday: the week before it")
            << QDate(2026, 12, 20) << QDate(2026, 12, 20) << "MON14p TUE15p WED16p THU17p FRI18p SAT19p SUN20st";
        // The week starts on 28 December 2026 and ends on 3 January 2027. Past is decided by the
        // full date: by day number alone, 1 to 3 would wrongly come before 31.
        QTest::newRow("across a month and a year")
            << QDate(2026, 12, 31) << QDate(2027, 1, 2) << "MON28p TUE29p WED30p THU31t FRI1 SAT2s SUN3";
    }
    void weekStrip()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, selected);
        QFETCH(QString, expected);
        QStringList got;
        for (const StripDay& d : roomrules::weekStrip(today, selected)) {
            // The marks are added in the fixed order s, t, p, which the expected texts must
            // follow: a selected today is "16st", not "16ts".
            QString cell = d.weekday + QString::number(d.dayOfMonth);
            if (d.selected)
                cell += QLatin1Char('s');
            if (d.today)
                cell += QLatin1Char('t');
            if (d.past)
                cell += QLatin1Char('p');
            got.append(cell);
            // Within the strip a day can be selected exactly when it is not past, so the strip and
            // isSelectable() cannot drift apart. A failing QCOMPARE returns from the test at once,
            // and the comparison of the whole strip below is then not reached.
            QCOMPARE(isSelectable(d.date, today), !d.past);
        }
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }

    void selectableDays_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("selectable");
        // The selectable range, seen from Wednesday, is today up to and including Sunday the 20th.
        // The rows sit on both sides of each end, and an invalid QDate is refused as well.
        QTest::newRow("Monday on a Wednesday") << QDate(2026, 12, 14) << false;
        QTest::newRow("yesterday") << QDate(2026, 12, 15) << false;
        QTest::newRow("today") << kWednesday << true;
        QTest::newRow("Sunday of this week") << QDate(2026, 12, 20) << true;
        QTest::newRow("next Monday") << QDate(2026, 12, 21) << false;
        QTest::newRow("no day") << QDate() << false;
    }
    void selectableDays()
    {
        QFETCH(QDate, day);
        QFETCH(bool, selectable);
        QCOMPARE(isSelectable(day, kWednesday), selectable);
    }

    void monthTitle()
    {
        QCOMPARE(roomrules::monthTitle(kWednesday), QStringLiteral("December 2026"));
        QCOMPARE(roomrules::monthTitle(QDate(2027, 1, 1)), QStringLiteral("January 2027"));
    }

    // --- a room's timeline ------------------------------------------------------

    void timeline_data()
    {
        QTest::addColumn<QStringList>("slotTexts");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no slots: 24 free rows from 08:00 to 19:30") << texts({}) << freeRows(at(8), at(20));
        // The first block takes two rows and leaves the cursor at 09:00. That is before 09:15, so
        // one free row is placed. The block's 30 minutes take one row, and its end at 09:45 is
        // rounded up, so free rows go on at 10:00.
        QTest::newRow("09:15-09:45 with the cursor at 09:00: one free row, one block, on at 10:00")
            << texts({"08:00-09:00 APPROVED", "09:15-09:45 PENDING"})
            << (texts({"#08:00x2", "09:00", "#09:15x1"}) + freeRows(at(10), at(20)));
        QTest::newRow("in the order of their start texts")
            << texts({"14:00-15:00 APPROVED", "09:00-09:30 PENDING"})
            << (freeRows(at(8), at(9)) + texts({"#09:00x1"}) + freeRows(at(9, 30), at(14)) + texts({"#14:00x2"})
                   + freeRows(at(15), at(20)));
        // The second slot starts before the cursor, so its block follows at once with no free row
        // between. Its end at 10:30 must not pull the cursor back from 11:00, or 10:30 would be
        // offered as free.
        QTest::newRow("overlapping slots both get their block")
            << texts({"09:00-11:00 APPROVED", "10:00-10:30 PENDING"})
            << (freeRows(at(8), at(9)) + texts({"#09:00x4", "#10:00x1"}) + freeRows(at(11), at(20)));
        // 40 minutes need two rows, 10:00 and 10:30, and the next free row is 11:00, since a half
        // hour that is partly taken is not free.
        QTest::newRow("an end off the half hour rounds the rows and the cursor up") << texts(
            {"10:00-10:40 APPROVED"}) << (freeRows(at(8), at(10)) + texts({"#10:00x2"}) + freeRows(at(11), at(20)));
        // The block ends at 07:30, but the cursor stays at 08:00: no free rows are placed before
        // the day begins.
        QTest::newRow("before the day: a block, then the whole day free")
            << texts({"07:00-07:30 APPROVED"}) << (texts({"#07:00x1"}) + freeRows(at(8), at(20)));
        // Free rows stop at 20:00 even though the block starts at 20:30, so the gap between them
        // is not shown.
        QTest::newRow("after the day: free rows up to 20:00, then the block")
            << texts({"20:30-21:00 PENDING"}) << (freeRows(at(8), at(20)) + texts({"#20:30x1"}));
        // The block keeps its full 120 / 30 = 4 rows and is not cut at 20:00. The cursor is then
        // past the day's end, so no free row follows.
        QTest::newRow("across the end of the day")
            << texts({"19:00-21:00 APPROVED"}) << (freeRows(at(8), at(19)) + texts({"#19:00x4"}));
        // The slot gets no block and does not move the cursor, although roomDay() above still
        // counts such a slot as approved.
        QTest::newRow("a slot whose times cannot be read has no place")
            << texts({"nine-ten APPROVED"}) << freeRows(at(8), at(20));
    }
    void timeline()
    {
        QFETCH(QStringList, slotTexts);
        QFETCH(QStringList, expected);
        QCOMPARE(rowsOf(roomrules::timeline(slotList(slotTexts))), expected);
    }

    void rowHeights_data()
    {
        QTest::addColumn<bool>("booked");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        // A free row is 32 high. The booked heights below fit 33 per row, held between 34 and 600:
        // one row gives 33 and is raised to 34, 18 rows give 594, and 19 rows give 627 and are cut
        // to 600.
        QTest::newRow("free") << false << 1 << 32;
        QTest::newRow("one row: at least 34") << true << 1 << 34;
        QTest::newRow("an empty slot: at least 34") << true << 0 << 34;
        QTest::newRow("two rows") << true << 2 << 66;
        QTest::newRow("18 rows") << true << 18 << 594;
        QTest::newRow("19 rows: at most 600") << true << 19 << 600;
    }
    void rowHeights()
    {
        QFETCH(bool, booked);
        QFETCH(int, rows);
        QFETCH(int, height);
        TimelineRow row;
        row.booked = booked;
        row.rows = rows;
        QCOMPARE(rowHeight(row), height);
    }

    void slotChip_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("level");
        QTest::newRow("approved") << "APPROVED"
                                  << "Approved" << kGood;
        QTest::newRow("pending") << "PENDING"
                                 << "Pending" << kWarning;
        // A missing status reads as pending, in agreement with the pending count in roomDay().
        QTest::newRow("no status") << ""
                                   << "Pending" << kWarning;
        QTest::newRow("rejected") << "REJECTED"
                                  << "Rejected" << kDanger;
        // The fallback: a status that is neither approved, pending nor empty gets the red
        // "Rejected" chip, so a cancelled slot is shown as rejected too.
        QTest::newRow("anything else") << "CANCELLED"
                                       << "Rejected" << kDanger;
    }
    void slotChip()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QString, level);
        QCOMPARE(roomrules::slotChip(status).text, text);
        QCOMPARE(roomrules::slotChip(status).level, level);
    }

    // --- the booking form -------------------------------------------------------

    void initialTimes_data()
    {
        QTest::addColumn<bool>("today");
        QTest::addColumn<int>("now");
        QTest::addColumn<QString>("expected");
        // Before opening time the start is held at 08:00. On today the proposed booking lasts 30
        // minutes.
        QTest::newRow("today at 07:10") << true << at(7, 10) << "08:00-08:30";
        // The start is rounded up to the next half hour, 13:05 to 13:30; the next row shows that a
        // time already on the half hour stays.
        QTest::newRow("today at 13:05") << true << at(13, 5) << "13:30-14:00";
        QTest::newRow("today at 13:30 sharp") << true << at(13, 30) << "13:30-14:00";
        // Rounding up would give 20:00, which leaves no room for a booking before the day ends, so
        // the start is held at 19:30. It then lies in the past, which lateOpeningIsRefused()
        // follows up.
        QTest::newRow("today at 19:45") << true << at(19, 45) << "19:30-20:00";
        QTest::newRow("today at 23:59") << true << at(23, 59) << "19:30-20:00";
        QTest::newRow("another day, whatever the time") << false << at(13, 5) << "09:00-10:00";
    }
    void initialTimes()
    {
        QFETCH(bool, today);
        QFETCH(int, now);
        QFETCH(QString, expected);
        const TimeRange t = roomrules::initialTimes(today, now);
        QCOMPARE(timeText(t.start) + QLatin1Char('-') + timeText(t.end), expected);
    }

    // Today at 19:45 the form opens on 19:30-20:00, which it then refuses.
    void lateOpeningIsRefused()
    {
        // One attendee for 20 places and an end after the start keep the other checks quiet, so
        // the refusal can come from nothing but the start, 19:30, being earlier than 19:45.
        FormInput input;
        input.times = roomrules::initialTimes(true, at(19, 45));
        input.today = true;
        input.nowMinute = at(19, 45);
        input.attendees = QStringLiteral("1");
        input.capacity = 20;
        QCOMPARE(
            roomrules::submitRefusal(input), std::optional<QString>(QStringLiteral("Cannot book a time in the past")));
    }

    void wheels_data()
    {
        QTest::addColumn<bool>("forStart");
        QTest::addColumn<bool>("today");
        QTest::addColumn<int>("now");
        QTest::addColumn<int>("start"); // the form's start (the end's lower bound follows it)
        QTest::addColumn<int>("current"); // the field's time
        QTest::addColumn<QString>("hours"); // "" when nothing can be offered
        QTest::addColumn<QString>("position"); // the wheels' first place, "HH:mm"
        // On another day the current time, 10:00 here, has no effect, and the lower bound is the
        // opening hour.
        QTest::newRow("start, another day: 08 to 20")
            << true << false << at(10) << at(9) << at(9) << "8 9 10 11 12 13 14 15 16 17 18 19 20"
            << "09:00";
        // The lower bound is 13:05 rounded up to 13:30. Hour 13 is still offered because its
        // second half can be chosen.
        QTest::newRow("start, today at 13:05: from 13")
            << true << true << at(13, 5) << at(13, 30) << at(13, 30) << "13 14 15 16 17 18 19 20"
            << "13:30";
        QTest::newRow("start, today at 19:30: 19 and 20")
            << true << true << at(19, 30) << at(19, 30) << at(19, 30) << "19 20"
            << "19:30";
        // One minute after the row above, the lower bound would move on to 20:00 and the bounds
        // are empty, although hour 20 was still on the wheel at 19:30.
        QTest::newRow("start, today after 19:30: nothing")
            << true << true << at(19, 31) << at(19, 30) << at(19, 30) << ""
            << "";
        QTest::newRow("start below the lower bound is raised")
            << true << true << at(10, 10) << at(9) << at(9) << "10 11 12 13 14 15 16 17 18 19 20"
            << "10:30";
        // The earliest end is 09:00 + 30 minutes = 09:30, so hour 9 is on the wheel. The field's
        // own time, 10:00, is inside the bounds and is kept as the first place.
        QTest::newRow("end: from the start plus 30 to 21")
            << false << false << 0 << at(9) << at(10) << "9 10 11 12 13 14 15 16 17 18 19 20 21"
            << "10:00";
        // The field still holds 10:30 from an earlier start. The earliest end is now 11:00 + 30
        // minutes, so the wheels open at 11:30.
        QTest::newRow("end before the start plus 30 is raised")
            << false << false << 0 << at(11) << at(10, 30) << "11 12 13 14 15 16 17 18 19 20 21"
            << "11:30";
        QTest::newRow("end from a 20:30 start: nothing") << false << false << 0 << at(20, 30) << at(21) << ""
                                                         << "";
    }
    void wheels()
    {
        QFETCH(bool, forStart);
        QFETCH(bool, today);
        QFETCH(int, now);
        QFETCH(int, start);
        QFETCH(int, current);
        QFETCH(QString, hours);
        QFETCH(QString, position);
        // The end's bounds depend on the start alone, so `today` and `now` are ignored in the rows
        // for the end.
        const WheelBounds bounds = forStart ? startBounds(today, now) : endBounds(start);
        QCOMPARE(bounds.empty(), hours.isEmpty());
        // With empty bounds there are no hours to offer and no place to start from, so the test
        // stops before asking for them.
        if (bounds.empty())
            return;
        QStringList got;
        const QList<int> offered = wheelHours(bounds);
        for (int h : offered)
            got.append(QString::number(h));
        QCOMPARE(got.join(QLatin1Char(' ')), hours);
        // A round trip: wheelStart() turns the field's time into a place on the wheels, raised
        // into the bounds if needed, and wheelMinute() turns that place back into a minute using
        // the same offered hours.
        QCOMPARE(timeText(wheelMinute(offered, wheelStart(current, bounds))), position);
    }

    void pickTimes_data()
    {
        QTest::addColumn<bool>("forStart");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("picked");
        QTest::addColumn<QString>("expected");
        // An end that is no longer after the start is put 30 minutes after it, whatever the
        // earlier length was. The next row shows that an end equal to the start counts as such a
        // case.
        QTest::newRow("a start of 11:00 with the end at 10:30 moves the end to 11:30")
            << true << at(10) << at(10, 30) << at(11) << "11:00-11:30";
        QTest::newRow("a start on the end moves it too") << true << at(9) << at(10) << at(10) << "10:00-10:30";
        QTest::newRow("a start before the end keeps it") << true << at(9) << at(12) << at(10) << "10:00-12:00";
        // The start is left alone when an end is picked. An end that does not come after the start
        // is refused by submitRefusal().
        QTest::newRow("an end is taken as picked") << false << at(9) << at(10) << at(15, 30) << "09:00-15:30";
    }
    void pickTimes()
    {
        QFETCH(bool, forStart);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, picked);
        QFETCH(QString, expected);
        const TimeRange t = forStart ? pickStart({start, end}, picked) : pickEnd({start, end}, picked);
        QCOMPARE(timeText(t.start) + QLatin1Char('-') + timeText(t.end), expected);
    }

    void fieldErrors_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("attendees");
        QTest::addColumn<QString>("purposeError");
        QTest::addColumn<QString>("attendeesError");
        QTest::newRow("both hold") << "Planning"
                                   << "4"
                                   << ""
                                   << "";
        QTest::newRow("empty purpose") << ""
                                       << "1"
                                       << "Required"
                                       << "";
        // The purpose is judged without its surrounding blanks and line breaks, matching the
        // trimmed text that requestBody() sends.
        QTest::newRow("blank purpose") << " \n "
                                       << "1"
                                       << "Required"
                                       << "";
        // Empty and unusable attendees have different messages: no text is "Required", while text
        // that is not a whole number of 1 or more, such as "many" or "2.5", is "Must be at least
        // 1".
        QTest::newRow("empty attendees") << "Planning"
                                         << ""
                                         << ""
                                         << "Required";
        QTest::newRow("zero attendees") << "Planning"
                                        << "0"
                                        << ""
                                        << "Must be at least 1";
        QTest::newRow("negative attendees") << "Planning"
                                            << "-2"
                                            << ""
                                            << "Must be at least 1";
        QTest::newRow("not a number") << "Planning"
                                      << "many"
                                      << ""
                                      << "Must be at least 1";
        QTest::newRow("not a whole number") << "Planning"
                                            << "2.5"
                                            << ""
                                            << "Must be at least 1";
        QTest::newRow("blanks around a number") << "Planning"
                                                << " 3 "
                                                << ""
                                                << "";
        QTest::newRow("both fail") << ""
                                   << ""
                                   << "Required"
                                   << "Required";
    }
    void fieldErrors()
    {
        QFETCH(QString, purpose);
        QFETCH(QString, attendees);
        QFETCH(QString, purposeError);
        QFETCH(QString, attendeesError);
        const FieldErrors errors = roomrules::fieldErrors(purpose, attendees);
        QCOMPARE(errors.purpose, purposeError);
        QCOMPARE(errors.attendees, attendeesError);
        QCOMPARE(errors.any(), !purposeError.isEmpty() || !attendeesError.isEmpty());
    }

    void submitRefusal_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("today");
        QTest::addColumn<int>("now");
        QTest::addColumn<QString>("attendees");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("message"); // "" when the request may go
        // Both limits are met closely: 20 attendees exactly fill the capacity of 20, and the start
        // is still ten minutes ahead.
        QTest::newRow("fine") << at(10) << at(11) << true << at(9, 50) << "20" << 20 << "";
        QTest::newRow("the end before the start")
            << at(11) << at(10, 30) << false << 0 << "1" << 20 << "End time must be after start time";
        QTest::newRow("the end on the start")
            << at(11) << at(11) << false << 0 << "1" << 20 << "End time must be after start time";
        // Both rules are broken here, since 11:00 has passed at 12:00. One message is returned, so
        // the order of the checks decides which one the user sees.
        QTest::newRow("the order is checked before the past")
            << at(11) << at(10) << true << at(12) << "1" << 20 << "End time must be after start time";
        // A start equal to the current minute already counts as past; it has to be strictly later.
        QTest::newRow("today, the start reached")
            << at(10) << at(11) << true << at(10) << "1" << 20 << "Cannot book a time in the past";
        QTest::newRow("another day, any time") << at(10) << at(11) << false << at(12) << "1" << 20 << "";
        QTest::newRow("25 for the Conference Room")
            << at(10) << at(11) << false << 0 << "25" << 20 << "Attendees exceeds room capacity of 20";
        QTest::newRow("2 for a phone booth")
            << at(10) << at(11) << false << 0 << "2" << 1 << "Attendees exceeds room capacity of 1";
    }
    void submitRefusal()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, today);
        QFETCH(int, now);
        QFETCH(QString, attendees);
        QFETCH(int, capacity);
        QFETCH(QString, message);
        FormInput input;
        input.times = {start, end};
        input.today = today;
        input.nowMinute = now;
        input.attendees = attendees;
        input.capacity = capacity;
        // No refusal is turned into an empty text to match the table's "". An optional holding an
        // empty message would look the same here.
        QCOMPARE(roomrules::submitRefusal(input).value_or(QString()), message);
    }

    void requestBody()
    {
        BookingRequest request;
        request.room = QStringLiteral("CONFERENCE_ROOM");
        request.day = QDate(2027, 1, 4);
        request.times = {at(8), at(9, 30)};
        // Blanks at both ends and the line break must be gone in the body, while the blank between
        // the words stays.
        request.purpose = QStringLiteral("  Quarterly planning \n");
        request.attendees = QStringLiteral("12");
        const QJsonObject body = roomrules::requestBody(request);
        // The whole object is compared, so an extra or missing key fails as well. The parentheses
        // around the expected object are needed because the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        QCOMPARE(body,
            (QJsonObject {{QStringLiteral("room"), QStringLiteral("CONFERENCE_ROOM")},
                {QStringLiteral("date"), QStringLiteral("2027-01-04")},
                {QStringLiteral("startTime"), QStringLiteral("08:00")},
                {QStringLiteral("endTime"), QStringLiteral("09:30")},
                {QStringLiteral("purpose"), QStringLiteral("Quarterly planning")}, {QStringLiteral("attendees"), 12}}));
        QVERIFY(!body.contains(QStringLiteral("vertical"))); // the menu left untouched
        QVERIFY(body.value(QStringLiteral("attendees")).isDouble()); // a number, not a text

        // The same request with a vertical chosen: the key now appears and carries the code, not
        // the label shown in the menu.
        request.vertical = QStringLiteral("LIFE_SCIENCES_HEALTHCARE");
        QCOMPARE(roomrules::requestBody(request).value(QStringLiteral("vertical")).toString(),
            QStringLiteral("LIFE_SCIENCES_HEALTHCARE"));
    }

    void verticalMenu()
    {
        const QStringList codes = verticalCodes();
        // Checked before first() and last(), which must not be called on an empty list; a failure
        // here ends the test.
        QCOMPARE(codes.size(), 10);
        QCOMPARE(codes.first(), QStringLiteral("BFSI"));
        QCOMPARE(codes.last(), QStringLiteral("BUSINESS_SERVICES"));
        // The label is the code with its underscores turned into blanks; the capitals stay.
        QCOMPARE(verticalLabel(QStringLiteral("LIFE_SCIENCES_HEALTHCARE")), QStringLiteral("LIFE SCIENCES HEALTHCARE"));
    }
};

NIMBREL_TEST_APPLESS_MAIN(TestRoomsRules)
#include "tst_rooms_rules.moc"
