#include "app_notification.h"

#include "json_fields.h"

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;

struct TypeInfo {
    L1 name;
    L1 icon;
    QRgb color;
};

// In the order of NotificationType.
const TypeInfo kTypes[] = {
    {L1("BOOKING_INVITATION"), L1("mail_outline"), 0x2196F3},
    {L1("BOOKING_CONFIRMED"), L1("check_circle_outline"), 0x4CAF50},
    {L1("BOOKING_APPROVED"), L1("verified"), 0x4CAF50},
    {L1("BOOKING_UPDATED"), L1("update"), 0xFF9800},
    {L1("BOOKING_CANCELLED"), L1("highlight_off"), 0xF44336},
    {L1("BOOKING_IMPORTANT_CHANGE"), L1("priority_high"), 0xFF5722},
    {L1("BOOKING_RESCHEDULED"), L1("event_repeat"), 0x2196F3},
    {L1("BOOKING_NEED_EDIT"), L1("mode_edit_outline"), 0xF59E0B},
    {L1("BOOKING_NEED_RESCHEDULE"), L1("calendar_month"), 0x8B5CF6},
    {L1("BOOKING_NOT_APPROVED"), L1("block"), 0xF44336},
    {L1("BOOKING_UNDER_REVIEW"), L1("reviews"), 0xF05E1B},
    {L1("PARTICIPANT_CONFIRMED"), L1("person_add_alt"), 0x4CAF50},
    {L1("PARTICIPANT_REJECTED"), L1("person_remove"), 0xF44336},
};

const TypeInfo& infoOf(NotificationType type)
{
    const auto index = static_cast<std::size_t>(type);
    return kTypes[index < std::size(kTypes) ? index : static_cast<std::size_t>(NotificationType::BOOKING_UPDATED)];
}

} // namespace

QString notificationTypeName(NotificationType type)
{
    return QString(infoOf(type).name);
}

NotificationType notificationTypeFromName(QStringView name)
{
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        if (kTypes[i].name == name)
            return static_cast<NotificationType>(i);
    }
    return NotificationType::BOOKING_UPDATED;
}

QString notificationTypeIcon(NotificationType type)
{
    return QString(infoOf(type).icon);
}

QColor notificationTypeColor(NotificationType type)
{
    return QColor::fromRgb(infoOf(type).color);
}

AppNotification AppNotification::fromJson(const QJsonObject& json)
{
    const JsonFields f(json, L1("notification"));
    AppNotification n;
    n.id = f.requiredText(L1("id"));
    // Absent, unknown or not a text at all: an update.
    const QJsonValue type = f.value(L1("type"));
    n.type = type.isString() ? notificationTypeFromName(type.toString()) : NotificationType::BOOKING_UPDATED;
    n.title = f.requiredText(L1("title"));
    n.message = f.requiredText(L1("message"));
    n.userId = f.requiredText(L1("userId"));
    n.bookingId = f.optionalText(L1("bookingId"));
    n.isRead = f.requiredFlag(L1("isRead"));
    f.optionalDateTime(L1("readAt")); // checked, not kept
    n.actionUrl = f.optionalText(L1("actionUrl"));
    n.metadata = f.optionalObject(L1("metadata"));
    n.createdAt = f.requiredDateTime(L1("createdAt"));
    return n;
}

QJsonObject AppNotification::toJson() const
{
    QJsonObject json {
        {L1("id"), id},
        {L1("type"), notificationTypeName(type)},
        {L1("title"), title},
        {L1("message"), message},
        {L1("userId"), userId},
        {L1("isRead"), isRead},
        {L1("createdAt"), createdAt.toString(Qt::ISODateWithMs)},
    };
    json.insert(L1("bookingId"), bookingId ? QJsonValue(*bookingId) : QJsonValue(QJsonValue::Null));
    json.insert(L1("actionUrl"), actionUrl ? QJsonValue(*actionUrl) : QJsonValue(QJsonValue::Null));
    json.insert(L1("metadata"), metadata ? QJsonValue(*metadata) : QJsonValue(QJsonValue::Null));
    return json;
}

AppNotification AppNotification::withIsRead(bool value) const
{
    AppNotification copy = *this;
    copy.isRead = value;
    return copy;
}

} // namespace nimbrel
