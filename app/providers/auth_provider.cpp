/*
 * Keeps the signed-in user and moves it through session restore, sign-in, role change and
 * sign-out. The coroutines talk to the server through m_api, keep credentials in m_tokens, and
 * start or stop live updates through m_hub, which may be null. Changes to m_user are announced
 * with changed(), after the awaited steps that belong to them. Since this object may be destroyed
 * while a coroutine waits, they hold a QPointer to it and stop once it is null.
 */
#include "auth_provider.h"

#include "my_app.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/token_storage.h"
#include "services/unified_notification_service.h"
#include "utils/logging.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

namespace nimbrel {

AuthProvider::AuthProvider(ApiService* api, TokenStorage* tokens, UnifiedNotificationService* hub, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_tokens(tokens)
    , m_hub(hub)
{
    // The coroutine runs at once up to its first suspension, so its first changed() fires before
    // anyone can connect, and m_isLoading is set by then.
    checkAuth(); // runs on by itself; its end is announced
}

AuthProvider* AuthProvider::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, MyApp::of(engine)->authProvider());
}

QCoro::Task<> AuthProvider::goLive()
{
    if (!m_hub)
        co_return;
    try {
        // Nothing here touches a member after the wait, so this coroutine needs no QPointer of its
        // own; callers check theirs when it returns.
        auto live = m_hub->requestPermissionsAfterLogin();
        co_await std::move(live);
    } catch (...) {
        // Live updates are a bonus; signing in does not depend on them.
    }
}

QCoro::Task<> AuthProvider::checkAuth()
{
    QPointer<AuthProvider> self(this);
    m_isLoading = true;
    Q_EMIT changed();

    bool signedIn = false;
    try {
        auto init = m_api->initialize();
        co_await std::move(init);
        if (!self)
            co_return;
        auto me = m_api->get(QStringLiteral("/api/auth/me"));
        const QJsonObject response = co_await std::move(me);
        if (!self)
            co_return;
        m_user = User::fromJson(response.value(QStringLiteral("user")).toObject());
        signedIn = true;
    } catch (const std::exception& e) {
        qCDebug(lcAuth).noquote() << "[AuthProvider] No session restored:" << e.what();
    }
    // Checked again because an exception skips the checks inside the try block, and the object may
    // have gone before it arrived.
    if (!self)
        co_return;

    if (signedIn) {
        auto live = goLive();
        co_await std::move(live);
        if (!self)
            co_return;
    } else {
        // Any failure above lands here, a network error as much as a rejected session, and counts
        // as signed out for this run.
        m_user.reset();
        m_api->clearSessionCookie(); // the stored token stays
    }
    m_isLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::login(QString email, QString password)
{
    QPointer<AuthProvider> self(this);
    const QJsonObject body {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    auto request = m_api->post(QStringLiteral("/api/auth/login"), body);
    // Not caught here: a failed request throws to the caller and leaves the previous m_user in
    // place.
    const QJsonObject response = co_await std::move(request);
    if (!self)
        co_return;
    const User user = User::fromJson(response.value(QStringLiteral("user")).toObject());
    m_user = user;

    const QJsonValue cookie = response.value(QStringLiteral("sessionCookie"));
    if (cookie.isObject()) {
        const QString name = cookie.toObject().value(QStringLiteral("name")).toString();
        const QString value = cookie.toObject().value(QStringLiteral("value")).toString();
        // With name "sid" and value "abc" the cookie text is "sid=abc"; the token store receives
        // the bare "abc" as token and the full pair as session cookie.
        const QString text = name + QLatin1Char('=') + value;
        auto setCookie = m_api->setSessionCookie(text);
        co_await std::move(setCookie);
        if (!self)
            co_return;
        auto saveToken = m_tokens->saveToken(value);
        co_await std::move(saveToken);
        if (!self)
            co_return;
        auto saveCookie = m_tokens->saveSessionCookie(text);
        co_await std::move(saveCookie);
        if (!self)
            co_return;
    }

    auto live = goLive();
    co_await std::move(live);
    if (!self)
        co_return;
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::logout()
{
    QPointer<AuthProvider> self(this);
    try {
        // Sent before the session cookie is cleared, so the request can still carry the session it
        // ends. A failure does not stop the local sign-out below.
        auto request = m_api->post(QStringLiteral("/api/auth/logout"), QJsonObject {});
        co_await std::move(request);
    } catch (const std::exception& e) {
        qCDebug(lcAuth).noquote() << "[AuthProvider] Sign-out request failed, signing out locally:" << e.what();
    }
    if (!self)
        co_return;
    m_user.reset();
    m_api->clearSessionCookie();
    try {
        auto deleteToken = m_tokens->deleteToken();
        co_await std::move(deleteToken);
    } catch (const std::exception& e) {
        qCDebug(lcAuth).noquote() << "[AuthProvider] Stored token could not be removed:" << e.what();
    }
    if (!self)
        co_return;
    if (m_hub) {
        try {
            auto disconnect = m_hub->disconnectWebSocket();
            co_await std::move(disconnect);
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::switchRole(UserRole role)
{
    QPointer<AuthProvider> self(this);
    const QJsonObject body {{QStringLiteral("role"), userRoleName(role)}};
    auto request = m_api->post(QStringLiteral("/api/auth/switch-role"), body);
    const QJsonObject response = co_await std::move(request);
    if (!self)
        co_return;
    // The user comes from the server's answer, not from the requested role; if the request throws,
    // the old user stays.
    m_user = User::fromJson(response.value(QStringLiteral("user")).toObject());
    Q_EMIT changed();
}

void AuthProvider::updateUser(const QJsonObject& json)
{
    m_user = User::fromJson(json);
    Q_EMIT changed();
}

void AuthProvider::clearMustChangePassword()
{
    if (!m_user)
        return;
    m_user = m_user->withMustChangePassword(false);
    Q_EMIT changed();
}

} // namespace nimbrel
