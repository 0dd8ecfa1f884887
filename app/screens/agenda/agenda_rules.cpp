/*
 * Holds the agenda's rules on plain data: month arithmetic, ordering and grouping of bookings,
 * live changes to a list, and display texts. `dayOf` decides which day a booking belongs to, and
 * sorting, grouping and the month test for updates all go through it, so they agree. The update
 * functions edit the caller's list in place and report what happened as a `Change`.
 */
#include "agenda_rules.h"

#include "utils/us_english.h"

#include <QtCore/QMap>

#include <algorithm>
#include <exception>
#include <vector>

namespace nimbrel::agenda {

namespace {

// Sorts `bookings` by a key taken once per record; equal keys keep their order.
template <class KeyOf> void stableSortByKey(QList<Booking>& bookings, KeyOf keyOf)
{
    using Key = decltype(keyOf(bookings.first()));
    // Pairs a key with the position of its booking, so keys are not computed again for each
    // comparison and the sort moves small entries instead of whole bookings.
    struct Entry {
        Key key;
        qsizetype at;
    };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(bookings.size()));
    for (qsizetype i = 0; i < bookings.size(); ++i)
        entries.push_back({keyOf(bookings.at(i)), i});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    QList<Booking> sorted;
    sorted.reserve(bookings.size());
    // Each position occurs once, so each booking is moved out once; the emptied originals are
    // replaced right after.
    for (const Entry& entry : entries)
        sorted.append(std::move(bookings[entry.at]));
    bookings = std::move(sorted);
}

} // namespace

