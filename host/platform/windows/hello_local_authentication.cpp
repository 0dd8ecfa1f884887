/*
 * Asks Windows whether the user can be verified, and runs the verification itself, as coroutines
 * that leave the UI thread free. Both paths start a WinRT operation, pass it to a shared wait
 * together with a result object in their own coroutine frame, and read that object after resuming.
 * The operation's handler runs on a system thread and posts the outcome to the result object's
 * thread, where storing it emits the signal that resumes the coroutine. Callers must look at the
 * error text before the value, because a failed operation stores a number as well.
 */
#include "hello_local_authentication.h"

#include <QtCore/QDebug>
#include <QtCore/QObject>

#include <QCoro/QCoroSignal>

#include <windows.h>

#include <UserConsentVerifierInterop.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.Security.Credentials.UI.h>

#include <optional>

namespace nimbrel::host {

namespace {

using winrt::Windows::Foundation::AsyncStatus;
using winrt::Windows::Foundation::IAsyncOperation;
using winrt::Windows::Security::Credentials::UI::UserConsentVerificationResult;
using winrt::Windows::Security::Credentials::UI::UserConsentVerifier;
using winrt::Windows::Security::Credentials::UI::UserConsentVerifierAvailability;

// Carries the outcome of one WinRT operation from the pool thread to the UI thread.
class Completion : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Empty until finish() has run, which is how await() knows whether it still has to wait.
    std::optional<int> value; // the operation's enumeration value
    QString error; // set when the operation failed

