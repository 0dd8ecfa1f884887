// The calendar's rules as tables: the earliest bookable day, what approved
// bookings and Innovation Exchange visits take, the blocks a day lists, the
// month grid's cells and words, the year overview's days and the day list.

#include "screens/calendar/calendar_rules.h"
#include "test_main.h"

#include <QtCore/QTimeZone>
#include <QtTest/QTest>

using namespace nimbrel;
using namespace nimbrel::calendar;

namespace {

// Monday 12 January 2026 and its neighbours.
const QDate kMonday(2026, 1, 12);

// Builds one booking for a table row. The day and the start travel apart: the date is midnight UTC
// and the start a plain "HH:mm" string, so the rules have to join the two themselves. The defaults
// give a two-hour tour, which takes at most the half-days it overlaps and causes no blocks on its
// neighbours.
Booking booking(QDate day, const QString& start, BookingStatus status,
    VisitDuration duration = VisitDuration::TWO_HOURS, VisitType type = VisitType::QUORIN_TOUR)
{
    // The counter is shared by all rows of the run, so ids never repeat, but which number a row
    // gets depends on what ran before it. No expectation may therefore name an id or a company.
    static int next = 0;
    Booking b;
    b.id = QStringLiteral("b%1").arg(++next);
    b.date = QDateTime(day, QTime(0, 0), Qt::UTC);
    b.startTime = start;
    b.status = status;
    b.duration = duration;
    b.visitType = type;
    b.companyName = QStringLiteral("Company %1").arg(next);
    return b;
}

// Approved from the start, because only approved visits of this type create blocks. A test that
// wants another status changes the field afterwards, as the "not approved" row does.
Booking innovationExchange(QDate day, const QString& start)
{
    return booking(day, start, BookingStatus::APPROVED, VisitDuration::EIGHT_HOURS, VisitType::INNOVATION_EXCHANGE);
}

// Writes a pair of half-days as two characters, morning first: "MA" for both, "M-" and "-A" for
// one, "--" for none. A failed comparison then shows at once which half is wrong.
QString halves(HalfDays h)
{
    return QString(h.morning ? QStringLiteral("M") : QStringLiteral("-"))
        + (h.afternoon ? QStringLiteral("A") : QStringLiteral("-"));
}

// Everything in the context follows from one date: the minimum comes from the same rule the first
// test checks, and today is also the selected day. For 12 January 2026 the minimum is 21 January.
// The manager flag changes nothing but canTapAnyDay.
GridContext context(QDate today, bool manager = false)
{
    GridContext c;
    c.today = today;
    c.minimum = minimumBookableDate(QDateTime(today, QTime(10, 0)));
    c.selected = today;
    c.canTapAnyDay = manager;
    return c;
}

} // namespace

