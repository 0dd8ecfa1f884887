#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

// Times of booking slots as users read them. Every function takes and
// returns text; malformed input comes back unchanged, nothing throws.
//   TimeFormatter::formatBookingTimeSlot("09:30", "TWO_HOURS") == "9:30 AM - 11:30 AM"
class TimeFormatter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TimeFormatter(QObject* parent); // QML builds it through create()
    static TimeFormatter* create(QQmlEngine* engine, QJSEngine*);

    // "14:00" -> "2:00 PM", "00:05" -> "12:05 AM", "9:7" -> "9:07 AM".
    Q_INVOKABLE static QString formatToAMPM(const QString& time24);
    // Both ends through formatToAMPM, joined by " - ".
    Q_INVOKABLE static QString formatTimeRange(const QString& start, const QString& end);
    // The start plus the hours of a duration name ("ONE_HOUR" … "SIX_HOURS",
    // any case; anything else counts as four), as "HH:mm". An end past
    // midnight keeps the plain sum of the hours ("22:00" + 4 h -> "26:00").
    Q_INVOKABLE static QString calculateEndTime(const QString& start, const QString& durationName);
    // formatTimeRange of the start and calculateEndTime.
    Q_INVOKABLE static QString formatBookingTimeSlot(const QString& start, const QString& durationName);

    // The hours of a duration name, as calculateEndTime counts them.
    static int durationHours(const QString& durationName);
};

} // namespace nimbrel
