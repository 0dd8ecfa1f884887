/*
 * Takes the permissions one at a time: reads the status, and requests it from the platform where
 * needsRequest says so. start() runs requestInitialPermissions(), which hands each permission to
 * _step.
 */
#include "permissions_service.h"

#include "my_app.h"
#include "platform/platform_registry.h"
#include "utils/root_owned.h"

namespace nimbrel {

PermissionsService::PermissionsService(platform::Permissions* permissions, QObject* parent)
    : QObject(parent)
    , m_permissions(permissions)
{
}

PermissionsService* PermissionsService::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, forRoot(MyApp::of(engine)));
}

PermissionsService* PermissionsService::forRoot(MyApp* app)
{
    // Without a registry the service still exists, but holds a null pointer and requests nothing.
    auto* permissions = app->registry() ? app->registry()->get<platform::Permissions>() : nullptr;
    return rootOwned<PermissionsService>(app, permissions);
}

bool PermissionsService::needsRequest(Permission permission, Status status)
{
    // A Limited microphone gives false, a Limited notification permission gives true.
    if (status == Status::Denied || status == Status::PermanentlyDenied)
        return true;
    // Notifications are also asked for when only some kinds are allowed.
    return permission == Permission::Notification && status == Status::Limited;
}

// Expects a non-null m_permissions, which requestInitialPermissions checks first. Limited counts
// as false in the result.
QCoro::Task<bool> PermissionsService::_step(Permission permission)
{
    auto read = m_permissions->status(permission);
    Status status = co_await std::move(read);
    if (needsRequest(permission, status)) {
        auto ask = m_permissions->request(permission);
        status = co_await std::move(ask);
    }
    co_return status == Status::Granted;
}

QCoro::Task<> PermissionsService::requestInitialPermissions()
{
    if (!m_permissions)
        co_return;
    QPointer<PermissionsService> self(this);
    for (const Permission permission :
        {Permission::Notification, Permission::Microphone, Permission::Camera, Permission::Storage}) {
        try {
            auto step = _step(permission);
            co_await std::move(step);
        } catch (...) {
            // A refused or failed request only matters when the feature is used.
        }
        // The service may be deleted while a step waits; the loop then ends before it touches a
        // member.
        if (!self)
            co_return;
    }
}

} // namespace nimbrel
