/*
 * Converts an account record between its JSON form and the immutable value, and roles between
 * enumerators and their names. Reading is strict about texts, lists and dates but lenient about
 * roles, so a role word this build doesn't know lowers the account to USER instead of failing the
 * record. Writing uses the same keys and role names, so its output can be read back.
 */
#include "user.h"

#include "services/api_exceptions.h"

#include <QtCore/QJsonArray>
#include <QtCore/QMetaEnum>

namespace nimbrel {

QString userRoleName(UserRole role)
{
    // The name comes from the enum's meta-object, so renaming an enumerator also changes what is
    // written and accepted as JSON.
    return QString::fromLatin1(QMetaEnum::fromType<UserRole>().valueToKey(static_cast<int>(role)));
}

UserRole userRoleFromName(const QString& name)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<UserRole>().keyToValue(name.toLatin1().constData(), &ok);
    return ok ? static_cast<UserRole>(value) : UserRole::USER;
}

QString userRoleText(UserRole role)
{
    return QStringLiteral("UserRole.") + userRoleName(role);
}

namespace {

// A missing key yields an undefined value and fails the same check as null or a number. An empty
// text passes.
QString requiredText(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isString())
        throw RecordFormatException(QStringLiteral("user record: \"%1\" must be a text").arg(QLatin1String(key)));
    return v.toString();
}

} // namespace

User User::fromJson(const QJsonObject& json)
{
    User u;
    u.id = requiredText(json, "id");
    u.email = requiredText(json, "email");
    u.name = requiredText(json, "name");

    const QJsonValue role = json.value(QStringLiteral("role"));
    // Must be settled before "roles" is read, which may fall back on it.
    u.role = role.isString() ? userRoleFromName(role.toString()) : UserRole::USER;

    const QJsonValue roles = json.value(QStringLiteral("roles"));
    if (roles.isArray()) {
        // Unknown entries become USER rather than being dropped, so ["ADMIN", "X"] gives ADMIN,
        // USER. An empty list stays empty.
        for (const QJsonValue& r : roles.toArray())
            u.roles << (r.isString() ? userRoleFromName(r.toString()) : UserRole::USER);
    } else if (roles.isUndefined() || roles.isNull()) {
        // With role "MANAGER" and no "roles", the list is just MANAGER.
        u.roles = {u.role};
    } else {
        throw RecordFormatException(QStringLiteral("user record: \"roles\" must be a list"));
    }

    const QString created = requiredText(json, "createdAt");
    u.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
    // An empty text gets past requiredText but parses in neither format, so it is refused below.
    if (!u.createdAt.isValid())
        u.createdAt = QDateTime::fromString(created, Qt::ISODate);
    if (!u.createdAt.isValid())
        throw RecordFormatException(QStringLiteral("user record: \"createdAt\" is not a date-time: %1").arg(created));

    const QJsonValue avatar = json.value(QStringLiteral("avatarUrl"));
    if (avatar.isString())
        u.avatarUrl = avatar.toString();
    else if (!avatar.isUndefined() && !avatar.isNull())
        throw RecordFormatException(QStringLiteral("user record: \"avatarUrl\" must be a text"));

    const QJsonValue must = json.value(QStringLiteral("mustChangePassword"));
    if (must.isBool())
        u.mustChangePassword = must.toBool();
    else if (!must.isUndefined() && !must.isNull())
        throw RecordFormatException(QStringLiteral("user record: \"mustChangePassword\" must be true or false"));
    return u;
}

QJsonObject User::toJson() const
{
    QJsonArray roleArray;
    for (UserRole r : roles)
        roleArray.append(userRoleName(r));
    QJsonObject json {
        {QStringLiteral("id"), id},
        {QStringLiteral("email"), email},
        {QStringLiteral("name"), name},
        {QStringLiteral("role"), userRoleName(role)},
        {QStringLiteral("roles"), roleArray},
        {QStringLiteral("createdAt"), createdAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("mustChangePassword"), mustChangePassword},
    };
    // Left out when absent, which fromJson reads back as no avatar; an empty text is still
    // written.
    if (avatarUrl)
        json.insert(QStringLiteral("avatarUrl"), *avatarUrl);
    return json;
}

User User::withMustChangePassword(bool value) const
{
    User copy = *this;
    copy.mustChangePassword = value;
    return copy;
}

QStringList User::roleNames() const
{
    QStringList names;
    for (UserRole r : roles)
        names << userRoleName(r);
    return names;
}

} // namespace nimbrel
