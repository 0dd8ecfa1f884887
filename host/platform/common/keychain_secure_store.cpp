#include "keychain_secure_store.h"

#include <QtCore/QPointer>
#ifndef Q_OS_WIN
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>
#endif

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <chrono>

namespace nimbrel::host {

namespace {

using namespace std::chrono_literals;
// An answer takes milliseconds; a store that needs the user (an unlock
// prompt) or hangs is treated as unusable after this long.
constexpr auto kAnswerTimeout = 30s;

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service))
{
}

QString KeychainSecureStore::implementationName() const
{
#ifdef Q_OS_WIN
    return QStringLiteral("QtKeychain/Credential Manager");
#else
    return QStringLiteral("QtKeychain/libsecret");
#endif
}

bool KeychainSecureStore::isUnusableStoreFailure(int keychainError, const QString& text)
{
    switch (keychainError) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return true;
    case QKeychain::OtherError:
        // No session bus ("Cannot autolaunch D-Bus without X11 $DISPLAY", "…dbus…"),
        // no secret service ("The name org.freedesktop.secrets was not provided…"),
        // a locked collection ("Object does not exist at path …/collection/login").
        return text.contains(QLatin1String("D-Bus"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("DBus"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("org.freedesktop.secrets"))
            || (text.contains(QLatin1String("Object does not exist at path"))
                && text.contains(QLatin1String("/collection")))
            || text.contains(QLatin1String("is locked"), Qt::CaseInsensitive);
    default:
        return false;
    }
}

QString KeychainSecureStore::describeFailure(int keychainError, const QString& text)
{
#ifdef Q_OS_WIN
    Q_UNUSED(keychainError);
    return QStringLiteral("Credential Manager: ") + text;
#else
    if (isUnusableStoreFailure(keychainError, text))
        return QStringLiteral("libsecret secure store unusable: ") + text;
    return QStringLiteral("Secure store failure: ") + text;
#endif
}

namespace {

// Runs one job to its end; false when it did not answer in time.
QCoro::Task<bool> finish(QKeychain::Job* job)
{
    auto done = qCoro(job, &QKeychain::Job::finished, kAnswerTimeout);
    job->start();
    const auto finished = co_await std::move(done);
    co_return finished.has_value();
}

#ifndef Q_OS_WIN
// libsecret answers "not found" for a read when there is no secret service or
// the collection is locked, so a missing entry needs a second look before it
// counts as missing. Empty when the store is usable; else why it is not.
QString whyUnusable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("no D-Bus session bus");
    const QString service = QStringLiteral("org.freedesktop.secrets");
    QDBusConnectionInterface* names = bus.interface();
    if (!names->isServiceRegistered(service).value()) {
        const QDBusReply<QStringList> activatable = names->call(QStringLiteral("ListActivatableNames"));
        if (!activatable.isValid() || !activatable.value().contains(service))
            return QStringLiteral("no secret service on the session bus");
    }
    QDBusMessage get
        = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/secrets/aliases/default"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QStringLiteral("no default collection in the secret service");
    if (reply.arguments().constFirst().value<QDBusVariant>().variant().toBool())
        return QStringLiteral("the default collection is locked");
    return {};
}
#endif

platform::SecureStore::Result timedOut()
{
    return platform::SecureStore::Result::failed(
        QStringLiteral("libsecret secure store unusable: no answer within 30 seconds"));
}

} // namespace

QCoro::Task<platform::SecureStore::Result> KeychainSecureStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    auto run = finish(&job);
    if (!co_await std::move(run))
        co_return timedOut();
    if (job.error() == QKeychain::NoError)
        co_return Result::ok(job.textData());
    if (job.error() == QKeychain::EntryNotFound) {
#ifndef Q_OS_WIN
        if (const QString why = whyUnusable(); !why.isEmpty())
            co_return Result::failed(QStringLiteral("libsecret secure store unusable: ") + why);
#endif
        co_return Result::notFound();
    }
    co_return Result::failed(describeFailure(job.error(), job.errorString()));
}

QCoro::Task<platform::SecureStore::Result> KeychainSecureStore::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    auto run = finish(&job);
    if (!co_await std::move(run))
        co_return timedOut();
    if (job.error() == QKeychain::NoError)
        co_return Result::ok();
    co_return Result::failed(describeFailure(job.error(), job.errorString()));
}

QCoro::Task<platform::SecureStore::Result> KeychainSecureStore::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    auto run = finish(&job);
    if (!co_await std::move(run))
        co_return timedOut();
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) {
#ifndef Q_OS_WIN
        // Without a usable store libsecret "removes" nothing and says fine; the
        // copy kept in the other store while this one was unusable must go too.
        if (const QString why = whyUnusable(); !why.isEmpty())
            co_return Result::failed(QStringLiteral("libsecret secure store unusable: ") + why);
#endif
        co_return Result::ok();
    }
    co_return Result::failed(describeFailure(job.error(), job.errorString()));
}

} // namespace nimbrel::host
