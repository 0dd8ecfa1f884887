#pragma once

// The meeting rooms' rules: what a room's booked roomSlots mean for a day (hours
// booked, usage, busy now, the badge), the week strip, a room's timeline of
// the day, and the booking form's times, wheels, checks and request body.
// Plain functions over minutes of the day, so every case is a table row.

#include "models/room_booking.h"

#include <QtCore/QDate>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTime>

#include <optional>

namespace nimbrel::roomrules {

// The day the rooms are shown for: 08:00 to 20:00, twelve hours.
inline constexpr int kDayStart = 8 * 60;
inline constexpr int kDayEnd = 20 * 60;
inline constexpr int kDayHours = 12;
inline constexpr int kDayMinutes = kDayHours * 60;
// The booking form's steps and its last possible end (21:00).
inline constexpr int kStep = 30;
inline constexpr int kLatestEnd = 21 * 60;

// "good" (green), "warning" (orange) or "danger" (red): the QML takes the
// colour of each from the theme.
inline const QString kGood = QStringLiteral("good");
inline const QString kWarning = QStringLiteral("warning");
inline const QString kDanger = QStringLiteral("danger");

// "HH:mm" of a minute of the day (two-digit hours and minutes).
QString timeText(int minuteOfDay);
// The minute of the day of a time, seconds dropped.
int minuteOfDay(const QTime& time);
// Up to the next multiple of 30 (a multiple stays).
int roundUpToStep(int minute);

// --- one room on one day -----------------------------------------------------

struct RoomDayValues {
    int bookedHours = 0; // whole hours touched by approved roomSlots, minutes ignored
    int freeHours = kDayHours; // 12 - bookedHours; may drop below 0
    int usedMinutes = 0; // distinct minutes covered by approved roomSlots
    double usage = 0; // usedMinutes / 720; may pass 1
    bool busyNow = false;
    int approved = 0;
    int pending = 0; // pending requests, and roomSlots without a status
    bool operator==(const RoomDayValues&) const = default;
};

// `nowMinute` is the current minute of the day when the day shown is today,
// nothing on any other day (no room is busy then). Slots whose times cannot
// be read count for nothing but their status.
RoomDayValues roomDayValues(const QList<BookedSlot>& roomSlots, std::optional<int> nowMinute);

struct Badge {
    QString text; // "BUSY", "Available" or "9h free"
    QString level;
    bool busy = false;
    bool operator==(const Badge&) const = default;
};
Badge badge(const RoomDayValues& values);

// The usage bar: its filled share (at most 1), its level and "25% used".
double usageFill(double usage);
QString usageLevel(double usage);
QString usageText(double usage);

// --- the week strip ----------------------------------------------------------

struct StripDay {
    QDate date;
    QString weekday; // "MON"
    int dayOfMonth = 0;
    bool selected = false;
    bool today = false;
    bool past = false; // dimmed, takes no taps
    bool operator==(const StripDay&) const = default;
};
// Monday to Sunday of today's week, whatever day is selected.
QList<StripDay> weekStrip(QDate today, QDate selected);
// Whether the strip offers the day: in today's week and not before today.
bool isSelectable(QDate day, QDate today);
// "December 2026": the strip's title.
QString monthTitle(QDate day);

// --- a room's timeline -------------------------------------------------------

inline constexpr int kFreeRowHeight = 32;
inline constexpr int kBlockRowHeight = 33;
inline constexpr int kBlockMinHeight = 34;
inline constexpr int kBlockMaxHeight = 600;

struct TimelineRow {
    bool booked = false;
    int minute = 0; // a free row's time
    int rows = 0; // the 30-minute rows a block spans
    BookedSlot slot; // a block's slot
    bool operator==(const TimelineRow&) const = default;
};
// From 08:00 to 20:00 in 30-minute rows: free rows up to each slot (in the
// order of their start texts), a block for every slot (also one that overlaps
// another or lies outside the day), free rows after the last up to 20:00.
QList<TimelineRow> timeline(const QList<BookedSlot>& roomSlots);
int rowHeight(const TimelineRow& row);

// The booking detail's chip: "Approved" (good), "Pending" (warning) for a
// pending slot or one without status, "Rejected" (danger) for anything else.
Badge slotChip(const QString& status);

// --- the booking form --------------------------------------------------------

struct TimeRange {
    int start = 0;
    int end = 0;
    bool operator==(const TimeRange&) const = default;
};
// Today: the next half hour from now, kept within 08:00 to 19:30, and half an
// hour; any other day 09:00 to 10:00.
TimeRange initialTimes(bool today, int nowMinute);

struct WheelBounds {
    int lower = 0;
    int upper = 0;
    bool empty() const { return lower >= upper; }
    bool operator==(const WheelBounds&) const = default;
};
WheelBounds startBounds(bool today, int nowMinute);
WheelBounds endBounds(int start);
// Every whole hour from the lower bound's hour to the upper bound's, both
// included; each is offered with :00 and :30.
QList<int> wheelHours(const WheelBounds& bounds);

struct WheelPosition {
    int hourIndex = 0;
    int minuteIndex = 0; // 0 ":00", 1 ":30"
    bool operator==(const WheelPosition&) const = default;
};
// Where the wheels start for a field's time: the time kept within the bounds.
WheelPosition wheelStart(int current, const WheelBounds& bounds);
int wheelMinute(const QList<int>& hours, const WheelPosition& position);

// "Done" on a wheel: the new times; a start at or after the end pushes the
// end to half an hour after it.
TimeRange pickStart(const TimeRange& times, int start);
TimeRange pickEnd(const TimeRange& times, int end);

// The vertical codes in menu order, and how the menu shows one.
QStringList verticalCodes();
QString verticalLabel(const QString& code);

struct FieldErrors {
    QString purpose;
    QString attendees;
    bool any() const { return !purpose.isEmpty() || !attendees.isEmpty(); }
    bool operator==(const FieldErrors&) const = default;
};
FieldErrors fieldErrors(const QString& purpose, const QString& attendees);
// The whole number in the attendees field; 1 when it cannot be read.
int attendeesOf(const QString& attendees);

struct FormInput {
    TimeRange times;
    bool today = false;
    int nowMinute = 0;
    QString attendees;
    int capacity = 0;
};
// The message that stops a submit whose fields hold, or nothing.
std::optional<QString> submitRefusal(const FormInput& input);

struct BookingRequest {
    QString room; // value name
    QDate day;
    TimeRange times;
    QString purpose;
    QString attendees;
    QString vertical; // empty: none chosen
};
QJsonObject requestBody(const BookingRequest& request);

} // namespace nimbrel::roomrules
