#pragma once

#include "user.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nimbrel {

class JsonBytesValue;

// The enumerations of support tickets, each in declaration order. On the wire
// a value is its name exactly; reading has no fallback (another word, another
// letter case or null makes the record unreadable).
namespace TicketStatusNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(TicketStatus)
enum class TicketStatus { OPEN, IN_PROGRESS, WAITING_USER, WAITING_ADMIN, RESOLVED, CLOSED };
Q_ENUM_NS(TicketStatus)
} // namespace TicketStatusNs
using TicketStatus = TicketStatusNs::TicketStatus;

namespace TicketPriorityNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(TicketPriority)
enum class TicketPriority { LOW, MEDIUM, HIGH, URGENT };
Q_ENUM_NS(TicketPriority)
} // namespace TicketPriorityNs
using TicketPriority = TicketPriorityNs::TicketPriority;

namespace TicketCategoryNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(TicketCategory)
enum class TicketCategory { BUG, FEATURE_REQUEST, QUESTION, IMPROVEMENT, OTHER };
Q_ENUM_NS(TicketCategory)
} // namespace TicketCategoryNs
using TicketCategory = TicketCategoryNs::TicketCategory;

// The platform a ticket is about.
namespace PlatformNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(Platform)
enum class Platform { WINDOWS, LINUX, MACOS, ANDROID, IOS, WEB };
Q_ENUM_NS(Platform)
} // namespace PlatformNs
using Platform = PlatformNs::Platform;

namespace Tickets {

// Wire names ("WAITING_ADMIN") and the value of exactly such a name.
QString wireName(TicketStatus value);
QString wireName(TicketPriority value);
QString wireName(TicketCategory value);
QString wireName(Platform value);
std::optional<TicketStatus> statusFromWireName(QStringView name);
std::optional<TicketPriority> priorityFromWireName(QStringView name);
std::optional<TicketCategory> categoryFromWireName(QStringView name);
std::optional<Platform> platformFromWireName(QStringView name);

QList<TicketStatus> allStatuses();
QList<TicketPriority> allPriorities();
QList<TicketCategory> allCategories();
QList<Platform> allPlatforms();

// RESOLVED and CLOSED: the ticket takes no new messages or files.
bool isArchived(TicketStatus status);

// The status as each place words it. The conversation header says
// "Waiting User" where the detail view says "Waiting for You" and the status
// change confirmation "Waiting for User".
QString headerLabel(TicketStatus status);
QColor headerColor(TicketStatus status);
QString detailLabel(TicketStatus status);
QString confirmationLabel(TicketStatus status);
// The ticket list's badge: a Material Icons name and its colour.
QString listBadgeIcon(TicketStatus status);
QColor listBadgeColor(TicketStatus status);

// The create form's labels: "Low", "Feature Request", "macOS"; a ticket
// without a platform is "Not specified".
QString label(TicketPriority value);
QString label(TicketCategory value);
QString label(Platform value);
QString platformLabel(std::optional<Platform> value);

// A stored server path made absolute (avatars and attachment files alike):
// empty stays empty (the caller shows an initial instead), a value beginning
// with "http" is used unchanged, anything else is the base URL followed
// directly by the value (no slash added).
QString _getAvatarUrl(const QString& baseUrl, const QString& value);

// The attachment object a message or a new ticket carries, made from the
// answer of the attachment upload: {"filename","url","size","type"} become
// {"fileName","fileUrl","fileSize","mimeType"}. Throws RecordFormatException
// when one of them is missing or of the wrong type.
QJsonObject attachmentFromUpload(const QJsonObject& uploadAnswer);

} // namespace Tickets

// A file attached to a ticket or a message. Immutable.
class TicketAttachment {
    Q_GADGET
    QML_VALUE_TYPE(ticketAttachment)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString fileName MEMBER fileName CONSTANT)
    Q_PROPERTY(QString fileUrl MEMBER fileUrl CONSTANT)
    Q_PROPERTY(qint64 fileSize MEMBER fileSize CONSTANT)
    Q_PROPERTY(QString mimeType MEMBER mimeType CONSTANT)
    Q_PROPERTY(int duration READ durationValue CONSTANT)
    Q_PROPERTY(bool hasDuration READ hasDuration CONSTANT)
    Q_PROPERTY(QString uploadedById MEMBER uploadedById CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)

public:
    QString id;
    QString fileName; // with its extension, which decides how the file is shown
    QString fileUrl; // an absolute URL or a server path (Tickets::_getAvatarUrl)
    qint64 fileSize = 0; // bytes
    QString mimeType;
    std::optional<int> duration; // an audio recording's length in milliseconds
    QString uploadedById;
    QDateTime createdAt;

    // Throws RecordFormatException naming the record and the key when a
    // required key is missing or of the wrong type, or a date is unreadable.
    static TicketAttachment fromJson(const QJsonObject& json);
    static TicketAttachment fromJson(const JsonBytesValue& object);
    QJsonObject toJson() const;

    QString absoluteFileUrl(const QString& baseUrl) const { return Tickets::_getAvatarUrl(baseUrl, fileUrl); }
    int durationValue() const { return duration.value_or(0); }
    bool hasDuration() const { return duration.has_value(); }

    bool operator==(const TicketAttachment&) const = default;
};

