/*
 * Confirms a user by fingerprint through D-Bus calls to fprintd, each awaited in a coroutine. Both
 * the enrolment check and authenticate() begin with defaultDevice(), whose object path addresses
 * the later calls. Authentication then claims the reader, subscribes to its status signal, starts
 * the verification and waits for a final status, and afterwards undoes these steps.
 * meansUnavailable() separates a system without a usable reader from a daemon that failed.
 */
#include "fprintd_local_authentication.h"
#include "host_logging.h"

#include <QtCore/QDebug>
#include <QtCore/QObject>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>

#include <QCoro/QCoroSignal>

#include <optional>

namespace nimbrel::host {

namespace {

const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kManagerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
// An empty user name means "the caller" to fprintd.
const QString kCaller;
// Limits the wait for one method reply to 10 seconds; the wait for a finger has its own limit, the
// verify timeout.
constexpr int kCallTimeoutMs = 10000;

// Errors that only say "nothing usable here".
bool meansUnavailable(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.Spawn.ServiceNotFound")
        || errorName == QLatin1String("net.reactivated.Fprint.Error.NoSuchDevice")
        || errorName == QLatin1String("net.reactivated.Fprint.Error.NoEnrolledPrints");
}

QString describe(const QDBusMessage& reply)
{
    return QStringLiteral("fprintd: ") + reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

// One method call, answered without blocking.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, kCallTimeoutMs));
    // A call may already be finished here, for instance one that could not be sent, and its reply
    // is then read without suspending.
    if (!watcher.isFinished()) {
        auto finished = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        co_await std::move(finished);
    }
    co_return watcher.reply();
}

QDBusMessage method(const QString& path, const QString& interface, const QString& name, const QVariantList& args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, name);
    message.setArguments(args);
    return message;
}

// Holds one of three outcomes: a path when a reader was found, an error when the lookup failed, or
// neither when there is no reader. The path is unset in the last two, so callers test the error
// first; otherwise a failed daemon would pass for a missing reader.
struct Device {
    std::optional<QString> path; // none: no reader
    QString error; // a platform failure
};

QCoro::Task<Device> defaultDevice(QDBusConnection bus)
{
    // Without a connection there is no reader to report, which is not an error:
    // canCheckBiometrics() then answers no.
    if (!bus.isConnected())
        co_return Device {};
    auto ask = call(bus, method(kManagerPath, kManagerInterface, QStringLiteral("GetDefaultDevice")));
    const QDBusMessage reply = co_await std::move(ask);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (meansUnavailable(reply.errorName()))
            co_return Device {};
        co_return Device {std::nullopt, describe(reply)};
    }
    // constFirst() needs at least one argument, so an empty reply becomes an error before it is
    // read.
    if (reply.arguments().isEmpty())
        co_return Device {std::nullopt, QStringLiteral("fprintd: GetDefaultDevice answered nothing")};
    co_return Device {reply.arguments().constFirst().value<QDBusObjectPath>().path(), {}};
}

// Receives the reader's verification progress until a final status arrives.
class VerifyListener : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The final status, once it has arrived (it may come before anyone waits).
    std::optional<QString> result;

public Q_SLOTS:
    void onStatus(const QString& status, bool done)
    {
        // Reports with done unset are only progress and are skipped. The first final status wins;
        // a later one neither replaces it nor emits again.
        if (!done || result)
            return;
        // Stored before the signal, so that a coroutine resumed by it already finds the value.
        result = status;
        Q_EMIT finished(status);
    }

Q_SIGNALS:
    void finished(const QString& result);
};

} // namespace

FprintdLocalAuthentication::FprintdLocalAuthentication(QDBusConnection bus, std::chrono::milliseconds verifyTimeout)
    : m_bus(std::move(bus))
    , m_verifyTimeout(verifyTimeout)
{
}

QString FprintdLocalAuthentication::implementationName() const
{
    return QStringLiteral("fprintd");
}

QCoro::Task<platform::LocalAuthentication::Answer> FprintdLocalAuthentication::canCheckBiometrics()
{
    // A copy in the coroutine's own frame, so the steps after a suspension do not go back to the
    // member.
    const QDBusConnection bus = m_bus;
    auto find = defaultDevice(bus);
    const Device device = co_await std::move(find);
    if (!device.error.isEmpty())
        co_return Answer::failure(device.error);
    if (!device.path)
        co_return Answer::no();
    auto list = call(bus, method(*device.path, kDeviceInterface, QStringLiteral("ListEnrolledFingers"), {kCaller}));
    const QDBusMessage reply = co_await std::move(list);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (meansUnavailable(reply.errorName()))
            co_return Answer::no();
        co_return Answer::failure(describe(reply));
    }
    // An empty list of fingers means no; a list with a single name in it is enough for yes.
    const bool enrolled = !reply.arguments().isEmpty() && !reply.arguments().constFirst().toStringList().isEmpty();
    co_return enrolled ? Answer::yes() : Answer::no();
}

