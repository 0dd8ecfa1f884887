#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nimbrel {

// The roles of an account, in this order: a role placed before USER
// (ADMIN, MANAGER) starts at the dashboard.
namespace UserRoleNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(UserRole)
enum class UserRole { ADMIN, MANAGER, USER };
Q_ENUM_NS(UserRole)
} // namespace UserRoleNs
using UserRole = UserRoleNs::UserRole;

// The wire name ("ADMIN"); `userRoleFromName` gives USER for any unknown text.
QString userRoleName(UserRole role);
UserRole userRoleFromName(const QString& name);
// "UserRole.ADMIN"; screens that show a role take the part after the last ".".
QString userRoleText(UserRole role);

// The signed-in account. Immutable: a change makes a new record.
class User {
    Q_GADGET
    QML_VALUE_TYPE(user)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString email MEMBER email CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString roleName READ roleName CONSTANT)
    Q_PROPERTY(QStringList roleNames READ roleNames CONSTANT)
    Q_PROPERTY(QString avatarUrl READ avatarUrlText CONSTANT)
    Q_PROPERTY(bool hasAvatar READ hasAvatar CONSTANT)
    Q_PROPERTY(bool mustChangePassword MEMBER mustChangePassword CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)

public:
    QString id;
    QString email;
    QString name;
    UserRole role = UserRole::USER;
    QList<UserRole> roles;
    QDateTime createdAt;
    std::optional<QString> avatarUrl;
    bool mustChangePassword = false;

    // Reads the record; throws RecordFormatException when a required key is
    // missing or of the wrong type.
    static User fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    User withMustChangePassword(bool value) const;

    QString roleName() const { return userRoleName(role); }
    QStringList roleNames() const;
    QString avatarUrlText() const { return avatarUrl.value_or(QString()); }
    bool hasAvatar() const { return avatarUrl.has_value(); }

    bool operator==(const User&) const = default;
};

} // namespace nimbrel