// One message of a ticket's conversation. Immutable: marking it read makes a copy.
class TicketMessage {
    Q_GADGET
    QML_VALUE_TYPE(ticketMessage)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString content MEMBER content CONSTANT)
    Q_PROPERTY(bool isInternal MEMBER isInternal CONSTANT)
    Q_PROPERTY(QString ticketId MEMBER ticketId CONSTANT)
    Q_PROPERTY(nimbrel::User author MEMBER author CONSTANT)
    Q_PROPERTY(QList<nimbrel::TicketAttachment> attachments MEMBER attachments CONSTANT)
    Q_PROPERTY(bool isRead READ isRead CONSTANT)
    Q_PROPERTY(QDateTime readAt READ readAtValue CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)
    Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt CONSTANT)

public:
    QString id;
    QString content; // empty for a message that carries only attachments
    bool isInternal = false;
    QString ticketId;
    User author;
    QList<TicketAttachment> attachments;
    std::optional<QDateTime> readAt; // none: the recipient has not read it yet
    QDateTime createdAt;
    QDateTime updatedAt;

    static TicketMessage fromJson(const QJsonObject& json);
    static TicketMessage fromJson(const JsonBytesValue& object);
    QJsonObject toJson() const;

    // A copy that was read at `when`.
    TicketMessage withReadAt(const QDateTime& when) const;

    bool isRead() const { return readAt.has_value(); }
    QDateTime readAtValue() const { return readAt.value_or(QDateTime()); }

    bool operator==(const TicketMessage&) const = default;
};

// A support ticket with, when loaded one by one, its conversation. Immutable:
// every change builds a new record that copies the other fields.
class Ticket {
    Q_GADGET
    QML_VALUE_TYPE(ticket)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(QString statusName READ statusName CONSTANT)
    Q_PROPERTY(QString priorityName READ priorityName CONSTANT)
    Q_PROPERTY(QString categoryName READ categoryName CONSTANT)
    Q_PROPERTY(QString platformName READ platformName CONSTANT)
    Q_PROPERTY(bool isArchived READ isArchived CONSTANT)
    Q_PROPERTY(nimbrel::User createdBy MEMBER createdBy CONSTANT)
    Q_PROPERTY(bool hasAssignee READ hasAssignee CONSTANT)
    Q_PROPERTY(QList<nimbrel::TicketAttachment> attachments MEMBER attachments CONSTANT)
    Q_PROPERTY(QList<nimbrel::TicketMessage> messages MEMBER messages CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)
    Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt CONSTANT)

public:
    QString id;
    QString title;
    QString description;
    TicketStatus status = TicketStatus::OPEN;
    TicketPriority priority = TicketPriority::MEDIUM;
    TicketCategory category = TicketCategory::OTHER;
    std::optional<Platform> platform;
    User createdBy;
    std::optional<User> assignedTo;
    QList<TicketAttachment> attachments;
    QList<TicketMessage> messages; // oldest first, as received
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> closedAt;
    // From "_count": carried with the record, never shown, never written back.
    std::optional<int> messageCount;
    std::optional<int> attachmentCount;

    static Ticket fromJson(const QJsonObject& json);
    static Ticket fromJson(const JsonBytesValue& object);
    // A list of ticket objects; one unreadable element fails the whole list.
    static QList<Ticket> listFromJson(const QJsonValue& list);
    static QList<Ticket> listFromJson(const JsonBytesValue& list);
    QJsonObject toJson() const;

    // A copy whose message `messageId` was read at `when`; the same ticket
    // when it has no such message.
    Ticket withMessageRead(const QString& messageId, const QDateTime& when) const;
    // A copy with `message` at the end of the conversation.
    Ticket withMessageAppended(const TicketMessage& message) const;
    // A copy whose messages that share an id with one of `fresh` are replaced by it.
    Ticket withMessagesReplaced(const QList<TicketMessage>& fresh) const;

    bool isArchived() const { return Tickets::isArchived(status); }
    QString statusName() const { return Tickets::wireName(status); }
    QString priorityName() const { return Tickets::wireName(priority); }
    QString categoryName() const { return Tickets::wireName(category); }
    QString platformName() const { return platform ? Tickets::wireName(*platform) : QString(); }
    bool hasAssignee() const { return assignedTo.has_value(); }

    bool operator==(const Ticket&) const = default;
};

} // namespace nimbrel