QCoro::Task<platform::LocalAuthentication::Answer> FprintdLocalAuthentication::isDeviceSupported()
{
    auto check = canCheckBiometrics();
    co_return co_await std::move(check);
}

QCoro::Task<platform::LocalAuthentication::Result> FprintdLocalAuthentication::authenticate(
    QString reason, Options options)
{
    Q_UNUSED(options); // fingerprint only, independent of focus, no dialogs of its own
    const QDBusConnection bus = m_bus;
    const auto verifyTimeout = m_verifyTimeout;
    auto find = defaultDevice(bus);
    const Device device = co_await std::move(find);
    if (!device.error.isEmpty())
        co_return Result::failure(device.error);
    if (!device.path)
        co_return Result::failure(QStringLiteral("fprintd: no fingerprint reader"));
    const QString path = *device.path;
    qCDebug(lcPlatform).noquote() << "[LocalAuthentication] Waiting for a finger on the reader:" << reason;

    // fprintd verifies only for the client that has claimed the reader. A refused claim can return
    // at once, since there is nothing yet to unsubscribe or release.
    auto claim = call(bus, method(path, kDeviceInterface, QStringLiteral("Claim"), {kCaller}));
    const QDBusMessage claimed = co_await std::move(claim);
    if (claimed.type() == QDBusMessage::ErrorMessage)
        co_return Result::failure(describe(claimed));

    // Subscribed before VerifyStart is sent: a status may arrive while that call's reply is still
    // awaited, and would be lost if the subscription came later.
    VerifyListener listener;
    QDBusConnection(bus).connect(
        kService, path, kDeviceInterface, QStringLiteral("VerifyStatus"), &listener, SLOT(onStatus(QString, bool)));

    Result result = Result::notConfirmed();
    auto start = call(bus, method(path, kDeviceInterface, QStringLiteral("VerifyStart"), {QStringLiteral("any")}));
    const QDBusMessage started = co_await std::move(start);
    if (started.type() == QDBusMessage::ErrorMessage) {
        // Tested ahead of meansUnavailable(), which also accepts this name and would reduce it to
        // a plain "not confirmed".
        if (started.errorName() == QLatin1String("net.reactivated.Fprint.Error.NoEnrolledPrints"))
            result = Result::notEnrolled();
        else if (meansUnavailable(started.errorName()))
            result = Result::notConfirmed();
        else
            result = Result::failure(describe(started));
    } else {
        // The listener emits its signal once. If the final status came in before the reply to
        // VerifyStart, waiting now would last the whole timeout for a signal that has already
        // passed.
        if (!listener.result) {
            auto outcome = qCoro(&listener, &VerifyListener::finished, verifyTimeout);
            co_await std::move(outcome);
        }
        // The stored status decides, not the value of the wait; after a timeout it is still empty.
        const std::optional<QString> status = listener.result;
        // No status: nobody touched the reader in time.
        if (!status || *status == QLatin1String("verify-no-match"))
            result = Result::notConfirmed();
        else if (*status == QLatin1String("verify-match"))
            result = Result::confirmedResult();
        else
            result = Result::failure(QStringLiteral("fprintd: verification ended with ") + *status);
        // Needed after a match as well as after a timeout, because fprintd keeps a verification
        // open until it is stopped. The reply is dropped, so an error here does not change the
        // result.
        auto stop = call(bus, method(path, kDeviceInterface, QStringLiteral("VerifyStop")));
        co_await std::move(stop);
    }
    // Reached whether or not the verification started. The listener is local to this coroutine, so
    // the subscription ends with its use.
    QDBusConnection(bus).disconnect(
        kService, path, kDeviceInterface, QStringLiteral("VerifyStatus"), &listener, SLOT(onStatus(QString, bool)));
    // Pairs with the claim, so that other programs can use the reader again. It comes last because
    // stopping the verification still requires the claim, and its reply leaves the result as it
    // is.
    auto release = call(bus, method(path, kDeviceInterface, QStringLiteral("Release")));
    co_await std::move(release);
    co_return result;
}

} // namespace nimbrel::host

#include "fprintd_local_authentication.moc"
