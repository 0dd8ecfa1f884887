#pragma once

// A local-authentication facility whose answers a test sets: there is no
// fingerprint reader or Windows Hello on the test machines. It answers after
// a turn of the event loop, as the system facilities do.

#include "platform/local_authentication.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <stdexcept>

namespace nimbrel::test {

class ScriptedLocalAuthentication final : public platform::LocalAuthentication {
public:
    Answer biometrics = Answer::no();
    Answer device = Answer::no();
    Result outcome = Result::notConfirmed();
    // Throws a failure that is not the platform's own from the first question.
    bool throwFromBiometrics = false;
    bool throwFromAuthenticate = false;

    // What the last prompt was asked with, and how many prompts there were.
    QString lastReason;
    Options lastOptions;
    int prompts = 0;

    QString implementationName() const override { return QStringLiteral("scripted"); }

    QCoro::Task<Answer> canCheckBiometrics() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (throwFromBiometrics)
            throw std::runtime_error("local authentication crashed");
        co_return biometrics;
    }
    QCoro::Task<Answer> isDeviceSupported() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return device;
    }
    QCoro::Task<Result> authenticate(QString reason, Options options) override
    {
        ++prompts;
        lastReason = reason;
        lastOptions = options;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (throwFromAuthenticate)
            throw std::runtime_error("prompt crashed");
        co_return outcome;
    }
};

} // namespace nimbrel::test
