/*
 * Reads tickets with their messages and attachments from JSON, writes them back, makes changed
 * copies of them, and translates their enums to and from wire names and screen texts. As with the
 * room bookings, one template per record serves both JSON sources, and the public overloads only
 * pick the source. The readers nest: a ticket reads its users, attachments and messages, and a
 * message reads its author and its own attachments. The enum functions work on constant tables in
 * which the position of a text is the enum's value, so table and enum must change together. The
 * `with...` methods leave their object as it was and return an altered copy.
 */
#include "ticket.h"

#include "json_bytes.h"
#include "json_fields.h"
#include "json_source.h"
#include "services/api_exceptions.h"

#include <QtCore/QJsonArray>

#include <array>
#include <cmath>
#include <span>

namespace nimbrel {

namespace {

using L1 = QLatin1StringView;

// Position carries the meaning in these four tables: nameAt() indexes them by the enum's value,
// and the readers cast a found index straight back to the enum. Moving an entry would change how
// tickets are both read and written.
const L1 kStatusNames[]
    = {L1("OPEN"), L1("IN_PROGRESS"), L1("WAITING_USER"), L1("WAITING_ADMIN"), L1("RESOLVED"), L1("CLOSED")};
const L1 kPriorityNames[] = {L1("LOW"), L1("MEDIUM"), L1("HIGH"), L1("URGENT")};
const L1 kCategoryNames[] = {L1("BUG"), L1("FEATURE_REQUEST"), L1("QUESTION"), L1("IMPROVEMENT"), L1("OTHER")};
const L1 kPlatformNames[] = {L1("WINDOWS"), L1("LINUX"), L1("MACOS"), L1("ANDROID"), L1("IOS"), L1("WEB")};

// One status is worded differently by place: the fourth column of wording aside, WAITING_USER
// reads "Waiting User" in the header, "Waiting for You" in the detail and "Waiting for User" in
// the confirmation. The header and badge colours are separate too and may differ for the same
// status.
struct StatusWording {
    L1 header;
    L1 detail;
    L1 confirmation;
    L1 badgeIcon;
    QRgb headerColor;
    QRgb badgeColor;
};

// Written as 0xRRGGBB with the alpha bits left zero; QColor::fromRgb ignores them, so the badges
// are opaque all the same.
constexpr QRgb kBadgeBlue = 0x3B82F6;
constexpr QRgb kBadgePurple = 0x8B5CF6;
constexpr QRgb kBadgeOrange = 0xF97316;
constexpr QRgb kBadgeGreen = 0x10B981;
constexpr QRgb kBadgeGrey = 0x6B7280;

// In the order of TicketStatus.
const StatusWording kStatusWordings[] = {
    {L1("Open"), L1("Open"), L1("Open"), L1("circle"), 0x3B82F6, kBadgeBlue},
    {L1("In Progress"), L1("In Progress"), L1("In Progress"), L1("pending"), 0xF59E0B, kBadgePurple},
    {L1("Waiting User"), L1("Waiting for You"), L1("Waiting for User"), L1("schedule"), 0x8B5CF6, kBadgeOrange},
    {L1("Waiting Admin"), L1("Waiting for Support"), L1("Waiting for Admin"), L1("circle"), 0xEC4899, kBadgeBlue},
    {L1("Resolved"), L1("Resolved"), L1("Resolved"), L1("check_circle"), 0x10B981, kBadgeGreen},
    {L1("Closed"), L1("Closed"), L1("Closed"), L1("cancel"), 0x6B7280, kBadgeGrey},
};

// These run parallel to the wire name tables above: the same index must mean the same value in
// both, as label() and wireName() use the same lookup.
const L1 kPriorityLabels[] = {L1("Low"), L1("Medium"), L1("High"), L1("Urgent")};
const L1 kCategoryLabels[] = {L1("Bug"), L1("Feature Request"), L1("Question"), L1("Improvement"), L1("Other")};
const L1 kPlatformLabels[] = {L1("Windows"), L1("Linux"), L1("macOS"), L1("Android"), L1("iOS"), L1("Web")};

// Serves wire names and labels alike. The index is not checked, so E has to count up from 0
// without gaps and `names` needs an entry for each value.
template <class E> QString nameAt(std::span<const L1> names, E value)
{
    return QString(names[static_cast<std::size_t>(value)]);
}

// A negative index means that the name is not in the table. Otherwise the position is the enum's
// value: "HIGH" is at 2 in the priority names and becomes the priority with value 2.
template <class E> std::optional<E> valueNamed(std::span<const L1> names, QStringView name)
{
    const int index = indexOfWireName(name, names);
    if (index < 0)
        return std::nullopt;
    return static_cast<E>(index);
}

// Counts through the table, not the enum, so an enumerator without a name in the table would be
// left out.
template <class E> QList<E> valuesOf(std::span<const L1> names)
{
    QList<E> values;
    for (std::size_t i = 0; i < names.size(); ++i)
        values.append(static_cast<E>(i));
    return values;
}

const StatusWording& wordingOf(TicketStatus status)
{
    return kStatusWordings[static_cast<std::size_t>(status)];
}

} // namespace

namespace Tickets {

QString wireName(TicketStatus value)
{
    return nameAt(kStatusNames, value);
}
QString wireName(TicketPriority value)
{
    return nameAt(kPriorityNames, value);
}
QString wireName(TicketCategory value)
{
    return nameAt(kCategoryNames, value);
}
QString wireName(Platform value)
{
    return nameAt(kPlatformNames, value);
}

std::optional<TicketStatus> statusFromWireName(QStringView name)
{
    return valueNamed<TicketStatus>(kStatusNames, name);
}
std::optional<TicketPriority> priorityFromWireName(QStringView name)
{
    return valueNamed<TicketPriority>(kPriorityNames, name);
}
std::optional<TicketCategory> categoryFromWireName(QStringView name)
{
    return valueNamed<TicketCategory>(kCategoryNames, name);
}
std::optional<Platform> platformFromWireName(QStringView name)
{
    return valueNamed<Platform>(kPlatformNames, name);
}

QList<TicketStatus> allStatuses()
{
    return valuesOf<TicketStatus>(kStatusNames);
}
QList<TicketPriority> allPriorities()
{
    return valuesOf<TicketPriority>(kPriorityNames);
}
QList<TicketCategory> allCategories()
{
    return valuesOf<TicketCategory>(kCategoryNames);
}
QList<Platform> allPlatforms()
{
    return valuesOf<Platform>(kPlatformNames);
}

bool isArchived(TicketStatus status)
{
    return status == TicketStatus::RESOLVED || status == TicketStatus::CLOSED;
}

QString headerLabel(TicketStatus status)
{
    return QString(wordingOf(status).header);
}
QColor headerColor(TicketStatus status)
{
    return QColor::fromRgb(wordingOf(status).headerColor);
}
QString detailLabel(TicketStatus status)
{
    return QString(wordingOf(status).detail);
}
QString confirmationLabel(TicketStatus status)
{
    return QString(wordingOf(status).confirmation);
}
QString listBadgeIcon(TicketStatus status)
{
    return QString(wordingOf(status).badgeIcon);
}
QColor listBadgeColor(TicketStatus status)
{
    return QColor::fromRgb(wordingOf(status).badgeColor);
}

QString label(TicketPriority value)
{
    return nameAt(kPriorityLabels, value);
}
QString label(TicketCategory value)
{
    return nameAt(kCategoryLabels, value);
}
QString label(Platform value)
{
    return nameAt(kPlatformLabels, value);
}
// A ticket may have no platform; the fallback text keeps that case apart from the six named
// platforms.
QString platformLabel(std::optional<Platform> value)
{
    return value ? label(*value) : QStringLiteral("Not specified");
}

// An empty value stays empty, so the caller does not get the bare base as a picture address. A
// value that starts with "http" counts as complete. Anything else is joined on without a
// separator, so one side must bring the slash: base "B" and "/a.png" give "B/a.png".
QString _getAvatarUrl(const QString& baseUrl, const QString& value)
{
    if (value.isEmpty())
        return {};
    if (value.startsWith(QLatin1String("http")))
        return value;
    return baseUrl + value;
}

// Translates the upload answer's keys to those of an attachment: `filename` to `fileName`, `url`
// to `fileUrl`, `size` to `fileSize`, `type` to `mimeType`. The result has no id, uploader or
// creation time, so it is not a full record that TicketAttachment::fromJson would read.
QJsonObject attachmentFromUpload(const QJsonObject& answer)
{
    // A missing key yields an undefined value, which is not a string, so it fails in the same way
    // as a wrong type. An empty text passes.
    const auto text = [&](L1 key) {
        const QJsonValue v = answer.value(key);
        if (!v.isString())
            failRecordField(L1("upload answer"), key, QStringLiteral("must be a text"));
        return v.toString();
    };
    const QJsonValue size = answer.value(L1("size"));
    // The limit is 2^53, up to which a double holds every whole number exactly; the limit itself
    // is accepted. 0 passes, while 1.5 fails because its floor is 1. The size is checked before
    // the texts, so a bad size is reported first.
    const double bytes = size.toDouble(-1);
    if (!size.isDouble() || bytes < 0 || bytes != std::floor(bytes) || bytes > 9007199254740992.0)
        failRecordField(L1("upload answer"), L1("size"), QStringLiteral("must be a whole number of bytes"));
    return QJsonObject {
        {QStringLiteral("fileName"), text(L1("filename"))},
        {QStringLiteral("fileUrl"), text(L1("url"))},
        {QStringLiteral("fileSize"), static_cast<qint64>(bytes)},
        {QStringLiteral("mimeType"), text(L1("type"))},
    };
}

} // namespace Tickets

namespace {

// Keeps the milliseconds, which plain Qt::ISODate would drop, so a date written here and read
// again does not lose them.
QJsonValue ticketDateText(const QDateTime& dateTime)
{
    return dateTime.toString(Qt::ISODateWithMs);
}

// An absent date is written as an explicit null, so the key is present in the output either way.
QJsonValue optionalTicketDateText(const std::optional<QDateTime>& dateTime)
{
    return dateTime ? ticketDateText(*dateTime) : QJsonValue(QJsonValue::Null);
}

template <class R> QJsonArray arrayOf(const QList<R>& records)
{
    QJsonArray array;
    for (const R& record : records)
        array.append(record.toJson());
    return array;
}

// What a nested record's failure says, without the exception's own prefix.
QString detailOf(const RecordFormatException& e)
{
    // The text ends up inside another failure's message, where a second prefix would stand in
    // mid-sentence: "FormatException: user: x" becomes "user: x". A text without the prefix is
    // passed on whole.
    static const QString prefix = QStringLiteral("FormatException: ");
    return e.text().startsWith(prefix) ? e.text().mid(prefix.size()) : e.text();
}

// User is read from Qt's form of the object, so the value is converted first, whichever source it
// came from. A failure inside the user is reported again under `key`, so the message says whether
// the author, the creator or the assignee was unreadable.
template <class V> User readUser(const JsonFields<V>& f, L1 key, const V& v)
{
    if (!v.isObject())
        f.fail(key, L1("must be a user object"));
    try {
        return User::fromJson(v.toObject());
    } catch (const RecordFormatException& e) {
        // No return follows the handler, so the function relies on f.fail() not coming back. Only
        // RecordFormatException is reworded; other exceptions pass through unchanged.
        f.fail(key, QStringLiteral("is not a readable user (%1)").arg(detailOf(e)));
    }
}

// Applies the same limits as attachmentFromUpload(): whole, not negative, at most 2^53. The type
// is tested before number() is called, since the source interface asks for the matching check
// first; the -1 merely fills in for a value that is no number.
template <class V> qint64 readByteCount(const JsonFields<V>& f, L1 key, const V& v)
{
    const double d = v.isNumber() ? v.number() : -1;
    if (!v.isNumber() || d < 0 || d != std::floor(d) || d > 9007199254740992.0)
        f.fail(key, L1("must be a whole number of bytes"));
    return static_cast<qint64>(d);
}

template <class V> TicketAttachment readAttachment(const V& object)
{
    // The order must match `names`, because each enumerator picks both the key's name and its
    // value in `v`; Count is the number of keys.
    enum Key { Id, FileName, FileUrl, FileSize, MimeType, Duration, UploadedById, CreatedAt, Count };
    static const L1 names[] = {L1("id"), L1("fileName"), L1("fileUrl"), L1("fileSize"), L1("mimeType"), L1("duration"),
        L1("uploadedById"), L1("createdAt")};
    static const KeyIndex keys(names);
    if (!object.isObject())
        throw RecordFormatException(QStringLiteral("ticket attachment record: expected an object"));
    const auto v = membersOf<V, Count>(object, keys);
    const JsonFields<V> f(L1("ticket attachment"));
    TicketAttachment a;
    a.id = f.requiredText(names[Id], v[Id]);
    a.fileName = f.requiredText(names[FileName], v[FileName]);
    a.fileUrl = f.requiredText(names[FileUrl], v[FileUrl]);
    a.fileSize = readByteCount(f, names[FileSize], v[FileSize]);
    a.mimeType = f.requiredText(names[MimeType], v[MimeType]);
    // The one field here that may be missing; toJson() writes it as null in that case.
    a.duration = f.optionalInteger(names[Duration], v[Duration]);
    a.uploadedById = f.requiredText(names[UploadedById], v[UploadedById]);
    a.createdAt = f.requiredDateTime(names[CreatedAt], v[CreatedAt]);
    return a;
}

// `f` belongs to the enclosing record, so a value that is not a list is reported as a fault of
// that ticket or message. Faults within an element are reported by readAttachment() under its own
// record name. An absent list gives an empty one.
template <class V> QList<TicketAttachment> readAttachments(const JsonFields<V>& f, L1 key, const V& v)
{
    QList<TicketAttachment> list;
    if (!f.isOptionalList(key, v))
        return list;
    list.reserve(v.size());
    v.forEachElement([&](const V& element) { list.append(readAttachment(element)); });
    return list;
}

template <class V> TicketMessage readMessage(const V& object)
{
    enum Key { Id, Content, IsInternal, TicketId, Author, Attachments, ReadAt, CreatedAt, UpdatedAt, Count };
    static const L1 names[] = {L1("id"), L1("content"), L1("isInternal"), L1("ticketId"), L1("author"),
        L1("attachments"), L1("readAt"), L1("createdAt"), L1("updatedAt")};
    static const KeyIndex keys(names);
    if (!object.isObject())
        throw RecordFormatException(QStringLiteral("ticket message record: expected an object"));
    const auto v = membersOf<V, Count>(object, keys);
    const JsonFields<V> f(L1("ticket message"));
    TicketMessage m;
    m.id = f.requiredText(names[Id], v[Id]);
    m.content = f.requiredText(names[Content], v[Content]);
    // A message that does not say whether it is internal counts as not internal.
    m.isInternal = f.optionalFlag(names[IsInternal], v[IsInternal]).value_or(false);
    m.ticketId = f.requiredText(names[TicketId], v[TicketId]);
    m.author = readUser(f, names[Author], v[Author]);
    m.attachments = readAttachments(f, names[Attachments], v[Attachments]);
    m.readAt = f.optionalDateTime(names[ReadAt], v[ReadAt]);
    m.createdAt = f.requiredDateTime(names[CreatedAt], v[CreatedAt]);
    m.updatedAt = f.requiredDateTime(names[UpdatedAt], v[UpdatedAt]);
    return m;
}

template <class V> Ticket readTicket(const V& object)
{
    // PlatformKey is not called Platform because that enumerator would hide the type of this name,
    // which the cast below needs. Counts and Count differ as well: Counts (14) is the slot of
    // "_count", Count (15) the number of keys.
    enum Key {
        Id,
        Title,
        Description,
        Status,
        Priority,
        Category,
        PlatformKey,
        CreatedBy,
        AssignedTo,
        Attachments,
        Messages,
        CreatedAt,
        UpdatedAt,
        ClosedAt,
        Counts,
        Count
    };
    static const L1 names[] = {L1("id"), L1("title"), L1("description"), L1("status"), L1("priority"), L1("category"),
        L1("platform"), L1("createdBy"), L1("assignedTo"), L1("attachments"), L1("messages"), L1("createdAt"),
        L1("updatedAt"), L1("closedAt"), L1("_count")};
    static const KeyIndex keys(names);
    if (!object.isObject())
        throw RecordFormatException(QStringLiteral("ticket record: expected an object"));
    const auto v = membersOf<V, Count>(object, keys);
    const JsonFields<V> f(L1("ticket"));
    Ticket t;
    t.id = f.requiredText(names[Id], v[Id]);
    t.title = f.requiredText(names[Title], v[Title]);
    t.description = f.requiredText(names[Description], v[Description]);
    // The index is cast without a further check, so the three name tables passed here must match
    // their enums position by position.
    t.status = static_cast<TicketStatus>(f.nameIndex(names[Status], v[Status], kStatusNames));
    t.priority = static_cast<TicketPriority>(f.nameIndex(names[Priority], v[Priority], kPriorityNames));
    t.category = static_cast<TicketCategory>(f.nameIndex(names[Category], v[Category], kCategoryNames));
    // Tests whether a platform was given, not its index, so "WINDOWS" at index 0 is kept.
    if (const auto platform = f.optionalName(names[PlatformKey], v[PlatformKey], kPlatformNames))
        t.platform = static_cast<Platform>(*platform);
    t.createdBy = readUser(f, names[CreatedBy], v[CreatedBy]);
    // Absent means that nobody is assigned. A value that is present but no object still goes to
    // readUser(), which refuses it instead of treating the ticket as unassigned.
    if (!v[AssignedTo].isAbsent())
        t.assignedTo = readUser(f, names[AssignedTo], v[AssignedTo]);
    t.attachments = readAttachments(f, names[Attachments], v[Attachments]);
    if (f.isOptionalList(names[Messages], v[Messages])) {
        t.messages.reserve(v[Messages].size());
        v[Messages].forEachElement([&](const V& element) { t.messages.append(readMessage(element)); });
    }
    t.createdAt = f.requiredDateTime(names[CreatedAt], v[CreatedAt]);
    t.updatedAt = f.requiredDateTime(names[UpdatedAt], v[UpdatedAt]);
    t.closedAt = f.optionalDateTime(names[ClosedAt], v[ClosedAt]);
    const V& counts = v[Counts];
    // The totals are taken as sent and not compared with the lists read above, so they may differ
    // from the lengths of `messages` and `attachments`. Without "_count", neither total is
    // assigned.
    if (counts.isObject()) {
        static const L1 countNames[] = {L1("messages"), L1("attachments")};
        static const KeyIndex countKeys(countNames);
        const auto c = membersOf<V, 2>(counts, countKeys);
        t.messageCount = f.optionalInteger(L1("_count.messages"), c[0]);
        t.attachmentCount = f.optionalInteger(L1("_count.attachments"), c[1]);
    } else if (!counts.isAbsent()) {
        f.fail(names[Counts], L1("must be an object or null"));
    }
    return t;
}

// An absent value gives an empty list, but any other value that is not an array throws. An
// exception from one ticket leaves the function, so no partial list is returned.
template <class V> QList<Ticket> readTicketList(const V& list)
{
    QList<Ticket> tickets;
    if (list.isAbsent())
        return tickets;
    if (!list.isArray())
        throw RecordFormatException(QStringLiteral("ticket list: expected a list of tickets"));
    tickets.reserve(list.size());
    list.forEachElement([&](const V& element) { tickets.append(readTicket(element)); });
    return tickets;
}

} // namespace

// --- TicketAttachment ----------------------------------------------------------

TicketAttachment TicketAttachment::fromJson(const QJsonObject& json)
{
    return readAttachment(QJsonSource(json));
}

TicketAttachment TicketAttachment::fromJson(const JsonBytesValue& object)
{
    return readAttachment(object);
}

// Uses the keys that readAttachment() expects, so the two must be changed together for a written
// attachment to stay readable.
QJsonObject TicketAttachment::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), id},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("fileUrl"), fileUrl},
        {QStringLiteral("fileSize"), fileSize},
        {QStringLiteral("mimeType"), mimeType},
        {QStringLiteral("duration"), duration ? QJsonValue(*duration) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("uploadedById"), uploadedById},
        {QStringLiteral("createdAt"), ticketDateText(createdAt)},
    };
}

