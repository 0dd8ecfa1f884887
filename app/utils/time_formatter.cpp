/*
 * Turns slot texts such as "14:00" into what users read and works out where a slot ends.
 * formatBookingTimeSlot first has calculateEndTime build the end as 24-hour text, then passes both
 * ends through formatTimeRange to formatToAMPM. Parsing goes through splitTime, whose empty result
 * makes the callers return their input as it came. The functions are static and keep no changing
 * state, so they can be called in any order.
 */
#include "time_formatter.h"

#include "root_owned.h"

#include <optional>

namespace nimbrel {

namespace {

struct HoursMinutes {
    int hours;
    int minutes;
};

// Exactly two integer parts around one ":".
std::optional<HoursMinutes> splitTime(const QString& time)
{
    // Empty parts are kept by the split, so "9:" gives two parts and fails in toInt, while
    // "9:30:00" gives three and fails on the count.
    const QStringList parts = time.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = parts.at(0).toInt(&hoursOk);
    const int minutes = parts.at(1).toInt(&minutesOk);
    if (!hoursOk || !minutesOk)
        return std::nullopt;
    return HoursMinutes {hours, minutes};
}

// Pads to at least two digits and never cuts: 7 becomes "07".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

TimeFormatter::TimeFormatter(QObject* parent)
    : QObject(parent)
{
}

TimeFormatter* TimeFormatter::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, rootOwned<TimeFormatter>(MyApp::of(engine)));
}

QString TimeFormatter::formatToAMPM(const QString& time24)
{
    const auto time = splitTime(time24);
    if (!time)
        return time24;
    int hour = time->hours;
    if (hour == 0)
        hour = 12;
    else if (hour > 12)
        hour -= 12;
    // Tests the parsed hour, not the rewritten one: for "00:05" hour is already 12 here, yet the
    // suffix must be AM.
    const QLatin1String suffix = time->hours < 12 ? QLatin1String("AM") : QLatin1String("PM");
    return QString::number(hour) + QLatin1Char(':') + twoDigits(time->minutes) + QLatin1Char(' ') + suffix;
}

QString TimeFormatter::formatTimeRange(const QString& start, const QString& end)
{
    return formatToAMPM(start) + QStringLiteral(" - ") + formatToAMPM(end);
}

int TimeFormatter::durationHours(const QString& durationName)
{
    static const struct {
        QLatin1String name;
        int hours;
    } kDurations[] = {
        {QLatin1String("ONE_HOUR"), 1},
        {QLatin1String("TWO_HOURS"), 2},
        {QLatin1String("THREE_HOURS"), 3},
        {QLatin1String("FOUR_HOURS"), 4},
        {QLatin1String("FIVE_HOURS"), 5},
        {QLatin1String("SIX_HOURS"), 6},
    };
    // The table holds upper-case names, so the lookup works on an upper-case copy.
    const QString upper = durationName.toUpper();
    for (const auto& d : kDurations)
        if (upper == d.name)
            return d.hours;
    return 4;
}

QString TimeFormatter::calculateEndTime(const QString& start, const QString& durationName)
{
    const auto time = splitTime(start);
    if (!time)
        return start;
    // Minutes carry over untouched because durations are whole hours: "9:7" with "TWO_HOURS" gives
    // "11:07".
    return twoDigits(time->hours + durationHours(durationName)) + QLatin1Char(':') + twoDigits(time->minutes);
}

QString TimeFormatter::formatBookingTimeSlot(const QString& start, const QString& durationName)
{
    return formatTimeRange(start, calculateEndTime(start, durationName));
}

} // namespace nimbrel
