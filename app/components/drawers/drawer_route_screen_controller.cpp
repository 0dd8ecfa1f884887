/*
 * Runs a route that puts a sheet over another page, as one coroutine started by placed. The
 * setters and rootAttached supply the inputs first; run then waits for a frame, navigates to the
 * base path, lets basePlaced confirm the arrival and awaits the sheet. Navigating away can destroy
 * this controller midway, so the later steps work on local copies and weak pointers, and touch the
 * controller again only after checking that it still exists and is shown.
 */
#include "drawer_route_screen_controller.h"

#include "my_app.h"
#include "router/app_router.h"
#include "services/drawer_service.h"
#include "services/navigation_service.h"
#include "utils/owned_pause.h"

#include <QtCore/QUrl>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <QCoro/QCoroSignal>

namespace nimbrel {

DrawerRouteScreenController::DrawerRouteScreenController(QObject* parent)
    : PageController(parent)
{
}

DrawerRouteScreenController::~DrawerRouteScreenController()
{
    // Guarded pointers to this object clear only once the QObject base is destroyed. The flag
    // makes shown() false from the start of destruction.
    m_destroying = true;
}

void DrawerRouteScreenController::setDrawerType(const QString& value)
{
    if (m_drawerType == value)
        return;
    m_drawerType = value;
    Q_EMIT changed();
}

void DrawerRouteScreenController::setDrawerArguments(const QVariantMap& value)
{
    if (m_arguments == value)
        return;
    m_arguments = value;
    Q_EMIT changed();
}

void DrawerRouteScreenController::setBasePath(const QString& value)
{
    if (m_basePath == value)
        return;
    m_basePath = value;
    Q_EMIT changed();
}

void DrawerRouteScreenController::setPage(QQuickItem* value)
{
    if (m_page == value)
        return;
    m_page = value;
    Q_EMIT changed();
}

void DrawerRouteScreenController::setServices(DrawerService* drawers, NavigationService* navigation)
{
    m_drawers = drawers;
    m_navigation = navigation;
}

void DrawerRouteScreenController::rootAttached()
{
    // Services given earlier through setServices are kept. Only the drawer service is tested, so
    // passing null for it lets the root replace both.
    if (!m_drawers)
        setServices(DrawerService::forRoot(app()), NavigationService::forRoot(app()));
}

bool DrawerRouteScreenController::shown() const
{
    // A controller without a page counts as shown, which suits hosts without QML. A page without a
    // window has left the scene.
    return !m_destroying && (!m_page || m_page->window());
}

void DrawerRouteScreenController::placed()
{
    if (m_hasOpened)
        return;
    // Set before the signal, so a handler that calls placed again cannot start a second run.
    m_hasOpened = true;
    Q_EMIT hasOpenedChanged();
    run();
}

QCoro::Task<> DrawerRouteScreenController::run()
{
    QPointer<DrawerRouteScreenController> self(this);

    // The end of the current frame (or of this turn of the loop when nothing draws).
    QQuickWindow* window = m_page ? m_page->window() : nullptr;
    if (window && window->isExposed()) {
        // Requests a frame, since an idle window might not draw one and the signal would not come.
        // The wait is capped at 500 ms in any case.
        window->update();
        auto frame = qCoro(window, &QQuickWindow::afterFrameEnd, std::chrono::milliseconds(500));
        co_await std::move(frame);
    } else {
        auto turn = OwnedPause(this, std::chrono::milliseconds(0));
        co_await std::move(turn);
    }
    if (!self || !self->shown() || !self->m_navigation)
        co_return;
    // This page leaves the stack while the base page comes in, and may be gone
    // before that one is in place: what the rest needs is kept here.
    const QPointer<NavigationService> navigation = self->m_navigation;
    const QPointer<DrawerService> drawers = self->m_drawers;
    const auto type = drawerTypeFromName(self->m_drawerType);
    const QVariantMap arguments = self->m_arguments;
    const QString basePath = self->m_basePath;
    // Read before navigating, because the page may be placed during the call itself. If the count
    // was 4, a value of 5 afterwards shows that a new placement happened, even though its signal
    // has already passed.
    const quint64 placementsBefore = navigation->placements();
    navigation->navigateTo(basePath);

    auto placed = basePlaced(navigation, basePath, placementsBefore);
    const bool onBase = co_await std::move(placed);
    // An unknown drawer type still leads to the base page, but no sheet is opened there.
    if (!onBase || !drawers || !type)
        co_return;
    auto open = drawers->openDrawer(*type, arguments);
    co_await std::move(open);

    if (!self || !self->shown())
        co_return;
    Q_EMIT self->sheetClosed();
    if (self->m_navigation)
        self->m_navigation->navigateTo(self->m_basePath);
}

// The parameters are taken by value because the coroutine outlives the call, and references could
// dangle after the first wait.
QCoro::Task<bool> DrawerRouteScreenController::basePlaced(
    QPointer<NavigationService> navigation, QString path, quint64 placementsBefore)
{
    // Only the path part is compared, so "/calendar?day=3" and "/calendar" count as the same page.
    const QString wanted = QUrl(path).path();
    while (navigation) {
        // The announcement may have come already (a page placed without a transition).
        if (navigation->placements() > placementsBefore && QUrl(navigation->placedPath()).path() == wanted)
            co_return true;
        // The user went elsewhere meanwhile: no sheet.
        if (QUrl(navigation->currentLocation()).path() != wanted)
            co_return false;
        // The timeout applies to each wait. An announcement for another page leads round the loop,
        // where the count, placed path and location are checked afresh.
        auto next = qCoro(navigation.data(), &NavigationService::pagePlaced, kPlacementTimeout);
        const auto announced = co_await std::move(next);
        if (!announced)
            co_return false;
    }
    co_return false;
}

} // namespace nimbrel
