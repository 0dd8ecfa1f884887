/*
 * Builds the value types for one day from its JSON answer. DayAvailability::fromJson reads its own
 * fields in order and hands each list of slots or periods to optionalRecords, which calls the
 * element type's fromJson; a period reads its blocked periods the same way. A field that breaks
 * its rule throws out of the whole reading, so a caller gets a complete record or none. Start
 * times stay as text until startClock is asked for them.
 */
#include "day_availability.h"

#include "json_fields.h"
#include "json_source.h"
#include "services/api_exceptions.h"

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;
using Fields = JsonFields<QJsonSource>;

QJsonSource member(const QJsonObject& json, L1 key)
{
    return QJsonSource(json.value(key));
}

// The elements of a list under `key`, each an object read by `read`.
template <class T, class Read>
std::optional<QList<T>> optionalRecords(const Fields& f, const QJsonObject& json, L1 key, Read read)
{
    const QJsonSource list = member(json, key);
    // Absent or null gives nothing, while an empty list gives a list with no records, so the two
    // stay distinct for the caller.
    if (!f.isOptionalList(key, list))
        return std::nullopt;
    QList<T> records;
    records.reserve(list.size());
    list.forEachElement([&](const QJsonSource& element) {
        // Checked before the conversion so that the failure names the list's key, not some field
        // inside the element.
        if (!element.isObject())
            failRecordField(L1("day availability"), key, QStringLiteral("must hold only objects"));
        records.append(read(element.toObject()));
    });
    return records;
}

} // namespace

AvailableTimeSlot AvailableTimeSlot::fromJson(const QJsonObject& json)
{
    const Fields f(L1("time slot"));
    AvailableTimeSlot slot;
    slot.time = f.requiredText(L1("time"), member(json, L1("time")));
    const QJsonSource max = member(json, L1("maxDuration"));
    // optionalInteger gives nothing for an absent value, so this check is what permits the
    // dereference below.
    if (max.isAbsent())
        failRecordField(L1("time slot"), L1("maxDuration"), QStringLiteral("is required"));
    slot.maxDuration = *f.optionalInteger(L1("maxDuration"), max);
    return slot;
}

BlockedPeriod BlockedPeriod::fromJson(const QJsonObject& json)
{
    const Fields f(L1("blocked period"));
    // Braced initialisers are evaluated left to right, so a record lacking both fails on the date.
    return {
        f.requiredText(L1("date"), member(json, L1("date"))), f.requiredText(L1("period"), member(json, L1("period")))};
}

AvailablePeriod AvailablePeriod::fromJson(const QJsonObject& json)
{
    const Fields f(L1("period"));
    AvailablePeriod p;
    p.period = f.requiredText(L1("period"), member(json, L1("period")));
    p.label = f.requiredText(L1("label"), member(json, L1("label")));
    // Only the type is checked here: a text such as "noon" is kept, and startClock then gives
    // nothing for it.
    p.startTime = f.requiredText(L1("startTime"), member(json, L1("startTime")));
    p.available = f.requiredFlag(L1("available"), member(json, L1("available")));
    p.blockedBy = f.optionalText(L1("blockedBy"), member(json, L1("blockedBy")));
    p.willBlock = optionalRecords<BlockedPeriod>(f, json, L1("willBlock"), &BlockedPeriod::fromJson);
    return p;
}

std::optional<QTime> AvailablePeriod::startClock() const
{
    const QStringList parts = startTime.split(QLatin1Char(':'));
    // "09:30:00" splits into three parts and is refused; ":30" splits into two, but its empty hour
    // fails as a number below.
    if (parts.size() != 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].toInt(&hourOk);
    const int minute = parts[1].toInt(&minuteOk);
    if (!hourOk || !minuteOk || !QTime::isValid(hour, minute, 0))
        return std::nullopt;
    return QTime(hour, minute);
}

DayAvailability DayAvailability::fromJson(const QJsonObject& json)
{
    const Fields f(L1("day availability"));
    DayAvailability day;
    day.date = f.requiredText(L1("date"), member(json, L1("date")));
    day.isFull = f.requiredFlag(L1("isFull"), member(json, L1("isFull")));
    day.availableTimeSlots
        = optionalRecords<AvailableTimeSlot>(f, json, L1("availableTimeSlots"), &AvailableTimeSlot::fromJson)
              .value_or(QList<AvailableTimeSlot>());
    // Unlike the slots, an absent period list stays nothing instead of becoming an empty one.
    day.availablePeriods
        = optionalRecords<AvailablePeriod>(f, json, L1("availablePeriods"), &AvailablePeriod::fromJson);
    day.allPeriods = optionalRecords<AvailablePeriod>(f, json, L1("allPeriods"), &AvailablePeriod::fromJson);
    const QJsonValue bookings = json.value(L1("existingBookings"));
    // Stricter than the lists above: a missing or null value fails too.
    if (!bookings.isArray())
        failRecordField(L1("day availability"), L1("existingBookings"), QStringLiteral("must be a list"));
    day.existingBookings = Booking::listFromJson(bookings);
    return day;
}

} // namespace nimbrel
