#pragma once

#include "platform/local_authentication.h"

#include <QtDBus/QDBusConnection>

#include <chrono>

namespace nimbrel::host {

// Local authentication through fprintd on the system D-Bus
// (net.reactivated.Fprint): the default fingerprint reader confirms the user
// who runs the program.
//
// - canCheckBiometrics: fprintd answers, has a default reader, and the user
//   has at least one enrolled finger. No bus, no fprintd, no reader or no
//   enrolled finger all answer "no"; other daemon errors are platform failures.
// - isDeviceSupported: the same answer. This implementation cannot tell
//   whether the session has a screen lock, and a reader without an enrolled
//   finger cannot confirm anybody, so only a usable reader counts.
// - authenticate: Claim, VerifyStart("any"), wait for a final VerifyStatus,
//   VerifyStop, Release. fprintd has no prompt of its own: the reason is only
//   logged, and the reader simply waits for a finger. Only the fingerprint is
//   used (there is no other method to fall back to); the check does not depend
//   on window focus; a reader that goes away or an unknown daemon error is a
//   platform failure.
//
// Every call is asynchronous: nothing blocks the UI thread on the bus.
class FprintdLocalAuthentication final : public platform::LocalAuthentication {
public:
    // Gives up waiting for a finger after this long (the user did not confirm).
    static constexpr std::chrono::milliseconds kVerifyTimeout {60000};

    explicit FprintdLocalAuthentication(
        QDBusConnection bus = QDBusConnection::systemBus(), std::chrono::milliseconds verifyTimeout = kVerifyTimeout);

    QString implementationName() const override;
    // The reader has no screen: the client says "touch the reader".
    bool drawsOwnPrompt() const override { return false; }
    QCoro::Task<Answer> canCheckBiometrics() override;
    QCoro::Task<Answer> isDeviceSupported() override;
    QCoro::Task<Result> authenticate(QString reason, Options options) override;

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_verifyTimeout;
};

} // namespace nimbrel::host
