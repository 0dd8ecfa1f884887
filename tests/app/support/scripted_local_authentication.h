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
    // Whether the system would show its own prompt (Windows Hello does, fprintd does not).
    bool ownPrompt = true;
    // How long the user takes to answer a prompt.
    std::chrono::milliseconds promptDelay {1};

    // What the last prompt was asked with, and how many prompts there were.
    QString lastReason;
    Options lastOptions;
    int prompts = 0;

    QString implementationName() const override { return QStringLiteral("scripted"); }
    bool drawsOwnPrompt() const override { return ownPrompt; }

    // The answers are taken when asked: the facility may be gone by the time
    // the turn of the event loop is over.
    QCoro::Task<Answer> canCheckBiometrics() override
    {
        const bool fail = throwFromBiometrics;
        const Answer answer = biometrics;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (fail)
            throw std::runtime_error("local authentication crashed");
        co_return answer;
    }
    QCoro::Task<Answer> isDeviceSupported() override
    {
        const Answer answer = device;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return answer;
    }
    QCoro::Task<Result> authenticate(QString reason, Options options) override
    {
        ++prompts;
        lastReason = reason;
        lastOptions = options;
        const bool fail = throwFromAuthenticate;
        const Result answer = outcome;
        co_await QCoro::sleepFor(promptDelay);
        if (fail)
            throw std::runtime_error("prompt crashed");
        co_return answer;
    }
};

} // namespace nimbrel::test
