/*
 * Works out what a calendar shows and allows, on a model where a day has two halves, 09 to 13 and
 * 13 to 17. Approved innovation exchanges also block time around them, and those blocks are merged
 * with approved bookings into an occupancy per day. BookingIndex prepares the blocks and the
 * bookings by day once, and the month, year and day views then read from it. The rest are small
 * date, status and paging helpers without state of their own.
 */
#include "calendar_rules.h"

#include <algorithm>

namespace nimbrel::calendar {

namespace {

// The same values that statusColor returns for UNDER_REVIEW and APPROVED, so a change here needs
// one there to keep the views alike.
constexpr auto kOrange = "#F05E1B";
constexpr auto kGreen = "#10B981";

bool isApprovedInnovationExchange(const Booking& b)
{
    return b.visitType == VisitType::INNOVATION_EXCHANGE && b.status == BookingStatus::APPROVED;
}

QDate dayOf(const Booking& b)
{
    // The day as the booking names it, in the zone it was written in.
    return b.date.date();
}

} // namespace

bool isWeekend(QDate day)
{
    // Qt numbers the days from Monday 1 to Sunday 7, so this covers Saturday and Sunday. An
    // invalid date has day 0 and does not count as a weekend, which also ends the loops below.
    return day.dayOfWeek() >= Qt::Saturday;
}

// Moves at least one day even from a weekday: Thursday gives Friday, and Friday gives Monday.
QDate nextWeekday(QDate day)
{
    do
        day = day.addDays(1);
    while (isWeekend(day));
    return day;
}

QDate previousWeekday(QDate day)
{
    do
        day = day.addDays(-1);
    while (isWeekend(day));
    return day;
}

// Counts seven weekdays after today, with a weekend first moved on to Monday. From a Wednesday the
// count runs Thursday 1, Friday 2, Monday 3 up to Friday 7, so the result is the Friday of the
// next week. A Saturday starts from Monday and ends on the Wednesday of the week after that.
QDate minimumBookableDate(const QDateTime& now)
{
    QDate day = now.date();
    while (isWeekend(day))
        day = day.addDays(1);
    for (int counted = 0; counted < 7;) {
        day = day.addDays(1);
        if (!isWeekend(day))
            ++counted;
    }
    return day;
}

bool isBookable(QDate day, QDate minimum)
{
    return day >= minimum && !isWeekend(day);
}

// Takes the digits before the colon and drops the minutes: "14:30" gives 14, and "9" without a
// colon gives 9. Text that is empty or not a number gives 0 and so counts as morning.
int startHourOf(const QString& startTime)
{
    const qsizetype colon = startTime.indexOf(QLatin1Char(':'));
    return QStringView(startTime).left(colon < 0 ? startTime.size() : colon).toInt();
}

int occupancyHours(VisitDuration duration)
{
    switch (duration) {
    case VisitDuration::ONE_HOUR:
        return 1;
    case VisitDuration::THREE_HOURS:
        return 3;
    case VisitDuration::FOUR_HOURS:
        return 4;
    case VisitDuration::FIVE_HOURS:
        return 5;
    case VisitDuration::SIX_HOURS:
        return 6;
    // Every duration not listed above counts as two hours.
    default:
        return 2;
    }
}

QString statusWord(BookingStatus status)
{
    // The underscores have to go first, because the second replacement looks for "NEED" followed
    // by a space: NEED_EDIT becomes "NEED EDIT" and then "NEEDS EDIT".
    return wireName(status)
        .replace(QLatin1Char('_'), QLatin1Char(' '))
        .replace(QLatin1String("NEED "), QLatin1String("NEEDS "));
}

QString statusColor(BookingStatus status)
{
    switch (status) {
    case BookingStatus::CREATED:
        return QStringLiteral("#6B7280");
    case BookingStatus::UNDER_REVIEW:
        return QStringLiteral("#F05E1B");
    case BookingStatus::NEED_EDIT:
        return QStringLiteral("#F59E0B");
    case BookingStatus::NEED_RESCHEDULE:
        return QStringLiteral("#8B5CF6");
    case BookingStatus::APPROVED:
        return QStringLiteral("#10B981");
    case BookingStatus::NOT_APPROVED:
    case BookingStatus::CANCELLED:
        return QStringLiteral("#EF4444");
    }
    return QStringLiteral("#6B7280");
}

// An approved innovation exchange takes its whole own day plus half of a neighbouring weekday. One
// on Friday at 14:00 also blocks Monday morning, for teardown; one on Monday at 09:00 also blocks
// the Friday afternoon before, for preparation. Blocks are merged with |=, so several events can
// add to the same day without clearing each other.
BlockMap innovationExchangeBlocks(const QList<Booking>& bookings)
{
    BlockMap blocks;
    for (const Booking& b : bookings) {
        if (!isApprovedInnovationExchange(b))
            continue;
        const QDate day = dayOf(b);
        blocks[day] |= HalfDays {true, true};
        if (startHourOf(b.startTime) > 12)
            blocks[nextWeekday(day)] |= HalfDays {true, false};
        else
            blocks[previousWeekday(day)] |= HalfDays {false, true};
    }
    return blocks;
}

// Turns blocked halves into list entries, leaving out a half in which an exchange itself starts.
// If the other half holds the exchange, the label speaks of the same day, otherwise of the
// neighbouring one. For an exchange at 14:00 only the morning entry remains, "Prep for IE (same
// day afternoon)". The last value is the order key that dayItems sorts by, 0 for morning and 1 for
// afternoon.
QList<BlockItem> blocksForDay(HalfDays blocks, const QList<const Booking*>& dayBookings)
{
    bool morningEvent = false;
    bool afternoonEvent = false;
    for (const Booking* b : dayBookings) {
        if (!isApprovedInnovationExchange(*b))
            continue;
        const int hour = startHourOf(b->startTime);
        morningEvent = morningEvent || hour < 13;
        afternoonEvent = afternoonEvent || hour > 12;
    }
    QList<BlockItem> items;
    if (blocks.morning && !morningEvent)
        items.append({afternoonEvent ? QStringLiteral("Prep for IE (same day afternoon)")
                                     : QStringLiteral("Teardown from IE (previous day)"),
            QStringLiteral("09:00 - 13:00"), QStringLiteral("0")});
    if (blocks.afternoon && !afternoonEvent)
        items.append({morningEvent ? QStringLiteral("Teardown from IE (same day morning)")
                                   : QStringLiteral("Prep for IE (next day)"),
            QStringLiteral("13:00 - 17:00"), QStringLiteral("1")});
    return items;
}

HalfDays occupancy(const QList<const Booking*>& dayBookings, HalfDays blocks)
{
    HalfDays taken = blocks;
    for (const Booking* b : dayBookings) {
        if (b->status != BookingStatus::APPROVED)
            continue;
        const int start = startHourOf(b->startTime);
        const int end = start + occupancyHours(b->duration);
        // A half is taken when the booking overlaps it, and touching its edge does not count. A
        // start at 10 for three hours ends at 13 and takes the morning only; a start at 11 for
        // three hours ends at 14 and takes both.
        taken |= HalfDays {start < 13 && end > 9, start < 17 && end > 13};
    }
    return taken;
}

// Stores pointers into the given list, not copies, so that list must outlive the index and stay
// unmodified. Cancelled bookings are left out of the day lists.
BookingIndex::BookingIndex(const QList<Booking>& sortedBookings)
    : m_blocks(innovationExchangeBlocks(sortedBookings))
{
    for (const Booking& b : sortedBookings) {
        if (b.status != BookingStatus::CANCELLED)
            m_byDay[dayOf(b)].append(&b);
    }
    // The list is sorted by day, then start time: each day's list is already in start order.
}

const QList<const Booking*>& BookingIndex::bookingsOn(QDate day) const
{
    // One shared empty list lets the method return a reference for days without bookings too.
    static const QList<const Booking*> none;
    const auto it = m_byDay.constFind(day);
    return it == m_byDay.cend() ? none : *it;
}

QList<MonthCell> monthGrid(int year, int month, const BookingIndex& index, const GridContext& context)
{
    const QDate first(year, month, 1);
    const int lead = first.dayOfWeek() % 7; // Sunday = 0
    const int length = first.daysInMonth();
    // Six weeks of seven days fit any month, as at most 6 leading cells and 31 days need 37. Cells
    // outside the month keep their default values. With the first on a Wednesday, lead is 3 and
    // cell 3 becomes day 1.
    QList<MonthCell> cells(42);
    for (int i = 0; i < 42; ++i) {
        const int day = i - lead + 1;
        if (day < 1 || day > length)
            continue;
        MonthCell& c = cells[i];
        c.day = day;
        c.date = QDate(year, month, day);
        c.today = c.date == context.today;
        c.selected = context.selected && *context.selected == c.date;
        const QList<const Booking*>& bookings = index.bookingsOn(c.date);
        for (const Booking* b : bookings) {
            c.pending = c.pending || isPendingStatus(b->status);
            c.approved = c.approved || b->status == BookingStatus::APPROVED;
        }
        c.taken = occupancy(bookings, index.blocksOn(c.date));
        c.bookable = isBookable(c.date, context.minimum);
        if (c.bookable) {
            // The first match wins. A pending booking with no approved one beside it shows
            // "Pending" whatever is taken, and "Available" needs a day with neither bookings nor
            // blocks. A day with both halves taken gets no word, nor does one whose bookings are
            // neither pending nor approved and take nothing.
            if (c.pending && !c.approved) {
                c.word = QStringLiteral("Pending");
                c.wordColor = QLatin1String(kOrange);
            } else if (c.taken.taken() == 0 && bookings.isEmpty()) {
                c.word = QStringLiteral("Available");
                c.wordColor = QLatin1String(kGreen);
            } else if (c.taken.taken() == 1) {
                c.word = QStringLiteral("Partial");
                c.wordColor = QLatin1String(kOrange);
            }
        }
        c.dimmed = !c.bookable || c.taken.full();
        // canTapAnyDay opens every day of the month to a tap, even one that is dimmed.
        c.tappable = (c.bookable && !c.taken.full()) || context.canTapAnyDay;
    }
    return cells;
}

// A known count for the day takes precedence over the local estimate, which is two halves minus
// those taken by approved bookings and blocks.
int availableSlots(QDate day, const BookingIndex& index, const QHash<QString, int>& knownSlotCounts)
{
    const auto known = knownSlotCounts.constFind(dayKey(day));
    if (known != knownSlotCounts.cend())
        return *known;
    return 2 - index.occupancyOn(day).taken();
}

QList<YearDay> compactMonth(int year, int month, const BookingIndex& index, const GridContext& context,
    const QHash<QString, int>& knownSlotCounts)
{
    const QDate first(year, month, 1);
    const int lead = first.dayOfWeek() % 7;
    const int length = first.daysInMonth();
    QList<YearDay> days(42);
    for (int i = 0; i < 42; ++i) {
        const int day = i - lead + 1;
        if (day < 1 || day > length)
            continue;
        YearDay& d = days[i];
        d.day = day;
        d.date = QDate(year, month, day);
        d.today = d.date == context.today;
        d.active = isBookable(d.date, context.minimum) && d.date >= context.today
            && availableSlots(d.date, index, knownSlotCounts) > 0;
        if (!d.active)
            continue;
        bool morning = false;
        bool afternoon = false;
        for (const Booking* b : index.bookingsOn(d.date)) {
            if (b->status != BookingStatus::APPROVED)
                continue;
            const int hour = startHourOf(b->startTime);
            morning = morning || hour < 13;
            afternoon = afternoon || hour > 12;
        }
        // Orange means approved bookings start in exactly one half of the day, green means in
        // neither or in both. Only start hours count here, not durations or blocks.
        d.barColor = QLatin1String(morning != afternoon ? kOrange : kGreen);
    }
    return days;
}

// Merges blocks and bookings into one list for the day: morning before afternoon, blocks before
// bookings within a half, then by start time. The filter keeps only bookings under review or
// approved and does not affect the blocks. The items point to the bookings behind the index, so
// they are valid only as long as those are.
QList<DayItem> dayItems(QDate day, const BookingIndex& index, bool reviewFilter)
{
    struct Keyed {
        QString orderKey;
        int kind; // 0 block, 1 booking
        QString startTime;
        DayItem item;
    };
    QList<Keyed> keyed;
    const QList<const Booking*>& bookings = index.bookingsOn(day);
    for (const BlockItem& block : blocksForDay(index.blocksOn(day), bookings))
        keyed.append({block.orderKey, 0, QString(), DayItem {block, nullptr}});
    for (const Booking* b : bookings) {
        if (reviewFilter && b->status != BookingStatus::UNDER_REVIEW && b->status != BookingStatus::APPROVED)
            continue;
        keyed.append({startHourOf(b->startTime) > 12 ? QStringLiteral("1") : QStringLiteral("0"), 1, b->startTime,
            DayItem {std::nullopt, b}});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.orderKey != b.orderKey)
            return a.orderKey < b.orderKey;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        // Start times are compared as text, which follows the clock only when hours have two
        // digits, as in "09:00" before "10:00". Equal entries keep the index's order thanks to the
        // stable sort.
        return a.startTime < b.startTime;
    });
    QList<DayItem> items;
    items.reserve(keyed.size());
    for (Keyed& k : keyed)
        items.append(std::move(k.item));
    return items;
}

// The current month is page 12, so the same month a year earlier is page 0 and three months ahead
// is page 15. monthOfPage is the inverse and must use the same offset.
int monthPage(QDate month, QDate current)
{
    return 12 + (month.year() - current.year()) * 12 + (month.month() - current.month());
}

QDate monthOfPage(int page, QDate current)
{
    // Starting from day 1 keeps addMonths from shortening the day in a shorter month, and the
    // result is always the first of its month.
    return QDate(current.year(), current.month(), 1).addMonths(page - 12);
}

// The current year is page 10, so two years ahead is page 12.
int yearPage(int year, int currentYear)
{
    return 10 + year - currentYear;
}

// The key format for the known slot counts, year-month-day with padded zeros. A map passed to
// availableSlots must use the same format, or its counts are not found.
QString dayKey(QDate day)
{
    return day.toString(Qt::ISODate);
}

} // namespace nimbrel::calendar