    void finish(int outcome, QString failure)
    {
        // Both fields are stored before the signal goes out, because the waiting coroutine reads
        // them as soon as it resumes.
        value = outcome;
        error = std::move(failure);
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

// Waits for `operation` without blocking the UI thread; the enumeration value
// lands in `completion`.
template <class T> QCoro::Task<> await(IAsyncOperation<T> operation, Completion* completion)
{
    // The Completion belongs to the caller's coroutine frame and can vanish while Windows is still
    // working. The guarded pointer turns null then, and the posted call checks it again before
    // touching the object.
    QPointer<Completion> target(completion);
    operation.Completed([target](const IAsyncOperation<T>& op, AsyncStatus status) {
        // No case in the switches below has the value -1. It stays when the operation fails, and
        // the failure text is then never empty.
        int outcome = -1;
        QString failure;
        try {
            // Results can be fetched only from a completed operation. Other endings report their
            // status number: a cancelled operation has status 2 and gives "the request ended with
            // status 2".
            if (status == AsyncStatus::Completed)
                outcome = static_cast<int>(op.GetResults());
            else
                failure
                    = QStringLiteral("Windows Hello: the request ended with status %1").arg(static_cast<int>(status));
        } catch (const winrt::hresult_error& e) {
            // GetResults reports its failure by throwing. The exception becomes text here so that
            // the post below still happens; without it the coroutine would wait forever.
            failure = QStringLiteral("Windows Hello: ") + QString::fromWCharArray(e.message().c_str());
        }
        QMetaObject::invokeMethod(
            target.data(),
            [target, outcome, failure] {
                if (target)
                    target->finish(outcome, failure);
            },
            Qt::QueuedConnection);
    });
    // The outcome arrives through the event queue of this same thread, so finish() cannot run
    // between this test and the wait, and the signal is not missed.
    if (!completion->value) {
        auto finished = qCoro(completion, &Completion::finished);
        co_await std::move(finished);
    }
}

QCoro::Task<platform::LocalAuthentication::Answer> availability()
{
    Completion completion;
    try {
        // The call itself can throw before there is an operation to wait for; the catch below
        // turns that into a failure answer. Errors of the running operation come back through the
        // Completion instead.
        auto operation = UserConsentVerifier::CheckAvailabilityAsync();
        auto wait = await(operation, &completion);
        co_await std::move(wait);
    } catch (const winrt::hresult_error& e) {
        co_return platform::LocalAuthentication::Answer::failure(
            QStringLiteral("Windows Hello: ") + QString::fromWCharArray(e.message().c_str()));
    }
    if (!completion.error.isEmpty())
        co_return platform::LocalAuthentication::Answer::failure(completion.error);
    // The value is present here: the wait ends only after finish() has stored it, and a failed
    // operation has already returned above.
    switch (static_cast<UserConsentVerifierAvailability>(*completion.value)) {
    case UserConsentVerifierAvailability::Available:
        co_return platform::LocalAuthentication::Answer::yes();
    case UserConsentVerifierAvailability::DeviceNotPresent:
    case UserConsentVerifierAvailability::NotConfiguredForUser:
    case UserConsentVerifierAvailability::DisabledByPolicy:
        co_return platform::LocalAuthentication::Answer::no();
    case UserConsentVerifierAvailability::DeviceBusy:
        co_return platform::LocalAuthentication::Answer::failure(QStringLiteral("Windows Hello: the device is busy"));
    }
    // Reached only for a value that none of the cases names.
    co_return platform::LocalAuthentication::Answer::failure(QStringLiteral("Windows Hello: unknown availability"));
}

} // namespace

HelloLocalAuthentication::HelloLocalAuthentication(QWindow* window)
    : m_window(window)
{
}

QString HelloLocalAuthentication::implementationName() const
{
    return QStringLiteral("Windows Hello");
}

QCoro::Task<platform::LocalAuthentication::Answer> HelloLocalAuthentication::canCheckBiometrics()
{
    auto check = availability();
    co_return co_await std::move(check);
}

QCoro::Task<platform::LocalAuthentication::Answer> HelloLocalAuthentication::isDeviceSupported()
{
    auto check = availability();
    co_return co_await std::move(check);
}

QCoro::Task<platform::LocalAuthentication::Result> HelloLocalAuthentication::authenticate(
    QString reason, Options options)
{
    Q_UNUSED(options); // Windows owns the prompt: its methods, its dialogs, its focus handling
    // The guarded pointer is null once the window is gone. The request then takes the branch
    // without an owner window instead of failing.
    const HWND hwnd = m_window ? reinterpret_cast<HWND>(m_window->winId()) : nullptr;
    Completion completion;
    try {
        // QString and wchar_t both use 16-bit units on Windows, so the text is passed without
        // conversion, with its length in units.
        const winrt::hstring message(
            reinterpret_cast<const wchar_t*>(reason.utf16()), static_cast<uint32_t>(reason.size()));
        // Starts out holding nothing, because the interop call below writes the new operation
        // straight into it.
        IAsyncOperation<UserConsentVerificationResult> operation {nullptr};
        if (hwnd) {
            auto interop = winrt::get_activation_factory<UserConsentVerifier, IUserConsentVerifierInterop>();
            // The interop interface reports errors as an HRESULT. Turning a bad one into an
            // exception lets the one catch below serve both branches.
            winrt::check_hresult(
                interop->RequestVerificationForWindowAsync(hwnd, reinterpret_cast<HSTRING>(winrt::get_abi(message)),
                    winrt::guid_of<IAsyncOperation<UserConsentVerificationResult>>(), winrt::put_abi(operation)));
        } else {
            operation = UserConsentVerifier::RequestVerificationAsync(message);
        }
        auto wait = await(operation, &completion);
        co_await std::move(wait);
    } catch (const winrt::hresult_error& e) {
        co_return Result::failure(QStringLiteral("Windows Hello: ") + QString::fromWCharArray(e.message().c_str()));
    }
    if (!completion.error.isEmpty())
        co_return Result::failure(completion.error);
    switch (static_cast<UserConsentVerificationResult>(*completion.value)) {
    case UserConsentVerificationResult::Verified:
        co_return Result::confirmedResult();
    case UserConsentVerificationResult::Canceled:
    // Using up the attempts counts like a cancelled prompt: the user was asked and not confirmed,
    // which is an answer and not a platform failure.
    case UserConsentVerificationResult::RetriesExhausted:
        co_return Result::notConfirmed();
    case UserConsentVerificationResult::DeviceNotPresent:
        co_return Result::failure(QStringLiteral("Windows Hello: no device"));
    case UserConsentVerificationResult::NotConfiguredForUser:
        co_return Result::failure(QStringLiteral("Windows Hello: not set up for this user"));
    case UserConsentVerificationResult::DisabledByPolicy:
        co_return Result::failure(QStringLiteral("Windows Hello: disabled by policy"));
    case UserConsentVerificationResult::DeviceBusy:
        co_return Result::failure(QStringLiteral("Windows Hello: the device is busy"));
    }
    co_return Result::failure(QStringLiteral("Windows Hello: unknown outcome"));
}

} // namespace nimbrel::host

#include "hello_local_authentication.moc"
