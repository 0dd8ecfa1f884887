#pragma once

// The calendar's rules over the loaded bookings: which days can be booked,
// what each day's bookings and the Innovation Exchange set-up and tear-down
// take, and what a month grid, a year overview and a day list show. Plain
// functions and one index, so that a month page is built from an index
// lookup per day rather than a walk over every booking.

#include "models/booking.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace nimbrel::calendar {

// The venue's half-days: the morning 09:00–13:00, the afternoon 13:00–17:00.
struct HalfDays {
    bool morning = false;
    bool afternoon = false;

    bool full() const { return morning && afternoon; }
    int taken() const { return int(morning) + int(afternoon); }
    HalfDays& operator|=(HalfDays other)
    {
        morning = morning || other.morning;
        afternoon = afternoon || other.afternoon;
        return *this;
    }
    bool operator==(const HalfDays&) const = default;
};

bool isWeekend(QDate day);
// The first weekday after (before) `day`, weekends skipped.
QDate nextWeekday(QDate day);
QDate previousWeekday(QDate day);

// The earliest day that can be booked: from `now`, off a weekend first, then
// seven weekdays on.
QDate minimumBookableDate(const QDateTime& now);
// Not before the minimum and not a Saturday or Sunday.
bool isBookable(QDate day, QDate minimum);

// The number before the first ":" of a start time; 0 when there is none.
int startHourOf(const QString& startTime);
// The hours a booking is counted for on the calendar: one to six as named,
// two for anything longer or unknown.
int occupancyHours(VisitDuration duration);

// The status colour and word of a booking card.
QString statusWord(BookingStatus status);
QString statusColor(BookingStatus status);

// The half-days that approved Innovation Exchange visits take around
// themselves, by day.
using BlockMap = QHash<QDate, HalfDays>;
BlockMap innovationExchangeBlocks(const QList<Booking>& bookings);

// One block shown in a day list.
struct BlockItem {
    QString label;
    QString time; // "09:00 - 13:00" or "13:00 - 17:00"
    QString orderKey; // "0" morning, "1" afternoon
    bool operator==(const BlockItem&) const = default;
};
// The blocks listed for a day: the blocked half-days that do not hold the
// Innovation Exchange visit itself. `dayBookings` are the day's bookings.
QList<BlockItem> blocksForDay(HalfDays blocks, const QList<const Booking*>& dayBookings);

// What the approved bookings of a day take, with the day's blocks.
HalfDays occupancy(const QList<const Booking*>& dayBookings, HalfDays blocks);

// The bookings indexed by day (their date in their own zone), without the
// cancelled ones, each day's list ordered by start time; and the blocks.
class BookingIndex {
public:
    BookingIndex() = default;
    explicit BookingIndex(const QList<Booking>& sortedBookings);

    const QList<const Booking*>& bookingsOn(QDate day) const;
    HalfDays blocksOn(QDate day) const { return m_blocks.value(day); }
    HalfDays occupancyOn(QDate day) const { return occupancy(bookingsOn(day), blocksOn(day)); }

private:
    QHash<QDate, QList<const Booking*>> m_byDay;
    BlockMap m_blocks;
};

// One cell of the six-by-seven month grid (weeks start on Sunday).
struct MonthCell {
    int day = 0; // 0: a cell outside the month
    QDate date;
    bool today = false;
    bool selected = false;
    bool pending = false;
    bool approved = false;
    HalfDays taken;
    bool bookable = false;
    QString word; // "Pending", "Available", "Partial" or empty
    QString wordColor;
    bool tappable = false;
    bool dimmed = false; // not bookable, or full
};

struct GridContext {
    QDate today;
    QDate minimum;
    std::optional<QDate> selected;
    bool canTapAnyDay = false; // ADMIN and MANAGER
};

// The 42 cells of a month.
QList<MonthCell> monthGrid(int year, int month, const BookingIndex& index, const GridContext& context);

// A day of the year overview.
struct YearDay {
    int day = 0; // 0: outside the month
    QDate date;
    bool today = false;
    bool active = false; // bookable, not past, with a free slot: takes taps
    QString barColor; // under an active day: "#F05E1B" one half-day approved, else "#10B981"
};
// The free slots of a day: those the server listed when its availability is
// known, else one for each half-day not taken.
int availableSlots(QDate day, const BookingIndex& index, const QHash<QString, int>& knownSlotCounts);
QList<YearDay> compactMonth(int year, int month, const BookingIndex& index, const GridContext& context,
    const QHash<QString, int>& knownSlotCounts);

// One item of the selected day's list: a block or a booking.
struct DayItem {
    std::optional<BlockItem> block;
    const Booking* booking = nullptr;
};
// The day's items in order; with `reviewFilter` only bookings under review or approved.
QList<DayItem> dayItems(QDate day, const BookingIndex& index, bool reviewFilter);

// The month pager's page for a month (page 12 is the current month) and back.
int monthPage(QDate month, QDate current);
QDate monthOfPage(int page, QDate current);
int yearPage(int year, int currentYear);

// "yyyy-MM-dd" with Latin digits.
QString dayKey(QDate day);

} // namespace nimbrel::calendar
