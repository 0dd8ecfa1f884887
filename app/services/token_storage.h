#pragma once

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace nimbrel {

class PreferenceStore;
namespace platform {
class SecureStore;
}

// Keeps the session cookie and the login token across restarts: in the
// secure credential store, or, while that store cannot be used at all, in the
// preference store under the same key (that file is readable by its owner only).
class TokenStorage {
public:
    static inline const QString kTokenKey = QStringLiteral("auth_token");
    static inline const QString kSessionCookieKey = QStringLiteral("session_cookie");

    // `secure` may be null: no secure store on this system, which counts as unusable.
    TokenStorage(platform::SecureStore* secure, PreferenceStore* preferences);

    QCoro::Task<> saveToken(QString token);
    QCoro::Task<std::optional<QString>> readToken();
    QCoro::Task<> deleteToken();

    QCoro::Task<> saveSessionCookie(QString cookie);
    QCoro::Task<std::optional<QString>> readSessionCookie();
    QCoro::Task<> deleteSessionCookie();

    // Whether a secure-store failure lets the preference store stand in:
    // its text names "libsecret" or "keyring".
    static bool allowsFallback(const QString& failureText);

private:
    struct Read {
        std::optional<QString> value;
        bool fromFallback = false;
    };

    // Runs `primary`; when it fails with a text that names "libsecret" or
    // "keyring", runs `fallback` instead. Other failures propagate.
    template <class T>
    static QCoro::Task<T> _withFallback(
        std::function<QCoro::Task<T>()> primary, std::function<QCoro::Task<T>()> fallback);

    QCoro::Task<> save(QString key, QString value);
    QCoro::Task<Read> read(QString key);
    QCoro::Task<> remove(QString key);

    QCoro::Task<> secureSave(QString key, QString value);
    QCoro::Task<Read> secureRead(QString key);
    QCoro::Task<> secureRemove(QString key);
    QCoro::Task<> fallbackSave(QString key, QString value);
    QCoro::Task<Read> fallbackRead(QString key);
    QCoro::Task<> fallbackRemove(QString key);

    platform::SecureStore* m_secure;
    PreferenceStore* m_preferences;
};

} // namespace nimbrel
