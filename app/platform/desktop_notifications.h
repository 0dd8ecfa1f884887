#pragma once

#include "facility.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace nimbrel::platform {

// The operating system's desktop notification facility (the freedesktop
// notification service on Linux, toast notifications on Windows).
//
// An alert may offer actions (buttons). The facility shows them where the
// system can (a service without action support shows the alert without them)
// and reports the one the user picks to the handler the client names: the
// interface stays free of moc, as the other facilities that call the client.
class DesktopNotifications : public PlatformFacility {
public:
    static constexpr Facility kFacility = Facility::DesktopNotifications;

    // Whether a missing Start-menu shortcut (needed on Windows before an
    // application may raise notifications) is created.
    enum class ShortcutPolicy { RequireCreate, RequireNoCreate, Ignore };

    // A button of an alert: `key` comes back when it is picked, `label` is shown.
    struct Action {
        QString key;
        QString label;
        friend bool operator==(const Action&, const Action&) = default;
    };

    struct Alert {
        QString id; // a unique identifier of the alert
        QString title;
        QString body;
        bool silent = false;
        QList<Action> actions; // in the order they are shown
    };

    // Called with the alert's `id` and the picked action's `key`.
    using ActionHandler = std::function<void(const QString& alertId, const QString& actionKey)>;

    // Sets the notifier up for `applicationName`; false when it cannot be used.
    virtual QCoro::Task<bool> initialize(QString applicationName, ShortcutPolicy policy) = 0;
    // Shows one alert; false when the system did not take it.
    virtual QCoro::Task<bool> show(Alert alert) = 0;

    // Names the client's handler of picked actions; it is called on
    // `context`'s thread and no longer once `context` is gone. A later handler
    // replaces an earlier one; a null context or handler names none.
    virtual void setActionHandler(QObject* context, ActionHandler handler) = 0;
    // Whether the alerts shown from now on carry their actions (known once set up).
    virtual bool showsActions() const = 0;
};

} // namespace nimbrel::platform
