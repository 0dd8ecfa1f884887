/*
 * Keeps the login token and the session cookie under two fixed keys, in whichever store can be
 * used at that moment. The public methods pick the key and go through save, read or remove, which
 * hand a secure and a fallback operation to _withFallback. The secure operations turn a Failed
 * result into an exception, and the text of that exception decides whether the preference store
 * takes over. The choice is made anew on each call, and no result of an earlier call is
 * remembered.
 */
#include "token_storage.h"

#include "api_exceptions.h"
#include "platform/secure_store.h"
#include "preference_store.h"
#include "utils/logging.h"

#include <QtCore/QDebug>

namespace nimbrel {

using platform::SecureStore;

TokenStorage::TokenStorage(SecureStore* secure, PreferenceStore* preferences)
    : m_secure(secure)
    , m_preferences(preferences)
{
}

// The match is case-sensitive: "no keyring daemon" lets the fallback run, "Keyring locked" does
// not.
bool TokenStorage::allowsFallback(const QString& failureText)
{
    return failureText.contains(QLatin1String("libsecret")) || failureText.contains(QLatin1String("keyring"));
}

// Both callables are taken by value, so they and their captures live in this coroutine's frame
// across its suspensions. The fallback is not even started unless the primary has failed.
template <class T>
QCoro::Task<T> TokenStorage::_withFallback(
    std::function<QCoro::Task<T>()> primary, std::function<QCoro::Task<T>()> fallback)
{
    try {
        auto first = primary();
        co_return co_await std::move(first);
    } catch (const ClientException& e) {
        // The rethrow leaves the coroutine, so the code after the try block is reached only after
        // a failure that allows the fallback.
        if (!allowsFallback(e.text()))
            throw;
    }
    // This stands outside the handler because C++ does not allow co_await inside a catch block.
    auto second = fallback();
    co_return co_await std::move(second);
}

// --- the secure store -------------------------------------------------------

namespace {

[[noreturn]] void throwFailure(const SecureStore::Result& r)
{
    throw SecureStoreException(r.error);
}

SecureStore* requireStore(SecureStore* store)
{
    // The text must keep the word "libsecret": allowsFallback looks for it, and that is how a null
    // store leads to the preference store.
    if (!store)
        throw SecureStoreException(
            QStringLiteral("libsecret secure store unusable: no secure credential store on this system"));
    return store;
}

} // namespace

QCoro::Task<> TokenStorage::secureSave(QString key, QString value)
{
    // requireStore throws inside this coroutine, so a null store surfaces where _withFallback
    // awaits the task, like any other failure.
    auto op = requireStore(m_secure)->write(key, value);
    const SecureStore::Result r = co_await std::move(op);
    if (r.status == SecureStore::Result::Status::Failed)
        throwFailure(r);
}

QCoro::Task<TokenStorage::Read> TokenStorage::secureRead(QString key)
{
    auto op = requireStore(m_secure)->read(key);
    const SecureStore::Result r = co_await std::move(op);
    if (r.status == SecureStore::Result::Status::Failed)
        throwFailure(r);
    // A missing entry is an answer and not a failure: the empty value is returned and the
    // preference store is not asked.
    if (r.status == SecureStore::Result::Status::NotFound)
        co_return Read {std::nullopt, false};
    co_return Read {r.value, false};
}

QCoro::Task<> TokenStorage::secureRemove(QString key)
{
    auto op = requireStore(m_secure)->remove(key);
    const SecureStore::Result r = co_await std::move(op);
    if (r.status == SecureStore::Result::Status::Failed)
        throwFailure(r);
}

// --- the preference store, while the secure store is unusable -------------

QCoro::Task<> TokenStorage::fallbackSave(QString key, QString value)
{
    // Without a preference store a save fails, since the value would otherwise be lost unnoticed.
    if (!m_preferences || !m_preferences->writeString(key, value))
        throw SecureStoreException(QStringLiteral("The preference store could not be written"));
    co_return;
}

QCoro::Task<TokenStorage::Read> TokenStorage::fallbackRead(QString key)
{
    // Without a preference store the read gives an empty value, still marked as coming from the
    // fallback.
    co_return Read {m_preferences ? m_preferences->readString(key) : std::nullopt, true};
}

QCoro::Task<> TokenStorage::fallbackRemove(QString key)
{
    // Without a preference store there is nothing to remove, so that counts as success, unlike in
    // fallbackSave.
    if (m_preferences && !m_preferences->remove(key))
        throw SecureStoreException(QStringLiteral("The preference store could not be written"));
    co_return;
}

// --- the shared rule --------------------------------------------------------

QCoro::Task<> TokenStorage::save(QString key, QString value)
{
    // Each lambda holds its own copy of key and value, but only a pointer to this object, which
    // must therefore outlive the operation.
    auto op = _withFallback<void>(
        [this, key, value] { return secureSave(key, value); }, [this, key, value] { return fallbackSave(key, value); });
    co_await std::move(op);
}

QCoro::Task<TokenStorage::Read> TokenStorage::read(QString key)
{
    auto op = _withFallback<Read>([this, key] { return secureRead(key); }, [this, key] { return fallbackRead(key); });
    co_return co_await std::move(op);
}

QCoro::Task<> TokenStorage::remove(QString key)
{
    auto op
        = _withFallback<void>([this, key] { return secureRemove(key); }, [this, key] { return fallbackRemove(key); });
    co_await std::move(op);
}

namespace {
void logRead(const char* what, bool fromFallback, bool found)
{
    // Never the value itself.
    qCDebug(lcAuth).noquote() << QStringLiteral("[TokenStorage] %1 read from %2: %3")
                                     .arg(QLatin1String(what),
                                         fromFallback ? QStringLiteral("preference storage (fallback)")
                                                      : QStringLiteral("secure storage"),
                                         found ? QStringLiteral("found") : QStringLiteral("not found"));
}
} // namespace

QCoro::Task<> TokenStorage::saveToken(QString token)
{
    auto op = save(kTokenKey, token);
    co_await std::move(op);
}

QCoro::Task<std::optional<QString>> TokenStorage::readToken()
{
    auto op = read(kTokenKey);
    const Read r = co_await std::move(op);
    // The origin of the value is used for this log line only; the caller gets just the value, or
    // nothing when none was found.
    logRead("Token", r.fromFallback, r.value.has_value());
    co_return r.value;
}

QCoro::Task<> TokenStorage::deleteToken()
{
    auto op = remove(kTokenKey);
    co_await std::move(op);
}

QCoro::Task<> TokenStorage::saveSessionCookie(QString cookie)
{
    auto op = save(kSessionCookieKey, cookie);
    co_await std::move(op);
}

QCoro::Task<std::optional<QString>> TokenStorage::readSessionCookie()
{
    auto op = read(kSessionCookieKey);
    const Read r = co_await std::move(op);
    logRead("Session cookie", r.fromFallback, r.value.has_value());
    co_return r.value;
}

QCoro::Task<> TokenStorage::deleteSessionCookie()
{
    auto op = remove(kSessionCookieKey);
    co_await std::move(op);
}

} // namespace nimbrel
