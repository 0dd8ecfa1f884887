#pragma once

#include "facility.h"

#include <QCoro/QCoroTask>

namespace nimbrel::platform {

// The operating system's local user confirmation: a fingerprint or face
// check (fprintd on Linux, Windows Hello on Windows). Coroutine parameters
// are taken by value: the caller's strings may be gone when the system answers.
//
// Implementations answer with a result rather than throwing: a failure of the
// system facility itself (a daemon error, a device that went away) is a
// `PlatformFailure` with a readable text, which callers may turn into "no".
class LocalAuthentication : public PlatformFacility {
public:
    static constexpr Facility kFacility = Facility::LocalAuthentication;

    // How the confirmation is asked for.
    struct Options {
        // Accept biometric methods only: no fall-back to a PIN or password.
        bool biometricOnly = true;
        // Keep the prompt alive when the application loses focus.
        bool stickyAuth = true;
        // Let the system show its own error dialogs (missing enrolment and the like).
        bool useErrorDialogs = true;
        // The confirmation guards a sensitive transaction (no passive face unlock).
        bool sensitiveTransaction = true;
    };

    // The answer to a yes/no question about the device.
    struct Answer {
        bool value = false;
        QString platformError; // non-empty: the facility failed and `value` means nothing

        bool failed() const { return !platformError.isEmpty(); }
        static Answer yes() { return {true, {}}; }
        static Answer no() { return {false, {}}; }
        static Answer failure(QString text) { return {false, std::move(text)}; }
    };

    struct Result {
        // NotEnrolled: the device could check, but no finger (face, …) is enrolled.
        enum class Status { Confirmed, NotConfirmed, NotEnrolled, PlatformFailure };
        Status status = Status::NotConfirmed;
        QString error; // for a platform failure: a readable text

        bool confirmed() const { return status == Status::Confirmed; }
        static Result confirmedResult() { return {Status::Confirmed, {}}; }
        static Result notConfirmed() { return {Status::NotConfirmed, {}}; }
        static Result notEnrolled() { return {Status::NotEnrolled, {}}; }
        static Result failure(QString text) { return {Status::PlatformFailure, std::move(text)}; }
    };

    // Whether the system shows a prompt of its own while it waits (Windows Hello
    // does). When it does not, the application tells the user what to do.
    virtual bool drawsOwnPrompt() const { return true; }

    // Whether a biometric check can be made now (hardware present and enrolled).
    virtual QCoro::Task<Answer> canCheckBiometrics() = 0;
    // Whether the device can confirm its user locally at all.
    virtual QCoro::Task<Answer> isDeviceSupported() = 0;
    // Asks the user to confirm, showing `reason` where the system has a prompt.
    virtual QCoro::Task<Result> authenticate(QString reason, Options options) = 0;
};

} // namespace nimbrel::platform
