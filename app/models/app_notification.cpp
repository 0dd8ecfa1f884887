/*
 * Converts notifications between the server's JSON and AppNotification, and gives each type its
 * wire name, icon and colour. One table, whose row numbers are the enum values, serves the lookups
 * in both directions. The reading rules are templates over the JSON source, so a parsed
 * QJsonObject and the raw bytes of a response pass through the same code. A page reader checks the
 * list, hands each element to the single-notification reader, and treats the two counts as
 * optional extras.
 */
#include "app_notification.h"

#include "json_bytes.h"
#include "json_fields.h"
#include "json_source.h"
#include "services/api_exceptions.h"

#include <array>
#include <climits>

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;

// One row of the type table. The row number is the enum value, so a new NotificationType needs its
// row at the same position; nothing here checks that the two agree.
struct TypeInfo {
    L1 name;
    L1 icon;
    // Written as 0xRRGGBB with no alpha; QColor::fromRgb ignores the alpha byte and gives an
    // opaque colour.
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

// A value outside the table, such as 13 with the 13 rows 0 to 12, gets the BOOKING_UPDATED row, so
// the lookups never read past the end. A negative value turns into a huge index and ends there
// too.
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

namespace {

// The wire names are ASCII: a UTF-8 text names one exactly when its bytes are the name's.
bool sameName(L1 name, QStringView text)
{
    return name == text;
}

// Compares bytes directly, so no QString is built for a type name that comes from a response.
bool sameName(L1 name, std::string_view utf8)
{
    return std::string_view(name.data(), static_cast<std::size_t>(name.size())) == utf8;
}

// Searches the rows in order and returns the row number as the type: "BOOKING_APPROVED" matches
// row 2. A text in another case or with extra spaces matches nothing and becomes BOOKING_UPDATED.
template <class Text> NotificationType typeNamed(Text name)
{
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        if (sameName(kTypes[i].name, name))
            return static_cast<NotificationType>(i);
    }
    return NotificationType::BOOKING_UPDATED;
}

} // namespace

NotificationType notificationTypeFromName(QStringView name)
{
    return typeNamed(name);
}

NotificationType notificationTypeFromName(std::string_view utf8Name)
{
    return typeNamed(utf8Name);
}

QString notificationTypeIcon(NotificationType type)
{
    return QString(infoOf(type).icon);
}

QColor notificationTypeColor(NotificationType type)
{
    return QColor::fromRgb(infoOf(type).color);
}

namespace {

// The reading rules of a notification, over either source.
template <class V> AppNotification readNotification(const V& object)
{
    // The enumerators index both `names` and `v`, so they must keep the order of `names`; Count
    // stays last because it gives the number of members to fetch.
    enum Key { Id, Type, Title, Message, UserId, BookingId, IsRead, ReadAt, ActionUrl, Metadata, CreatedAt, Count };
    static const L1 names[] = {L1("id"), L1("type"), L1("title"), L1("message"), L1("userId"), L1("bookingId"),
        L1("isRead"), L1("readAt"), L1("actionUrl"), L1("metadata"), L1("createdAt")};
    // Static, so the index is built on the first call for each source type and reused for later
    // notifications.
    static const KeyIndex keys(names);
    const auto v = membersOf<V, Count>(object, keys);

    const JsonFields<V> f(L1("notification"));
    AppNotification n;
    n.id = f.requiredText(names[Id], v[Id]);
    // Absent, unknown or not a text at all: an update.
    n.type = v[Type].isString() ? notificationTypeFromName(v[Type].textView()) : NotificationType::BOOKING_UPDATED;
    n.title = f.requiredText(names[Title], v[Title]);
    n.message = f.requiredText(names[Message], v[Message]);
    n.userId = f.requiredText(names[UserId], v[UserId]);
    n.bookingId = f.optionalText(names[BookingId], v[BookingId]);
    n.isRead = f.requiredFlag(names[IsRead], v[IsRead]);
    f.optionalDateTime(names[ReadAt], v[ReadAt]); // checked, not kept
    n.actionUrl = f.optionalText(names[ActionUrl], v[ActionUrl]);
    n.metadata = f.optionalObject(names[Metadata], v[Metadata]);
    n.createdAt = f.requiredDateTime(names[CreatedAt], v[CreatedAt]);
    return n;
}

// A count the server may send; anything but a whole number from 0 to INT_MAX is none.
template <class V> std::optional<int> countOf(const V& value)
{
    if (!value.isNumber())
        return std::nullopt;
    const double d = value.number();
    // The range is tested before the cast, since converting a double too large for qint64 is
    // undefined. The cast drops the fraction, so 2.5 becomes 2, differs from 2.5 and counts as
    // none, while 2.0 gives 2.
    if (d < 0 || d > INT_MAX || d != static_cast<double>(static_cast<qint64>(d)))
        return std::nullopt;
    return static_cast<int>(d);
}

template <class V> NotificationPage readNotificationPage(const V& answer)
{
    enum Key { Notifications, UnreadCount, Total, Count };
    static const L1 names[] = {L1("notifications"), L1("unreadCount"), L1("total")};
    static const KeyIndex keys(names);
    const auto v = membersOf<V, Count>(answer, keys);

    const V& list = v[Notifications];
    if (!list.isArray())
        throw ClientException(QStringLiteral("Exception: No notifications data received"));
    NotificationPage page;
    page.notifications.reserve(list.size());
    list.forEachElement([&](const V& item) {
        // One bad element fails the whole page; no shortened list is returned.
        if (!item.isObject())
            throw RecordFormatException(QStringLiteral("a notification is not an object"));
        page.notifications.append(readNotification(item));
    });
    // Unlike the list, a missing or odd count does not fail the page; it stays unset.
    page.unreadCount = countOf(v[UnreadCount]);
    page.total = countOf(v[Total]);
    return page;
}

} // namespace

AppNotification AppNotification::fromJson(const QJsonObject& json)
{
    return readNotification(QJsonSource(json));
}

AppNotification AppNotification::fromJson(const JsonBytesValue& object)
{
    return readNotification(object);
}

NotificationPage NotificationPage::fromJson(const QJsonObject& answer)
{
    return readNotificationPage(QJsonSource(answer));
}

NotificationPage NotificationPage::fromJson(const JsonBytesValue& answer)
{
    return readNotificationPage(answer);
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
    // These three keys are written even when unset, as null. readAt is absent from the result
    // because reading does not keep it.
    json.insert(L1("bookingId"), bookingId ? QJsonValue(*bookingId) : QJsonValue(QJsonValue::Null));
    json.insert(L1("actionUrl"), actionUrl ? QJsonValue(*actionUrl) : QJsonValue(QJsonValue::Null));
    json.insert(L1("metadata"), metadata ? QJsonValue(*metadata) : QJsonValue(QJsonValue::Null));
    return json;
}

AppNotification AppNotification::withIsRead(bool value) const
{
    // The original stays as it was; a caller must put the returned copy in its place.
    AppNotification copy = *this;
    copy.isRead = value;
    return copy;
}

} // namespace nimbrel