QDate monthOf(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate stepMonth(QDate day, int months)
{
    // Starting from day 1 avoids the clamping of short months: 31 March stepped by -1 gives 1
    // February. The result is the first of a month for any valid day.
    return monthOf(day).addMonths(months);
}

bool sameMonth(QDate a, QDate b)
{
    // Invalid dates all report the same year and month, so without the validity checks two of them
    // would count as one month.
    return a.isValid() && b.isValid() && a.year() == b.year() && a.month() == b.month();
}

QString monthKey(QDate day)
{
    // Padding with zeros makes the keys sort as text in date order: March 2025 gives "2025-03",
    // ahead of "2025-10".
    return QStringLiteral("%1-%2").arg(day.year(), 4, 10, QLatin1Char('0')).arg(day.month(), 2, 10, QLatin1Char('0'));
}

QString monthTitle(QDate day)
{
    return usEnglish().toString(day, QStringLiteral("MMMM yyyy"));
}

QString monthName(QDate day)
{
    return usEnglish().toString(day, QStringLiteral("MMMM"));
}

QDate dayOf(const Booking& booking)
{
    // The day depends on the local time zone: 23:30 UTC on 9 March is already 10 March at UTC+1.
    return booking.date.toLocalTime().date();
}

void sortBookings(QList<Booking>& bookings)
{
    // Orders by day and then by start time, compared as text; bookings equal in both keep their
    // order.
    stableSortByKey(bookings, [](const Booking& b) { return std::pair(dayOf(b).toJulianDay(), b.startTime); });
}

QList<Day> groupDays(const QList<Booking>& bookings, QDate month, QDate today)
{
    // The map iterates by ascending Julian day, which puts the days in date order. Indexes are
    // appended in list order, so bookings within a day stay as the caller sorted them.
    QMap<qint64, Day> byDay;
    for (qsizetype i = 0; i < bookings.size(); ++i) {
        const QDate day = dayOf(bookings.at(i));
        Day& entry = byDay[day.toJulianDay()];
        entry.date = day;
        entry.bookings.append(i);
    }
    QList<Day> days;
    days.reserve(byDay.size() + 1);
    if (sameMonth(month, today)) {
        // `take` removes today from the map so that it is not listed twice, and gives an empty day
        // when today has no bookings, hence the date set below. Today leads even over earlier
        // days: with today the 10th and bookings on the 3rd and 12th, the order is 10, 3, 12.
        Day first = byDay.take(today.toJulianDay());
        first.date = today;
        days.append(std::move(first));
    }
    for (Day& day : byDay)
        days.append(std::move(day));
    return days;
}

Change applyUpdate(QList<Booking>& bookings, const Booking& booking, QDate month)
{
    // Only approved bookings are listed, so any other status takes the booking out, whatever its
    // month. `None` tells the caller that it was not there.
    if (booking.status != BookingStatus::APPROVED) {
        const qsizetype removed = bookings.removeIf([&](const Booking& b) { return b.id == booking.id; });
        return removed > 0 ? Change::Removed : Change::None;
    }
    if (!sameMonth(dayOf(booking), month))
        return Change::None;
    for (Booking& listed : bookings) {
        if (listed.id == booking.id) {
            listed = booking;
            return Change::Replaced;
        }
    }
    bookings.append(booking);
    // Sorted by day alone: the new booking lands after those already listed for its day, whatever
    // its start time, and the others keep their order.
    stableSortByKey(bookings, [](const Booking& b) { return dayOf(b).toJulianDay(); });
    return Change::Added;
}

Change applyUpdate(QList<Booking>& bookings, const QJsonObject& object, QDate month)
{
    Booking booking;
    try {
        booking = Booking::fromJson(object);
    } catch (const std::exception&) {
        // An object that cannot be parsed leaves the list untouched and looks to the caller like
        // an update that changed nothing.
        return Change::None;
    }
    return applyUpdate(bookings, booking, month);
}

Change applyDelete(QList<Booking>& bookings, const QString& id)
{
    return bookings.removeIf([&](const Booking& b) { return b.id == id; }) > 0 ? Change::Removed : Change::None;
}

QString eventCountText(int count)
{
    // The plural starts at 2, so a today row without bookings reads "0 event".
    return QString::number(count) + (count >= 2 ? QStringLiteral(" events") : QStringLiteral(" event"));
}

QString durationBadge(VisitDuration duration)
{
    // With no default case, compilers can warn when a new duration lacks a badge; a value outside
    // the enum gives an empty text.
    switch (duration) {
    case VisitDuration::ONE_HOUR:
        return QStringLiteral("1h");
    case VisitDuration::TWO_HOURS:
        return QStringLiteral("2h");
    case VisitDuration::THREE_HOURS:
        return QStringLiteral("3h");
    case VisitDuration::FOUR_HOURS:
        return QStringLiteral("4h");
    case VisitDuration::FIVE_HOURS:
        return QStringLiteral("5h");
    case VisitDuration::SIX_HOURS:
        return QStringLiteral("6h");
    case VisitDuration::SEVEN_HOURS:
        return QStringLiteral("7h");
    case VisitDuration::EIGHT_HOURS:
        return QStringLiteral("8h");
    }
    return {};
}

QString weekdayPill(QDate day)
{
    return usEnglish().toString(day, QStringLiteral("ddd")).toUpper();
}

QString attendeesText(int count)
{
    return QString::number(count) + QStringLiteral(" attendees");
}

VisitChip visitChip(VisitType type)
{
    switch (type) {
    case VisitType::QUORIN_TOUR:
        return {QStringLiteral("Quorin Tour"), ChipTone::Tour};
    case VisitType::QUORIN_VISIT_FULLDAY:
    // Two visit types share this chip, so neither label nor tone tells them apart.
    case VisitType::QUORIN_EXPERIENCE:
        return {QStringLiteral("Quorin Visit Fullday"), ChipTone::Fullday};
    case VisitType::INNOVATION_EXCHANGE:
        return {QStringLiteral("Innovation Exchange"), ChipTone::Exchange};
    }
    // Reached only by a value outside the cases above, which then looks like a tour.
    return {QStringLiteral("Quorin Tour"), ChipTone::Tour};
}

} // namespace nimbrel::agenda
