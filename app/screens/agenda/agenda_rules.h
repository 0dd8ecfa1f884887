#pragma once

// The agenda's rules as plain functions: stepping months, the request's month
// key, the order of the bookings and of the days, the live event handling on
// a list, and the texts and tones of a day and a booking card.

#include "models/booking.h"

#include <QtCore/QDate>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

namespace nimbrel::agenda {

// The first day of the month holding `day`.
QDate monthOf(QDate day);
// The first day of the month `months` away from the month of `day` (either
// way, across years, without limit).
QDate stepMonth(QDate day, int months);
bool sameMonth(QDate a, QDate b);
// The month as the server's query takes it: "2024-12" (ASCII digits).
QString monthKey(QDate day);
// "December 2024" and "December" (US English).
QString monthTitle(QDate day);
QString monthName(QDate day);

// The day a booking is on: its date in local time.
QDate dayOf(const Booking& booking);

// By day, then by start time compared as text; equal ones keep their order.
void sortBookings(QList<Booking>& bookings);

// One day of the timeline: its bookings as positions in the list, in list order.
struct Day {
    QDate date;
    QList<qsizetype> bookings;
    bool operator==(const Day&) const = default;
};
// The days that hold bookings, ascending. When `month` is the month of
// `today`, today comes first (with no bookings if it has none), then the
// other days ascending, those before today included.
QList<Day> groupDays(const QList<Booking>& bookings, QDate month, QDate today);

// What a live event did to the list.
enum class Change { None, Replaced, Added, Removed };

// A booking from a created, updated or approved event. Approved and in the
// focused month: replaces the listed one with its id in place, or is appended
// after the bookings of its day. Approved in another month: nothing. Any other
// status: every listed booking with its id goes, whatever its month.
Change applyUpdate(QList<Booking>& bookings, const Booking& booking, QDate month);
// The same from the event's object; one that does not read as a booking changes nothing.
Change applyUpdate(QList<Booking>& bookings, const QJsonObject& object, QDate month);
// A deleted event: every listed booking with that id goes.
Change applyDelete(QList<Booking>& bookings, const QString& id);

// "0 event", "1 event", "2 events".
QString eventCountText(int count);
// "1h" … "8h".
QString durationBadge(VisitDuration duration);
// "MON" … "SUN" (US English, upper case).
QString weekdayPill(QDate day);
// "12 attendees".
QString attendeesText(int count);

// The colour family of a visit type chip; QML takes the colour of each from the theme.
enum class ChipTone { Tour, Fullday, Exchange };
struct VisitChip {
    QString label;
    ChipTone tone;
};
// Quorin Tour, Quorin Visit Fullday (QUORIN_EXPERIENCE included), Innovation Exchange.
VisitChip visitChip(VisitType type);

} // namespace nimbrel::agenda
