/*
 * Forwards navigation requests to the router and republishes its location changes. A request goes
 * through only while both the router and the attached root page stack exist; otherwise it is
 * dropped, not queued. The booking helpers build a path with a query and go through navigateTo, so
 * the same condition covers them.
 */
#include "navigation_service.h"

#include "my_app.h"
#include "router/app_router.h"

#include <QtCore/QUrl>

namespace nimbrel {

AppRouter* NavigationService::navigatorKey() const
{
    return m_router;
}

NavigationService::NavigationService(AppRouter* router, QObject* parent)
    : QObject(parent)
    , m_router(router)
{
    // A null router is accepted: the location then reads as empty and navigation does nothing.
    if (router)
        connect(router, &AppRouter::locationChanged, this, &NavigationService::currentLocationChanged);
}

NavigationService* NavigationService::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, forRoot(MyApp::of(engine)));
}

NavigationService* NavigationService::forRoot(MyApp* app)
{
    return app->navigationService();
}

QString NavigationService::currentLocation() const
{
    return m_router ? m_router->location() : QString();
}

void NavigationService::attachContext(QQuickItem* stack)
{
    if (m_context == stack)
        return;
    m_context = stack;
    // The QPointer already reads null when destroyed is emitted, so listeners just need telling.
    if (stack) {
        // A stack that goes away takes the context with it.
        connect(stack, &QObject::destroyed, this, [this] { Q_EMIT contextChanged(); });
    }
    Q_EMIT contextChanged();
}

void NavigationService::announcePlaced(const QString& path)
{
    m_placedPath = path;
    // Counted before the signal, so handlers see the new number; placing the same path again
    // raises it too.
    ++m_placements;
    Q_EMIT pagePlaced(path);
}

void NavigationService::navigateTo(const QString& path)
{
    if (!m_router || !m_context)
        return;
    m_router->navigate(path);
}

void NavigationService::navigateToApprovalsWithBooking(const QString& bookingId)
{
    // Encoding keeps an id such as "a&b" in one parameter, as "a%26b".
    navigateTo(QStringLiteral("/app/pending?bookingId=") + QString::fromUtf8(QUrl::toPercentEncoding(bookingId)));
}

void NavigationService::navigateToBookingDetails(const QString& bookingId)
{
    navigateTo(QStringLiteral("/app/my-visits?bookingId=") + QString::fromUtf8(QUrl::toPercentEncoding(bookingId)));
}

} // namespace nimbrel
