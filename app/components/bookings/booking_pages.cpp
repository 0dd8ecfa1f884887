/*
 * Helpers that booking pages share to reload on live events and to open details sheets. They keep
 * no state of their own: services are looked up from the app object, and an owner object limits
 * how long callbacks may run. The functions that open a sheet return without waiting for it to
 * close.
 */
#include "booking_pages.h"
#include "my_app.h"
#include "services/drawer_service.h"
#include "services/realtime_service.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

namespace nimbrel::booking_pages {

namespace {

// Parameters are taken by value because the coroutine outlives the call that started it, and
// references would dangle after co_await. The owner may be destroyed meanwhile, which its QPointer
// shows as null.
QCoro::Task<> waitForRoomSheet(
    QPointer<DrawerService> drawers, QString id, QPointer<QObject> owner, std::function<void()> closed)
{
    auto open = drawers->openDrawer(DrawerType::RoomBookingDetails, {{QStringLiteral("roomBookingId"), id}});
    co_await std::move(open);
    if (owner)
        closed();
}

} // namespace

void followBookingEvents(MyApp* app, QObject* owner, const std::function<void()>& reload)
{
    auto* realtime = RealtimeService::forRoot(app);
    // Copies `reload`, since the caller's reference may be gone when an event arrives, and accepts
    // any payload type.
    const auto onEvent = [reload](const auto&) { reload(); };
    realtime->addBookingCreatedListener(owner, onEvent);
    realtime->addBookingUpdatedListener(owner, onEvent);
    realtime->addBookingApprovedListener(owner, onEvent);
    realtime->addBookingDeletedListener(owner, onEvent);
    realtime->addRoomBookingChangedListener(owner, onEvent);
}

void openBookingSheet(MyApp* app, const QString& id)
{
    if (!app || id.isEmpty())
        return;
    auto open
        = DrawerService::forRoot(app)->openDrawer(DrawerType::BookingDetails, {{QStringLiteral("bookingId"), id}});
    Q_UNUSED(open);
}

void openRoomBookingSheet(MyApp* app, const QString& id, QObject* owner, std::function<void()> closed)
{
    if (!app || id.isEmpty())
        return;
    // A QCoro task starts at once and runs on after its handle is dropped.
    auto wait = waitForRoomSheet(DrawerService::forRoot(app), id, owner, std::move(closed));
    Q_UNUSED(wait);
}

void openBookingSheetLater(MyApp* app, const QString& id, QObject* owner)
{
    QPointer<MyApp> root(app);
    // With `owner` as context, Qt discards the queued call if the owner dies first. An app gone by
    // then reads as null, which openBookingSheet() ignores.
    QMetaObject::invokeMethod(
        owner, [root, id] { openBookingSheet(root, id); }, Qt::QueuedConnection);
}

} // namespace nimbrel::booking_pages