// Qt Test feeds each slot from the slot of the same name ending in _data and runs it once per row.
// Several slots bear the name of the function they test, which hides that function inside the
// class; this is why the calls are written with calendar:: in front.
class TestCalendarRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The minimum lies seven working days after today. From Monday the 12th these are the 13th to
    // 16th and the 19th to 21st, so Wednesday the 21st. From Friday the 16th the count ends on
    // Tuesday the 27th. A Saturday or Sunday is counted as if it were the Monday after it, so the
    // 10th and the 11th give the 21st as well.
    void minimumBookableDate_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("minimum");
        QTest::newRow("Monday: Wednesday of the next week") << kMonday << kMonday.addDays(9);
        QTest::newRow("Friday: Tuesday of the week after next") << kMonday.addDays(4) << kMonday.addDays(15);
        QTest::newRow("Saturday before a Monday: that Wednesday") << kMonday.addDays(-2) << kMonday.addDays(9);
        QTest::newRow("Sunday before a Monday: that Wednesday") << kMonday.addDays(-1) << kMonday.addDays(9);
        QTest::newRow("Wednesday: Friday of the next week") << kMonday.addDays(2) << kMonday.addDays(11);
    }
    void minimumBookableDate()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, minimum);
        // Half past eleven at night is chosen on purpose: the time of day must not push the result
        // to the next day. The context helper uses 10:00 and relies on the same answer.
        QCOMPARE(calendar::minimumBookableDate(QDateTime(today, QTime(23, 30))), minimum);
        // The minimum itself can be booked and the day before it cannot. In each row that earlier
        // day is a weekday, for example Tuesday the 20th before Wednesday the 21st, so the refusal
        // comes from the minimum and not from a weekend.
        QVERIFY(isBookable(minimum, minimum));
        QVERIFY(!isBookable(minimum.addDays(-1), minimum));
        // Saturday the 24th is tested against a minimum of the 12th, so it is late enough and
        // nothing but the weekend can refuse it.
        QVERIFY(!isBookable(kMonday.addDays(12), kMonday)); // a Saturday
    }

    // Approved Innovation Exchange visits take half-days around them; other
    // bookings and other statuses take nothing.
    void innovationExchangeBlocks_data()
    {
        QTest::addColumn<QList<Booking>>("bookings");
        QTest::addColumn<QStringList>("expected"); // "yyyy-MM-dd MA" per blocked day, in date order
        const QDate friday = kMonday.addDays(4);
        // An afternoon event takes its own afternoon, the morning before it for preparation and
        // the next working morning for teardown. Here the teardown skips the weekend, from Friday
        // the 16th to Monday the 19th.
        QTest::newRow("Friday 14:00: Friday and the next Monday morning")
            << QList<Booking> {innovationExchange(friday, QStringLiteral("14:00"))}
            << QStringList {QStringLiteral("2026-01-16 MA"), QStringLiteral("2026-01-19 M-")};
        // A morning event is the mirror image: preparation on the afternoon of the previous
        // working day, Friday the 9th, then the event in the morning and the teardown in the
        // afternoon of the same day.
        QTest::newRow("Monday 09:00: the Friday before's afternoon and Monday")
            << QList<Booking> {innovationExchange(kMonday, QStringLiteral("09:00"))}
            << QStringList {QStringLiteral("2026-01-09 -A"), QStringLiteral("2026-01-12 MA")};
        // This pins the border between the two patterns: noon still prepares on the afternoon
        // before, Tuesday the 13th, and not on the same morning.
        QTest::newRow("12:00 counts as a morning event")
            << QList<Booking> {innovationExchange(kMonday.addDays(2), QStringLiteral("12:00"))}
            << QStringList {QStringLiteral("2026-01-13 -A"), QStringLiteral("2026-01-14 MA")};
        // Tuesday the 13th gets its morning from the teardown of Monday's afternoon event and its
        // afternoon from the preparation of Wednesday's morning event. Blocks on one day have to
        // be merged; if the later one replaced the earlier, Tuesday would show one half.
        QTest::newRow("blocks of two events add up")
            << QList<Booking> {innovationExchange(kMonday, QStringLiteral("14:00")),
                   innovationExchange(kMonday.addDays(2), QStringLiteral("09:00"))}
            << QStringList {
                   QStringLiteral("2026-01-12 MA"), QStringLiteral("2026-01-13 MA"), QStringLiteral("2026-01-14 MA")};
        // The row holds both reasons for taking nothing: the right type without approval, and
        // approval with another type. Either one slipping through would put a day in the empty
        // list.
        Booking pending = innovationExchange(kMonday, QStringLiteral("09:00"));
        pending.status = BookingStatus::UNDER_REVIEW;
        QTest::newRow("not approved: nothing")
            << QList<Booking> {pending, booking(kMonday, QStringLiteral("09:00"), BookingStatus::APPROVED)}
            << QStringList {};
    }
    void innovationExchangeBlocks()
    {
        QFETCH(QList<Booking>, bookings);
        QFETCH(QStringList, expected);
        const BlockMap blocks = calendar::innovationExchangeBlocks(bookings);
        QStringList got;
        for (auto it = blocks.cbegin(); it != blocks.cend(); ++it)
            got.append(dayKey(it.key()) + QLatin1Char(' ') + halves(it.value()));
        // The order in which the map is walked is not part of the rule. Keys of the form
        // yyyy-MM-dd sort as text in date order, so sorting makes the list comparable.
        got.sort();
        QCOMPARE(got, expected);
    }

    // The blocks a day list shows: never the half-day of the event itself.
    void blocksForDay_data()
    {
        QTest::addColumn<QList<Booking>>("bookings");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("expected"); // "orderKey label time"
        const QDate friday = kMonday.addDays(4);
        const QList<Booking> mondayMorning {innovationExchange(kMonday, QStringLiteral("09:00"))};
        const QList<Booking> fridayAfternoon {innovationExchange(friday, QStringLiteral("14:00"))};
        // The event takes the whole Monday in the block map, yet one line is listed: the morning
        // is the event itself and appears as a booking. The leading 1 is the order key of an
        // afternoon block, and 0 that of a morning one.
        QTest::newRow("the Monday of a 09:00 event")
            << mondayMorning << kMonday
            << QStringList {QStringLiteral("1 Teardown from IE (same day morning) 13:00 - 17:00")};
        // On this Friday there is no booking at all, so the line must come from the block map
        // alone.
        QTest::newRow("the Friday before it") << mondayMorning << kMonday.addDays(-3)
                                              << QStringList {QStringLiteral("1 Prep for IE (next day) 13:00 - 17:00")};
        QTest::newRow("the Friday of a 14:00 event")
            << fridayAfternoon << friday
            << QStringList {QStringLiteral("0 Prep for IE (same day afternoon) 09:00 - 13:00")};
        QTest::newRow("the Monday after it")
            << fridayAfternoon << friday.addDays(3)
            << QStringList {QStringLiteral("0 Teardown from IE (previous day) 09:00 - 13:00")};
    }
    void blocksForDay()
    {
        QFETCH(QList<Booking>, bookings);
        QFETCH(QDate, day);
        QFETCH(QStringList, expected);
        // Both arguments come from one index: the half-days blocked on the day, and the day's own
        // bookings, among which is the event whose half must not be listed as a block.
        const BookingIndex index(bookings);
        QStringList got;
        for (const BlockItem& b : calendar::blocksForDay(index.blocksOn(day), index.bookingsOn(day)))
            got.append(b.orderKey + QLatin1Char(' ') + b.label + QLatin1Char(' ') + b.time);
        QCOMPARE(got, expected);
    }

    // The day runs from 09:00 to 17:00 and is split at 13:00; a half is taken as soon as an
    // approved booking overlaps it. 11:00 for three hours ends at 14:00 and so takes both.
    // Durations of seven and eight hours count as two: 09:00 then ends at 11:00 and leaves the
    // afternoon free, while 12:00 ends at 14:00 and crosses the split.
    void occupancy_data()
    {
        QTest::addColumn<QList<Booking>>("bookings");
        QTest::addColumn<QString>("taken");
        // The bookings made here stand on kMonday because that is the one day the test reads. The
        // neighbour in the last row is there for its block only.
        const auto approved = [](const char* start, VisitDuration d) {
            return booking(kMonday, QLatin1String(start), BookingStatus::APPROVED, d);
        };
        QTest::newRow("11:00 for three hours takes both")
            << QList<Booking> {approved("11:00", VisitDuration::THREE_HOURS)} << "MA";
        QTest::newRow("09:00 for eight hours counts as two: the morning")
            << QList<Booking> {approved("09:00", VisitDuration::EIGHT_HOURS)} << "M-";
        QTest::newRow("seven hours counts as two too")
            << QList<Booking> {approved("12:00", VisitDuration::SEVEN_HOURS)} << "MA";
        QTest::newRow("14:00 tour: the afternoon")
            << QList<Booking> {approved("14:00", VisitDuration::TWO_HOURS)} << "-A";
        // The two edges are open: a booking that ends exactly at 09:00 or starts exactly at 17:00
        // touches the day without overlapping it.
        QTest::newRow("ends at 09:00: nothing") << QList<Booking> {approved("07:00", VisitDuration::TWO_HOURS)} << "--";
        QTest::newRow("from 17:00: nothing") << QList<Booking> {approved("17:00", VisitDuration::SIX_HOURS)} << "--";
        QTest::newRow("not approved: nothing")
            << QList<Booking> {booking(kMonday, QStringLiteral("09:00"), BookingStatus::UNDER_REVIEW),
                   booking(kMonday, QStringLiteral("14:00"), BookingStatus::NOT_APPROVED)}
            << "--";
        // The tour takes Monday's morning. Tuesday's 09:00 event prepares on the afternoon before
        // it, which is Monday's, so occupancy has to add blocks to bookings to reach "MA".
        QTest::newRow("a block adds its half-day") << QList<Booking> {approved("09:00", VisitDuration::TWO_HOURS),
            innovationExchange(kMonday.addDays(1), QStringLiteral("09:00"))}
                                                   << "MA";
    }
    void occupancy()
    {
        QFETCH(QList<Booking>, bookings);
        QFETCH(QString, taken);
        QCOMPARE(halves(BookingIndex(bookings).occupancyOn(kMonday)), taken);
    }

    // A month whose first day is a Saturday and which has 31 days fills all six rows.
    void monthGridShape()
    {
        const BookingIndex none;
        const QList<MonthCell> cells = monthGrid(2026, 8, none, context(QDate(2026, 8, 3))); // 1 Aug 2026: Saturday
        // Weeks start on Sunday, so a month that begins on a Saturday has six blanks in front,
        // cells 0 to 5. Day n then sits at index 6 + n - 1, which puts the 31st at 36, and cells
        // 37 to 41 are blank again. A blank cell has day 0.
        QCOMPARE(cells.size(), 42);
        QCOMPARE(cells[5].day, 0);
        QCOMPARE(cells[6].day, 1);
        QCOMPARE(cells[36].day, 31);
        QCOMPARE(cells[41].day, 0);
        QVERIFY(cells[36].date == QDate(2026, 8, 31));
        // February 2026 starts on a Sunday.
        const QList<MonthCell> february = monthGrid(2026, 2, none, context(QDate(2026, 1, 5)));
        // With no blanks in front, the 28 days fill cells 0 to 27 and the padding begins directly
        // behind them. Together with August this covers both ends of the leading offset.
        QCOMPARE(february[0].day, 1);
        QCOMPARE(february[27].day, 28);
        QCOMPARE(february[28].day, 0);
    }

    // The word under a bookable day, the dimming and who may tap it.
    void monthGridCells_data()
    {
        QTest::addColumn<QList<Booking>>("bookings");
        QTest::addColumn<bool>("manager");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("dimmed");
        QTest::addColumn<bool>("tappable");
        // The test slot works out this same date again; the two must be changed together, or it
        // would look at an empty day.
        const QDate day = kMonday.addDays(14); // a Monday well after the minimum
        const auto on = [&](const char* start, BookingStatus status, VisitDuration d = VisitDuration::TWO_HOURS) {
            return booking(day, QLatin1String(start), status, d);
        };
        QTest::newRow("nothing: Available") << QList<Booking> {} << false << "Available" << false << true;
        QTest::newRow("only a created booking: Pending")
            << QList<Booking> {on("09:00", BookingStatus::CREATED)} << false << "Pending" << false << true;
        QTest::newRow("one approved morning: Partial")
            << QList<Booking> {on("09:00", BookingStatus::APPROVED)} << false << "Partial" << false << true;
        // A booking that needs an edit counts as pending, like a created one, but an approved
        // half-day takes precedence in the word.
        QTest::newRow("pending and approved: Partial, not Pending")
            << QList<Booking> {on("09:00", BookingStatus::APPROVED), on("14:00", BookingStatus::NEED_EDIT)} << false
            << "Partial" << false << true;
        // A refused booking takes no half-day, so the day stays tappable and undimmed, yet it is
        // not announced as available. A cancelled one, in the next row, leaves no trace.
        QTest::newRow("not approved only: no word")
            << QList<Booking> {on("09:00", BookingStatus::NOT_APPROVED)} << false << "" << false << true;
        QTest::newRow("cancelled only: as if empty")
            << QList<Booking> {on("09:00", BookingStatus::CANCELLED)} << false << "Available" << false << true;
        QTest::newRow("full: dimmed, a USER cannot tap")
            << QList<Booking> {on("11:00", BookingStatus::APPROVED, VisitDuration::THREE_HOURS)} << false << "" << true
            << false;
        QTest::newRow("full: a MANAGER can tap")
            << QList<Booking> {on("11:00", BookingStatus::APPROVED, VisitDuration::THREE_HOURS)} << true << "" << true
            << true;
    }
    void monthGridCells()
    {
        QFETCH(QList<Booking>, bookings);
        QFETCH(bool, manager);
        QFETCH(QString, word);
        QFETCH(bool, dimmed);
        QFETCH(bool, tappable);
        const BookingIndex index(bookings);
        const QDate day = kMonday.addDays(14);
        const QList<MonthCell> cells = monthGrid(day.year(), day.month(), index, context(kMonday, manager));
        const auto cell = std::find_if(cells.cbegin(), cells.cend(), [&](const MonthCell& c) { return c.date == day; });
        QVERIFY(cell != cells.cend());
        QCOMPARE(cell->word, word);
        QCOMPARE(cell->dimmed, dimmed);
        QCOMPARE(cell->tappable, tappable);
        // Bookable speaks of the date alone, so it holds even for the rows where the day is full.
        // Fullness shows in the dimming and in who may tap.
        QVERIFY(cell->bookable);
    }

    // Days before the minimum and weekends: dimmed, no word; today marked.
    void monthGridUnbookableDays()
    {
        const QList<MonthCell> cells = monthGrid(2026, 1, BookingIndex(), context(kMonday));
        const auto at = [&](int day) {
            return *std::find_if(cells.cbegin(), cells.cend(), [&](const MonthCell& c) { return c.day == day; });
        };
        // Today is marked and selected, but it lies before the minimum of the 21st, so it is
        // dimmed, wordless and closed to a user.
        QVERIFY(at(12).today && at(12).selected && at(12).dimmed && at(12).word.isEmpty() && !at(12).tappable);
        QVERIFY(at(21).bookable && !at(21).dimmed); // the minimum
        // The 24th is later than the minimum, so the weekend alone must dim it. The 20th below is
        // a Tuesday, so there it is the minimum alone.
        QVERIFY(!at(24).bookable && at(24).dimmed); // a Saturday
        QVERIFY(at(20).dimmed);
    }

    // The year overview: active days and their bars.
    void compactMonth()
    {
        const QDate day = kMonday.addDays(14);
        // Four days in a row, from Monday the 26th: one half taken, both taken by two bookings,
        // both taken by one booking across 13:00, and the 29th left free.
        const QList<Booking> bookings {booking(day, QStringLiteral("09:00"), BookingStatus::APPROVED),
            booking(day.addDays(1), QStringLiteral("09:00"), BookingStatus::APPROVED),
            booking(day.addDays(1), QStringLiteral("14:00"), BookingStatus::APPROVED),
            booking(day.addDays(2), QStringLiteral("11:00"), BookingStatus::APPROVED, VisitDuration::THREE_HOURS)};
        const BookingIndex index(bookings);
        // The last argument maps day keys to the slots the server reports as left. Empty here, so
        // the bookings alone decide.
        const QList<YearDay> days = calendar::compactMonth(2026, 1, index, context(kMonday), {});
        const auto at = [&](QDate d) {
            return *std::find_if(days.cbegin(), days.cend(), [&](const YearDay& y) { return y.date == d; });
        };
        QVERIFY(at(day).active);
        QCOMPARE(at(day).barColor, QStringLiteral("#F05E1B")); // one half-day approved
        QVERIFY(!at(day.addDays(1)).active); // both taken: no slot left
        QVERIFY(!at(day.addDays(2)).active); // 11:00 for three hours takes both
        QVERIFY(at(day.addDays(3)).active);
        QCOMPARE(at(day.addDays(3)).barColor, QStringLiteral("#10B981"));
        QVERIFY(!at(kMonday).active); // before the minimum
        QVERIFY(at(kMonday).today);
        // A day the server says is full is not active, whatever the bookings say.
        const QList<YearDay> known
            = calendar::compactMonth(2026, 1, index, context(kMonday), {{dayKey(day.addDays(3)), 0}});
        // The 29th was active a few lines above with the same bookings; the one thing that changed
        // is the server's count of 0, which must win.
        QVERIFY(!std::find_if(known.cbegin(), known.cend(), [&](const YearDay& y) {
            return y.date == day.addDays(3);
        })->active);
    }

    // The day list: blocks and bookings by half-day, a block first; the
    // review filter keeps only bookings under review or approved.
    void dayItems()
    {
        const QDate friday = kMonday.addDays(4);
        const QList<Booking> bookings {booking(friday, QStringLiteral("16:00"), BookingStatus::UNDER_REVIEW),
            innovationExchange(friday, QStringLiteral("14:00")),
            booking(friday, QStringLiteral("10:00"), BookingStatus::CREATED),
            booking(friday, QStringLiteral("09:00"), BookingStatus::APPROVED),
            booking(friday, QStringLiteral("13:00"), BookingStatus::CANCELLED)};
        QList<Booking> sorted = bookings;
        // The index receives the bookings in start order. Comparing the strings is enough because
        // the hours have two digits; "9:00" would sort after "16:00".
        std::sort(
            sorted.begin(), sorted.end(), [](const Booking& a, const Booking& b) { return a.startTime < b.startTime; });
        const BookingIndex index(sorted);
        // An item holds either a block or a booking, so one without a block can be read as a
        // booking. Labels and start times together show the order of the list.
        const auto describe = [&](bool filter) {
            QStringList got;
            for (const DayItem& item : calendar::dayItems(friday, index, filter))
                got.append(item.block ? item.block->label : item.booking->startTime);
            return got;
        };
        // The 14:00 event prepares on the same morning, and that block leads the morning's
        // bookings. Its own afternoon is listed as the booking, not as a block. The cancelled
        // 13:00 booking is missing with and without the filter.
        QCOMPARE(describe(false),
            (QStringList {QStringLiteral("Prep for IE (same day afternoon)"), QStringLiteral("09:00"),
                QStringLiteral("10:00"), QStringLiteral("14:00"), QStringLiteral("16:00")}));
        // The filter drops the created booking at 10:00 and keeps the block, which has no status
        // to judge.
        QCOMPARE(describe(true),
            (QStringList {QStringLiteral("Prep for IE (same day afternoon)"), QStringLiteral("09:00"),
                QStringLiteral("14:00"), QStringLiteral("16:00")}));
    }

    // The words are not the enum names with spaces: NEED_EDIT reads "NEEDS EDIT". Two of the
    // colours return in the year overview with another meaning, for example #10B981, which is
    // approved here and a free day there.
    void statusWordsAndColours_data()
    {
        QTest::addColumn<BookingStatus>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("colour");
        QTest::newRow("created") << BookingStatus::CREATED << "CREATED"
                                 << "#6B7280";
        QTest::newRow("under review") << BookingStatus::UNDER_REVIEW << "UNDER REVIEW"
                                      << "#F05E1B";
        QTest::newRow("need edit") << BookingStatus::NEED_EDIT << "NEEDS EDIT"
                                   << "#F59E0B";
        QTest::newRow("need reschedule") << BookingStatus::NEED_RESCHEDULE << "NEEDS RESCHEDULE"
                                         << "#8B5CF6";
        QTest::newRow("approved") << BookingStatus::APPROVED << "APPROVED"
                                  << "#10B981";
        QTest::newRow("not approved") << BookingStatus::NOT_APPROVED << "NOT APPROVED"
                                      << "#EF4444";
        QTest::newRow("cancelled") << BookingStatus::CANCELLED << "CANCELLED"
                                   << "#EF4444";
    }
    void statusWordsAndColours()
    {
        QFETCH(BookingStatus, status);
        QFETCH(QString, word);
        QFETCH(QString, colour);
        QCOMPARE(statusWord(status), word);
        QCOMPARE(statusColor(status), colour);
    }

    void pages()
    {
        // Page 12 is the month of today and page 0 the one a year earlier. Only year and month
        // count: the last day of December 2025 still falls on page 0, although today is the 14th.
        const QDate now(2026, 12, 14);
        QCOMPARE(monthPage(now, now), 12);
        QCOMPARE(monthPage(QDate(2027, 2, 1), now), 14);
        QCOMPARE(monthPage(QDate(2025, 12, 31), now), 0);
        // The way back gives the first day of the month, so converting a date to a page and back
        // loses the day.
        QCOMPARE(monthOfPage(14, now), QDate(2027, 2, 1));
        QCOMPARE(monthOfPage(0, now), QDate(2025, 12, 1));
        // The current year stands on page 10, so two years on is page 12.
        QCOMPARE(yearPage(2028, 2026), 12);
        // The minutes are cut off, not rounded. A single digit is accepted, and an empty start
        // gives hour 0 instead of failing.
        QCOMPARE(startHourOf(QStringLiteral("14:30")), 14);
        QCOMPARE(startHourOf(QStringLiteral("9")), 9);
        QCOMPARE(startHourOf(QString()), 0);
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the code moc makes for it has to be included
// at the end of that same file; without it the program would not link.
NIMBREL_TEST_GUILESS_MAIN(TestCalendarRules)
#include "tst_calendar_rules.moc"
