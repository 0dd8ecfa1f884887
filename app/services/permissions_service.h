#pragma once

#include "platform/permissions.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

class MyApp;

// Asks the operating system for the device permissions the client uses, in a
// fixed order: notifications, microphone, camera, storage.
class PermissionsService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Permission = platform::Permissions::Permission;
    using Status = platform::Permissions::Status;

    // `permissions` may be null: nothing is asked.
    PermissionsService(platform::Permissions* permissions, QObject* parent);
    static PermissionsService* create(QQmlEngine* engine, QJSEngine*);
    static PermissionsService* forRoot(MyApp* app);

    // Whether a permission in `status` is asked for.
    static bool needsRequest(Permission permission, Status status);

    // Each step waits for the one before; outcomes and failures are ignored.
    QCoro::Task<> requestInitialPermissions();
    Q_INVOKABLE void start()
    {
        auto task = requestInitialPermissions();
        Q_UNUSED(task);
    }

private:
    QCoro::Task<bool> _step(Permission permission);

    platform::Permissions* m_permissions;
};

} // namespace nimbrel
