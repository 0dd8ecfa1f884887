#pragma once

#include "facility.h"

#include <QCoro/QCoroTask>

namespace nimbrel::platform {

// The operating system's secure credential store (libsecret on Linux, the
// Credential Manager on Windows). Coroutine parameters are taken by value:
// the caller's strings may be gone when the store answers.
class SecureStore : public PlatformFacility {
public:
    static constexpr Facility kFacility = Facility::SecureCredentialStore;

    struct Result {
        enum class Status { Ok, NotFound, Failed };
        Status status = Status::Failed;
        QString value; // the secret, for a successful read
        // For a failure: a readable text. A store that cannot be used at all
        // (no session bus, no secret service, a locked collection) says
        // "libsecret" in it, so callers can fall back to another store.
        QString error;

        static Result ok(QString value = {}) { return {Status::Ok, std::move(value), {}}; }
        static Result notFound() { return {Status::NotFound, {}, {}}; }
        static Result failed(QString error) { return {Status::Failed, {}, std::move(error)}; }
    };

    virtual QCoro::Task<Result> read(QString key) = 0;
    virtual QCoro::Task<Result> write(QString key, QString value) = 0;
    // Removing a missing entry is a success.
    virtual QCoro::Task<Result> remove(QString key) = 0;
};

} // namespace nimbrel::platform
