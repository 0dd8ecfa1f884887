#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string_view>

namespace nimbrel {

class JsonBytesValue;

namespace NotificationTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(NotificationType)
enum class NotificationType {
    BOOKING_INVITATION,
    BOOKING_CONFIRMED,
    BOOKING_APPROVED,
    BOOKING_UPDATED,
    BOOKING_CANCELLED,
    BOOKING_IMPORTANT_CHANGE,
    BOOKING_RESCHEDULED,
    BOOKING_NEED_EDIT,
    BOOKING_NEED_RESCHEDULE,
    BOOKING_NOT_APPROVED,
    BOOKING_UNDER_REVIEW,
    PARTICIPANT_CONFIRMED,
    PARTICIPANT_REJECTED
};
Q_ENUM_NS(NotificationType)
} // namespace NotificationTypeNs
using NotificationType = NotificationTypeNs::NotificationType;

// The wire name ("BOOKING_APPROVED").
QString notificationTypeName(NotificationType type);
// The type with exactly this name (case matters); BOOKING_UPDATED for any other text.
NotificationType notificationTypeFromName(QStringView name);
NotificationType notificationTypeFromName(std::string_view utf8Name);
// The symbol of a type in the list, a Material Icons name.
QString notificationTypeIcon(NotificationType type);
QColor notificationTypeColor(NotificationType type);

// One in-app notification. Immutable: marking it read makes a copy.
class AppNotification {
    Q_GADGET
    QML_VALUE_TYPE(appNotification)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString typeName READ typeName CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(QString userId MEMBER userId CONSTANT)
    Q_PROPERTY(QString bookingId READ bookingIdText CONSTANT)
    Q_PROPERTY(bool isRead MEMBER isRead CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)

public:
    QString id;
    NotificationType type = NotificationType::BOOKING_UPDATED;
    QString title;
    QString message;
    QString userId;
    std::optional<QString> bookingId;
    bool isRead = false;
    std::optional<QString> actionUrl; // kept, not used
    std::optional<QJsonObject> metadata;
    QDateTime createdAt;

    // Throws RecordFormatException when a required key is missing or of the
    // wrong type, or when readAt or createdAt is not a date-time.
    static AppNotification fromJson(const QJsonObject& json);
    // The same rules over the bytes of a response (models/json_bytes.h); a
    // key given twice throws JsonBytesDeclined.
    static AppNotification fromJson(const JsonBytesValue& object);
    QJsonObject toJson() const;

    AppNotification withIsRead(bool value) const;

    QString typeName() const { return notificationTypeName(type); }
    QString bookingIdText() const { return bookingId.value_or(QString()); }
    QString icon() const { return notificationTypeIcon(type); }
    QColor color() const { return notificationTypeColor(type); }

    bool operator==(const AppNotification&) const = default;
};

// One page of the signed-in account's notifications, as the server lists them.
struct NotificationPage {
    QList<AppNotification> notifications;
    std::optional<int> unreadCount;
    std::optional<int> total;

    // Reads the answer of GET /api/notifications: "notifications" must be a
    // list (else ClientException "Exception: No notifications data
    // received"), every element a readable notification (else
    // RecordFormatException); a count that is not a whole number from 0 up is none.
    static NotificationPage fromJson(const QJsonObject& answer);
    static NotificationPage fromJson(const JsonBytesValue& answer);
};

} // namespace nimbrel