// --- TicketMessage -------------------------------------------------------------

TicketMessage TicketMessage::fromJson(const QJsonObject& json)
{
    return readMessage(QJsonSource(json));
}

TicketMessage TicketMessage::fromJson(const JsonBytesValue& object)
{
    return readMessage(object);
}

// The author and the attachments are written by their own toJson(), in full and not as ids, as
// readMessage() requires a whole user object.
QJsonObject TicketMessage::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), id},
        {QStringLiteral("content"), content},
        {QStringLiteral("isInternal"), isInternal},
        {QStringLiteral("ticketId"), ticketId},
        {QStringLiteral("author"), author.toJson()},
        {QStringLiteral("attachments"), arrayOf(attachments)},
        {QStringLiteral("readAt"), optionalTicketDateText(readAt)},
        {QStringLiteral("createdAt"), ticketDateText(createdAt)},
        {QStringLiteral("updatedAt"), ticketDateText(updatedAt)},
    };
}

// Replaces an earlier read time, if there is one; the message it is called on keeps its own.
TicketMessage TicketMessage::withReadAt(const QDateTime& when) const
{
    TicketMessage copy = *this;
    copy.readAt = when;
    return copy;
}

// --- Ticket --------------------------------------------------------------------

Ticket Ticket::fromJson(const QJsonObject& json)
{
    return readTicket(QJsonSource(json));
}

