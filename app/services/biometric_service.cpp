/*
 * Keeps a sign-in for later use behind the system's biometric check. enable() sets a preference
 * flag and writes name and password to the secure store; isEnabled() and getStoredCredentials()
 * read them back. authenticate() only reports whether the user was confirmed and does not release
 * the credentials, so the caller must ask for the confirmation first and fetch the pair
 * afterwards. The facilities are held as plain pointers that may be null or go away during a wait,
 * which shapes the order of steps in each coroutine.
 */
#include "biometric_service.h"

#include "my_app.h"
#include "platform/local_authentication.h"
#include "platform/platform_registry.h"
#include "platform/secure_store.h"
#include "preference_store.h"
#include "utils/logging.h"
#include "utils/root_owned.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

namespace nimbrel {

using platform::LocalAuthentication;
using platform::SecureStore;

namespace {

// One secure entry: its text, or none when it is missing or cannot be read.
QCoro::Task<std::optional<QString>> readEntry(SecureStore* secure, QString key)
{
    // A missing store, a missing entry and a failed read all look the same to the caller: no
    // value. Only the failed read is logged, with the error and never the value.
    if (!secure)
        co_return std::nullopt;
    auto read = secure->read(key);
    const SecureStore::Result r = co_await std::move(read);
    if (r.status == SecureStore::Result::Status::Ok)
        co_return r.value;
    if (r.status == SecureStore::Result::Status::Failed)
        qCDebug(lcAuth).noquote() << "[BiometricService] Secure store not readable:" << r.error;
    co_return std::nullopt;
}

} // namespace

BiometricService::BiometricService(
    LocalAuthentication* localAuth, SecureStore* secure, PreferenceStore* preferences, QObject* parent)
    : QObject(parent)
    , m_localAuth(localAuth)
    , m_secure(secure)
    , m_preferences(preferences)
{
}

BiometricService* BiometricService::forRoot(MyApp* app)
{
    // Without a registry both facilities are passed as null, which the service accepts: it then
    // reports biometrics as unavailable and finds no stored sign-in.
    const platform::PlatformRegistry* registry = app->registry();
    return rootOwned<BiometricService>(app, registry ? registry->get<LocalAuthentication>() : nullptr,
        registry ? registry->get<SecureStore>() : nullptr, app->preferences());
}

// The coroutines below copy what they need before their first suspension and
// touch no member afterwards (this object may be gone by then); a facility is
// asked again only while it still exists.

QCoro::Task<bool> BiometricService::isAvailable()
{
    LocalAuthentication* localAuth = m_localAuth;
    if (!localAuth)
        co_return false;
    // Taken before the first suspension, because the plain pointer cannot show afterwards whether
    // the facility still exists. It is tested before localAuth is used a second time.
    const auto facilityAlive = localAuth->alive();
    auto biometrics = localAuth->canCheckBiometrics();
    const LocalAuthentication::Answer canCheck = co_await std::move(biometrics);
    if (canCheck.failed())
        co_return false;
    // A yes settles it with one question. A no that is not a failure leads on to
    // isDeviceSupported(), so a device without usable biometrics can still count as available.
    if (canCheck.value)
        co_return true;
    if (!facilityAlive)
        co_return false;
    auto supported = localAuth->isDeviceSupported();
    const LocalAuthentication::Answer device = co_await std::move(supported);
    co_return !device.failed() && device.value;
}

QCoro::Task<bool> BiometricService::isEnabled()
{
    try {
        // Anything but a stored true ends here, before the secure store is touched.
        if (!m_preferences || m_preferences->readBool(kEnabledKey) != true)
            co_return false;
        // The flag alone is not enough: enable() sets it before the entries are written, so it can
        // be true with no usable pair behind it.
        auto stored = getStoredCredentials();
        const std::optional<Credentials> credentials = co_await std::move(stored);
        co_return credentials.has_value();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> BiometricService::enable(QString nickname, QString password)
{
    SecureStore* secure = m_secure;
    try {
        // Written first and kept even when there is no secure store. isEnabled() still answers
        // false in that case, because it finds no credentials.
        if (m_preferences)
            m_preferences->writeBool(kEnabledKey, true);
        if (!secure)
            co_return;
        const auto storeAlive = secure->alive();
        auto writeName = secure->write(kNicknameKey, nickname);
        const SecureStore::Result name = co_await std::move(writeName);
        // The store may have gone while the name was being written; calling it again would use a
        // dead pointer.
        if (!storeAlive)
            co_return;
        auto writePassword = secure->write(kPasswordKey, password);
        const SecureStore::Result pass = co_await std::move(writePassword);
        // One line covers both writes: it shows the name's error if there is one, otherwise the
        // password's.
        if (name.status == SecureStore::Result::Status::Failed || pass.status == SecureStore::Result::Status::Failed)
            qCDebug(lcAuth).noquote() << "[BiometricService] Could not remember the sign-in:"
                                      << (name.error.isEmpty() ? pass.error : name.error);
    } catch (...) {
        // Remembering the sign-in is a convenience: never a failure.
    }
}

bool BiometricService::needsOwnPrompt() const
{
    // Without a local authentication facility the answer is false, as there is nothing to prompt
    // for.
    return m_localAuth && !m_localAuth->drawsOwnPrompt();
}

QCoro::Task<bool> BiometricService::authenticate()
{
    LocalAuthentication* localAuth = m_localAuth;
    // Cleared before the first return, so a text from an earlier attempt cannot be taken for the
    // reason of this one.
    m_lastFailureText.clear();
    if (!localAuth)
        co_return false;
    // The service may be destroyed while the system prompt is open. The outcome is still returned
    // then, but the failure text is written only if the object is still there.
    QPointer<BiometricService> self(this);
    try {
        LocalAuthentication::Options options;
        options.biometricOnly = true;
        options.stickyAuth = true;
        options.useErrorDialogs = true;
        options.sensitiveTransaction = true;
        auto ask = localAuth->authenticate(kReason, options);
        const LocalAuthentication::Result result = co_await std::move(ask);
        if (result.status == LocalAuthentication::Result::Status::PlatformFailure)
            qCDebug(lcAuth).noquote() << "[BiometricService] Confirmation failed:" << result.error;
        if (result.status == LocalAuthentication::Result::Status::NotEnrolled && self)
            self->m_lastFailureText = kNotEnrolled;
        co_return result.confirmed();
    } catch (...) {
        // An exception counts as not confirmed, so an error can never let the user through.
        co_return false;
    }
}

QCoro::Task<std::optional<BiometricService::Credentials>> BiometricService::getStoredCredentials()
{
    SecureStore* secure = m_secure;
    if (!secure)
        co_return std::nullopt;
    const auto storeAlive = secure->alive();
    try {
        auto readName = readEntry(secure, kNicknameKey);
        const std::optional<QString> nickname = co_await std::move(readName);
        // A missing name ends the reading at once, so the password is fetched only when it can
        // complete a pair. The same test keeps a vanished store from being called again.
        if (!nickname || !storeAlive)
            co_return std::nullopt;
        auto readPassword = readEntry(secure, kPasswordKey);
        const std::optional<QString> password = co_await std::move(readPassword);
        if (!password)
            co_return std::nullopt;
        co_return Credentials {*nickname, *password};
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace nimbrel
