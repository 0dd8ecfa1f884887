#pragma once

#include "facility.h"

#include <QCoro/QCoroTask>

namespace nimbrel::platform {

// The operating system's desktop notification facility (the freedesktop
// notification service on Linux, toast notifications on Windows).
class DesktopNotifications : public PlatformFacility {
public:
    static constexpr Facility kFacility = Facility::DesktopNotifications;

    // Whether a missing Start-menu shortcut (needed on Windows before an
    // application may raise notifications) is created.
    enum class ShortcutPolicy { RequireCreate, RequireNoCreate, Ignore };

    struct Alert {
        QString id; // a unique identifier of the alert
        QString title;
        QString body;
        bool silent = false;
    };

    // Sets the notifier up for `applicationName`; false when it cannot be used.
    virtual QCoro::Task<bool> initialize(QString applicationName, ShortcutPolicy policy) = 0;
    // Shows one alert; false when the system did not take it.
    virtual QCoro::Task<bool> show(Alert alert) = 0;
};

} // namespace nimbrel::platform