Ticket Ticket::fromJson(const JsonBytesValue& object)
{
    return readTicket(object);
}

QList<Ticket> Ticket::listFromJson(const QJsonValue& list)
{
    return readTicketList(QJsonSource(list));
}

QList<Ticket> Ticket::listFromJson(const JsonBytesValue& list)
{
    return readTicketList(list);
}

// The two totals from "_count" are not written, so a ticket that is written and read again has
// lost them. A missing platform or assignee becomes null, which is what a default QJsonValue
// holds.
QJsonObject Ticket::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("description"), description},
        {QStringLiteral("status"), Tickets::wireName(status)},
        {QStringLiteral("priority"), Tickets::wireName(priority)},
        {QStringLiteral("category"), Tickets::wireName(category)},
        {QStringLiteral("platform"), platform ? QJsonValue(Tickets::wireName(*platform)) : QJsonValue()},
        {QStringLiteral("createdBy"), createdBy.toJson()},
        {QStringLiteral("assignedTo"), assignedTo ? QJsonValue(assignedTo->toJson()) : QJsonValue()},
        {QStringLiteral("attachments"), arrayOf(attachments)},
        {QStringLiteral("messages"), arrayOf(messages)},
        {QStringLiteral("createdAt"), ticketDateText(createdAt)},
        {QStringLiteral("updatedAt"), ticketDateText(updatedAt)},
        {QStringLiteral("closedAt"), optionalTicketDateText(closedAt)},
    };
}

