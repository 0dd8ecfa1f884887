#pragma once

#include <QtCore/QDate>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace nimbrel::test {

// The body of a one-hour Quorin tour for `company` with one visitor. A
// booking holds its slot, so every call takes a weekday of its own, three
// years ahead, far from the demo bookings.
inline QJsonObject visitRequest(const QString& company)
{
    static QDate next = QDate::currentDate().addYears(3);
    while (next.dayOfWeek() > 5)
        next = next.addDays(1);
    const QDate day = next;
    next = next.addDays(1);
    const QJsonObject attendee {{QStringLiteral("name"), QStringLiteral("Bell Visitor")},
        {QStringLiteral("email"), QStringLiteral("visitor@bell-check.example")},
        {QStringLiteral("position"), QStringLiteral("Buyer")}};
    return {{QStringLiteral("date"), day.toString(Qt::ISODate)}, {QStringLiteral("startTime"), QStringLiteral("10:00")},
        {QStringLiteral("duration"), QStringLiteral("ONE_HOUR")},
        {QStringLiteral("visitType"), QStringLiteral("QUORIN_TOUR")},
        {QStringLiteral("engagementType"), QStringLiteral("QUORIN_VISIT")}, {QStringLiteral("companyName"), company},
        {QStringLiteral("organizationType"), QStringLiteral("PROSPECT")},
        {QStringLiteral("objectiveInterest"), QStringLiteral("A visit that rings the bell.")},
        {QStringLiteral("expectedAttendees"), 1}, {QStringLiteral("attendees"), QJsonArray {attendee}}};
}

} // namespace nimbrel::test
