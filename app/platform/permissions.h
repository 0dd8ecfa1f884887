#pragma once

#include "facility.h"

#include <QCoro/QCoroTask>

namespace nimbrel::platform {

// The operating system's permission facility.
class Permissions : public PlatformFacility {
public:
    static constexpr Facility kFacility = Facility::Permissions;

    enum class Permission { Notification, Microphone, Camera, Storage };
    enum class Status { Granted, Denied, PermanentlyDenied, Restricted, Limited, Provisional };

    virtual QCoro::Task<Status> status(Permission permission) = 0;
    // Asks the user where the system asks; completes with the outcome.
    virtual QCoro::Task<Status> request(Permission permission) = 0;
};

} // namespace nimbrel::platform
