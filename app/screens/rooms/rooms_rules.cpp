/*
 * Computes what the rooms screens show or send from plain values: minutes since midnight, dates
 * and booked slots. Slots become either day values, which feed the badge and the usage bar, or
 * timeline rows, which feed the row heights. In the form, a time passes through bounds, wheel
 * hours and a wheel position back to a minute, which pickStart() or pickEnd() puts into the range;
 * fieldErrors() and submitRefusal() check the input that requestBody() writes out. No function
 * keeps state or reads a clock: the caller passes in today and the current minute.
 */
#include "rooms_rules.h"
#include "utils/us_english.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <bitset>

namespace nimbrel::roomrules {

namespace {

struct SlotMinutes {
    int start = 0;
    int end = 0;
};

// Both times must be readable; one alone gives nothing, so callers never see half a span.
std::optional<SlotMinutes> minutesOfSlot(const BookedSlot& slot)
{
    const auto start = BookedSlot::minutesOf(slot.startTime);
    const auto end = BookedSlot::minutesOf(slot.endTime);
    if (!start || !end)
        return std::nullopt;
    return SlotMinutes {*start, *end};
}

} // namespace

QString timeText(int minuteOfDay)
{
    // Pads both parts with zeros, so 545 gives "09:05".
    return QStringLiteral("%1:%2")
        .arg(minuteOfDay / 60, 2, 10, QLatin1Char('0'))
        .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

int minuteOfDay(const QTime& time)
{
    return time.hour() * 60 + time.minute();
}

int roundUpToStep(int minute)
{
    // Integer division drops the remainder after 29 is added: 601 becomes 630, while 600 stays
    // 600. Meant for minutes of zero or more.
    return (minute + kStep - 1) / kStep * kStep;
}

// --- one room on one day -----------------------------------------------------

RoomDayValues roomDayValues(const QList<BookedSlot>& roomSlots, std::optional<int> nowMinute)
{
    RoomDayValues values;
    constexpr std::size_t kHoursInDay = 24;
    constexpr std::size_t kMinutesInDay = kHoursInDay * 60;
    // Sets rather than sums, so overlapping bookings count once: 09:00 to 10:00 and 09:30 to 10:30
    // use 90 minutes, not 120. std::bitset::set throws for a position outside its size, so spans
    // have to stay within one day.
    std::bitset<kHoursInDay> hours;
    std::bitset<kMinutesInDay> minutes;
    for (const BookedSlot& slot : roomSlots) {
        // A slot without a status is a request still waiting, as a booking is.
        if (slot.status == RoomBookingStatuses::Pending || slot.status.isEmpty())
            ++values.pending;
        if (!slot.isApproved())
            continue;
        ++values.approved;
        const auto span = minutesOfSlot(slot);
        if (!span)
            continue;
        // Only the hour parts count here: 09:30 to 11:15 marks hours 9 and 10, while the minute
        // loop below marks all 105 minutes.
        for (int h = span->start / 60; h < span->end / 60; ++h)
            hours.set(std::size_t(h));
        for (int m = span->start; m < span->end; ++m)
            minutes.set(std::size_t(m));
        // The end is exclusive: a room booked until 10:00 is no longer busy at 10:00.
        if (nowMinute && span->start <= *nowMinute && *nowMinute < span->end)
            values.busyNow = true;
    }
    values.bookedHours = int(hours.count());
    values.freeHours = kDayHours - values.bookedHours;
    values.usedMinutes = int(minutes.count());
    values.usage = double(values.usedMinutes) / kDayMinutes;
    return values;
}

Badge badge(const RoomDayValues& values)
{
    if (values.busyNow)
        return {QStringLiteral("BUSY"), kDanger, true};
    // Seven or more free hours are good, one to six a warning, zero or fewer danger. Three booked
    // hours leave 9 and give "9h free" at the good level.
    const QString level = values.freeHours >= 7 ? kGood : values.freeHours >= 1 ? kWarning : kDanger;
    if (values.freeHours == kDayHours)
        return {QStringLiteral("Available"), level, false};
    return {QString::number(values.freeHours) + QStringLiteral("h free"), level, false};
}

double usageFill(double usage)
{
    return std::clamp(usage, 0.0, 1.0);
}

QString usageLevel(double usage)
{
    // The limits are strict: 540 of 720 minutes is exactly 0.75 and still a warning, and 360 is
    // exactly 0.5 and still good.
    return usage > 0.75 ? kDanger : usage > 0.5 ? kWarning : kGood;
}

QString usageText(double usage)
{
    return QString::number(qRound(usage * 100)) + QStringLiteral("% used");
}

// --- the week strip ----------------------------------------------------------

QList<StripDay> weekStrip(QDate today, QDate selected)
{
    QList<StripDay> days;
    // QDate counts Monday as 1 and Sunday as 7, so a Wednesday goes back two days and a Sunday
    // six.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    for (int i = 0; i < 7; ++i) {
        StripDay d;
        d.date = monday.addDays(i);
        d.weekday = usEnglish().toString(d.date, QStringLiteral("ddd")).toUpper();
        d.dayOfMonth = d.date.day();
        d.selected = d.date == selected;
        d.today = d.date == today;
        d.past = d.date < today;
        days.append(d);
    }
    return days;
}

bool isSelectable(QDate day, QDate today)
{
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    return day.isValid() && day >= today && day <= monday.addDays(6);
}

QString monthTitle(QDate day)
{
    return usEnglish().toString(day, QStringLiteral("MMMM yyyy"));
}

// --- a room's timeline -------------------------------------------------------

QList<TimelineRow> timeline(const QList<BookedSlot>& roomSlots)
{
    QList<BookedSlot> sorted = roomSlots;
    // Compares the texts, which follows the clock as long as hours have two digits; slots with
    // equal starts keep their incoming order.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const BookedSlot& a, const BookedSlot& b) { return a.startTime < b.startTime; });
    QList<TimelineRow> rows;
    int cursor = kDayStart;
    const auto freeRow = [&rows](int minute) {
        TimelineRow row;
        row.minute = minute;
        row.rows = 1;
        rows.append(row);
    };
    for (const BookedSlot& slot : sorted) {
        const auto span = minutesOfSlot(slot);
        if (!span)
            continue; // a slot without readable times has no place on the day
        // With a slot from 09:00 to 10:15, this adds free rows at 08:00 and 08:30. The second
        // condition stops the filling at 20:00 for a slot that starts later.
        while (cursor < span->start && cursor < kDayEnd) {
            freeRow(cursor);
            cursor += kStep;
        }
        TimelineRow block;
        block.booked = true;
        block.minute = span->start;
        // A started half hour counts as a full row, so 75 minutes give 3; an end before the start
        // gives 0 instead of a negative count.
        block.rows = std::max(0, (span->end - span->start + kStep - 1) / kStep);
        block.slot = slot;
        rows.append(block);
        // Returns to the half-hour grid, so an end at 10:15 continues at 10:30. Taking the larger
        // value keeps a short slot inside a longer one from moving the cursor back and repeating
        // free rows.
        cursor = roundUpToStep(std::max(span->end, cursor));
    }
    while (cursor < kDayEnd) {
        freeRow(cursor);
        cursor += kStep;
    }
    return rows;
}

int rowHeight(const TimelineRow& row)
{
    if (!row.booked)
        return kFreeRowHeight;
    // One row gives 33 and is raised to 34, two give 66, and 19 would give 627 but stop at 600.
    return std::clamp(kBlockRowHeight * row.rows, kBlockMinHeight, kBlockMaxHeight);
}

Badge slotChip(const QString& status)
{
    if (status == RoomBookingStatuses::Approved)
        return {QStringLiteral("Approved"), kGood, false};
    if (status.isEmpty() || status == RoomBookingStatuses::Pending)
        return {QStringLiteral("Pending"), kWarning, false};
    return {QStringLiteral("Rejected"), kDanger, false};
}

// --- the booking form --------------------------------------------------------

TimeRange initialTimes(bool today, int nowMinute)
{
    if (!today)
        return {9 * 60, 10 * 60};
    // At 10:10 the form opens with 10:30 to 11:00; before 08:00 it opens at 08:00, and after 19:30
    // it stays at 19:30 so that the half hour still ends by 20:00.
    const int start = std::clamp(roundUpToStep(nowMinute), kDayStart, kDayEnd - kStep);
    return {start, start + kStep};
}

WheelBounds startBounds(bool today, int nowMinute)
{
    // The lower bound is not capped: at 19:40 it reaches 20:00, equal to the upper one, and
    // WheelBounds::empty() becomes true.
    return {today ? std::max(kDayStart, roundUpToStep(nowMinute)) : kDayStart, kDayEnd};
}

WheelBounds endBounds(int start)
{
    return {start + kStep, kLatestEnd};
}

QList<int> wheelHours(const WheelBounds& bounds)
{
    QList<int> hours;
    for (int h = bounds.lower / 60; h <= bounds.upper / 60; ++h)
        hours.append(h);
    return hours;
}

WheelPosition wheelStart(int current, const WheelBounds& bounds)
{
    // std::clamp needs its low limit not to exceed its high one, hence the max for empty bounds.
    // With bounds from 10:30 to 20:00, a current 09:00 becomes 10:30, giving hour index 0 and
    // minute index 1.
    const int kept = std::clamp(current, bounds.lower, std::max(bounds.lower, bounds.upper));
    const QList<int> hours = wheelHours(bounds);
    const auto at = std::find(hours.cbegin(), hours.cend(), kept / 60);
    return {at == hours.cend() ? 0 : int(at - hours.cbegin()), kept % 60 == 30 ? 1 : 0};
}

int wheelMinute(const QList<int>& hours, const WheelPosition& position)
{
    if (hours.isEmpty())
        return 0;
    // An index outside the list is pulled to the nearest hour.
    const int hour = hours.at(std::clamp(position.hourIndex, 0, int(hours.size()) - 1));
    return hour * 60 + (position.minuteIndex == 1 ? 30 : 0);
}

TimeRange pickStart(const TimeRange& times, int start)
{
    // From 09:00 to 10:00, picking 09:30 keeps the end, while picking 10:00 moves it to 10:30.
    return {start, start >= times.end ? start + kStep : times.end};
}

TimeRange pickEnd(const TimeRange& times, int end)
{
    // Takes the end as given; submitRefusal() is where the order of the two times is checked.
    return {times.start, end};
}

QStringList verticalCodes()
{
    return {QStringLiteral("BFSI"), QStringLiteral("RETAIL_CPG"), QStringLiteral("LIFE_SCIENCES_HEALTHCARE"),
        QStringLiteral("MANUFACTURING"), QStringLiteral("HI_TECH"), QStringLiteral("CMT"), QStringLiteral("ERU"),
        QStringLiteral("TRAVEL_HOSPITALITY"), QStringLiteral("PUBLIC_SERVICES"), QStringLiteral("BUSINESS_SERVICES")};
}

QString verticalLabel(const QString& code)
{
    return Rooms::spacedName(code);
}

FieldErrors fieldErrors(const QString& purpose, const QString& attendees)
{
    FieldErrors errors;
    if (purpose.trimmed().isEmpty())
        errors.purpose = QStringLiteral("Required");
    // Tested before trimming, so a field of blanks counts as filled in and gets the "at least 1"
    // message, as do "2.5" and numbers too large for an int.
    if (attendees.isEmpty()) {
        errors.attendees = QStringLiteral("Required");
    } else {
        bool whole = false;
        const int count = attendees.trimmed().toInt(&whole);
        if (!whole || count < 1)
            errors.attendees = QStringLiteral("Must be at least 1");
    }
    return errors;
}

int attendeesOf(const QString& attendees)
{
    bool whole = false;
    const int count = attendees.trimmed().toInt(&whole);
    // Only unreadable text falls back to 1; a readable 0 is returned as 0, which fieldErrors()
    // reports.
    return whole ? count : 1;
}

std::optional<QString> submitRefusal(const FormInput& input)
{
    // The first failing check supplies the message, so a reversed range is reported before a past
    // start or too many attendees.
    if (input.times.start >= input.times.end)
        return QStringLiteral("End time must be after start time");
    // A start equal to the current minute is already refused; on other days the clock plays no
    // part.
    if (input.today && input.nowMinute >= input.times.start)
        return QStringLiteral("Cannot book a time in the past");
    if (attendeesOf(input.attendees) > input.capacity)
        return QStringLiteral("Attendees exceeds room capacity of ") + QString::number(input.capacity);
    return std::nullopt;
}

QJsonObject requestBody(const BookingRequest& request)
{
    QJsonObject body {{QStringLiteral("room"), request.room},
        {QStringLiteral("date"), usEnglish().toString(request.day, QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("startTime"), timeText(request.times.start)},
        {QStringLiteral("endTime"), timeText(request.times.end)},
        {QStringLiteral("purpose"), request.purpose.trimmed()},
        {QStringLiteral("attendees"), attendeesOf(request.attendees)}};
    // With no vertical chosen, the key is left out rather than sent as an empty string.
    if (!request.vertical.isEmpty())
        body.insert(QStringLiteral("vertical"), request.vertical);
    return body;
}

} // namespace nimbrel::roomrules
