#pragma once

#include "platform/desktop_notifications.h"
#include "platform/permissions.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace nimbrel::host {

// Desktop alerts as Windows toast notifications under the program's
// application user model id. "RequireCreate" creates the Start-menu shortcut
// carrying that id when it is missing (Windows shows no toasts without it).
// Actions are the toast's buttons; a picked button's activation arguments
// carry its key back to the handler while the program runs.
class ToastNotifications final : public QObject, public platform::DesktopNotifications {
public:
    QString implementationName() const override { return QStringLiteral("Windows toast notifications"); }
    QCoro::Task<bool> initialize(QString applicationName, ShortcutPolicy policy) override;
    QCoro::Task<bool> show(Alert alert) override;
    void setActionHandler(QObject* context, ActionHandler handler) override;
    bool showsActions() const override { return m_ready; }

private:
    // On the facility's thread: hands a picked action to the client's handler.
    void deliver(const QString& alertId, const QString& actionKey);

    QString m_appId;
    bool m_ready = false;
    QPointer<QObject> m_context;
    ActionHandler m_handler;
};

// Device permissions of a desktop (unpackaged) program: notifications from the
// toast notifier's setting, microphone and camera from the privacy settings'
// consent store; storage is always granted. Windows offers desktop programs no
// prompt, so a request answers the current status.
class WindowsPermissions : public platform::Permissions {
public:
    QString implementationName() const override { return QStringLiteral("Windows privacy settings"); }
    QCoro::Task<Status> status(Permission permission) override;
    QCoro::Task<Status> request(Permission permission) override;
};

} // namespace nimbrel::host
