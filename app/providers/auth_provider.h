#pragma once

#include "models/user.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

class ApiService;
class TokenStorage;
class UnifiedNotificationService;

// The one observable holder of the signed-in user. Creating it starts the
// session check; every change notifies (`changed`), and the router's guard
// and the screens that show the user follow.
class AuthProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(QVariant user READ userForQml NOTIFY changed)

public:
    // `hub` may be null (no live notifications, as in some tests).
    AuthProvider(ApiService* api, TokenStorage* tokens, UnifiedNotificationService* hub, QObject* parent = nullptr);
    static AuthProvider* create(QQmlEngine* engine, QJSEngine*);

    bool isLoading() const { return m_isLoading; }
    bool isAuthenticated() const { return m_user.has_value(); }
    const std::optional<User>& user() const { return m_user; }
    QVariant userForQml() const { return m_user ? QVariant::fromValue(*m_user) : QVariant(); }

    // Restores the session from the stored cookie. Never fails.
    QCoro::Task<> checkAuth();
    // Signs in; the request's exception reaches the caller and nothing changes.
    QCoro::Task<> login(QString email, QString password);
    // Signs out locally whatever the server says. Never fails.
    QCoro::Task<> logout();
    // Makes a held role the active one; the request's exception reaches the caller.
    QCoro::Task<> switchRole(UserRole role);
    // Replaces the user by the record read from `json` and notifies (throws on an unreadable record).
    void updateUser(const QJsonObject& json);
    // The password was changed: the flag goes, without a server call.
    void clearMustChangePassword();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> goLive();

    ApiService* m_api;
    TokenStorage* m_tokens;
    UnifiedNotificationService* m_hub;
    bool m_isLoading = true;
    std::optional<User> m_user;
};

} // namespace nimbrel