Ticket Ticket::withMessageRead(const QString& messageId, const QDateTime& when) const
{
    Ticket copy = *this;
    // Iterating the copy's list for writing detaches it from the list it shares with this ticket,
    // so the original messages stay as they were. The loop does not stop at a match: every message
    // with this id is marked, and an unknown id gives an equal copy.
    for (TicketMessage& m : copy.messages) {
        if (m.id == messageId)
            m = m.withReadAt(when);
    }
    return copy;
}

// Adds at the end without looking for the same id or sorting by date, and leaves `messageCount` as
// it was.
Ticket Ticket::withMessageAppended(const TicketMessage& message) const
{
    Ticket copy = *this;
    copy.messages.append(message);
    return copy;
}

// Only refreshes messages the ticket already has, in their present order. With a and b held and a
// newer b and c in `fresh`, the copy has a and the newer b; c is not added and a is not removed.
Ticket Ticket::withMessagesReplaced(const QList<TicketMessage>& fresh) const
{
    // Holds pointers into `fresh`, which is not changed during the call and outlives the map. If
    // an id occurs twice in `fresh`, the later message wins, as insert() replaces the earlier
    // pointer.
    QHash<QString, const TicketMessage*> byId;
    for (const TicketMessage& m : fresh)
        byId.insert(m.id, &m);
    Ticket copy = *this;
    for (TicketMessage& m : copy.messages) {
        // value() gives a null pointer for an id that is not in the map, so such a message is
        // skipped.
        if (const TicketMessage* replacement = byId.value(m.id))
            m = *replacement;
    }
    return copy;
}

} // namespace nimbrel
