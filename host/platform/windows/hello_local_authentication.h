#pragma once

#include "platform/local_authentication.h"

#include <QtCore/QPointer>
#include <QtGui/QWindow>

namespace nimbrel::host {

// Local authentication through Windows Hello
// (Windows.Security.Credentials.UI.UserConsentVerifier).
//
// - canCheckBiometrics and isDeviceSupported: CheckAvailabilityAsync answers
//   Available. Windows Hello covers the fingerprint, the face and the Hello PIN
//   alike and does not say which one the user set up, so both questions get the
//   same answer: DeviceNotPresent, NotConfiguredForUser and DisabledByPolicy
//   are "no"; DeviceBusy and errors of the call are platform failures.
// - authenticate: RequestVerificationForWindowAsync, so the prompt belongs to
//   the program's window and stays up when the window loses focus; Windows
//   shows its own error dialogs. Windows decides which of the user's Hello
//   methods the prompt offers: the client offers no fall-back of its own.
//   Verified confirms; Canceled and RetriesExhausted are "not confirmed"; the
//   other outcomes are platform failures.
//
// The WinRT operations complete on a thread of the system's pool; their
// outcome is handed back to the UI thread before the coroutine resumes.
class HelloLocalAuthentication final : public platform::LocalAuthentication {
public:
    explicit HelloLocalAuthentication(QWindow* window);

    QString implementationName() const override;
    QCoro::Task<Answer> canCheckBiometrics() override;
    QCoro::Task<Answer> isDeviceSupported() override;
    QCoro::Task<Result> authenticate(QString reason, Options options) override;

private:
    QPointer<QWindow> m_window;
};

} // namespace nimbrel::host
