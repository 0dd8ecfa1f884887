/*
 * Tracks the open sheets as a stack and lets each opener wait as a coroutine for its sheet's
 * result. openDrawer records the current path, pushes a sheet with its own SheetWaiter and emits
 * sheetOpened; finish, reached from closeDrawer or sheetDismissed, pops the sheet and completes
 * the waiter through the event loop. closeAndReturn closes first and then navigates, using the
 * path recorded at opening or a default for the kind. The static table in kinds() supplies the
 * names, texts and sizes that the rest looks up.
 */
#include "drawer_service.h"

#include "my_app.h"
#include "router/app_router.h"
#include "router/page_registry.h"
#include "services/navigation_service.h"
#include "utils/root_owned.h"

#include <QtCore/QUrl>

#include <QCoro/QCoroSignal>

namespace nimbrel {

// One open sheet's completion: the opener waits for `finished`.
class SheetWaiter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    void finish(const QVariant& result)
    {
        // The first result stands; later calls change nothing and emit nothing.
        if (done)
            return;
        done = true;
        value = result;
        Q_EMIT finished(result);
    }
    bool done = false;
    QVariant value;

Q_SIGNALS:
    void finished(const QVariant& result);
};

namespace {

// "/app/rooms?day=2" gives "/app/rooms"; a path without a query comes back unchanged.
QString pathWithoutQuery(const QString& location)
{
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    return q < 0 ? location : location.left(q);
}

} // namespace

QString drawerTypeName(DrawerType type)
{
    return DrawerService::kind(type).name;
}

// The match is exact and case-sensitive; an unknown name gives nullopt, which callers take as
// nothing to do.
std::optional<DrawerType> drawerTypeFromName(const QString& name)
{
    for (const DrawerKind& k : DrawerService::kinds()) {
        if (k.name == name)
            return k.type;
    }
    return std::nullopt;
}

const QList<DrawerKind>& DrawerService::kinds()
{
    // The content files are the plug-in point of each kind's real content.
    static const QList<DrawerKind> table {
        {DrawerType::BookingDetails, QStringLiteral("bookingDetails"), QStringLiteral("Booking Details"),
            QStringLiteral("bookingId"), QStringLiteral("Booking ID is required"), 0.75, 0.5, 0.9,
            QStringLiteral("BookingDetailsScreen"), QStringLiteral("Booking details")},
        {DrawerType::Notifications, QStringLiteral("notifications"), QStringLiteral("Notifications"), QString(),
            QString(), 0.75, 0.5, 0.9, QStringLiteral("NotificationsSheetContent"), QStringLiteral("Notifications")},
        {DrawerType::TicketDetails, QStringLiteral("ticketDetails"), QStringLiteral("Support Ticket"),
            QStringLiteral("ticketId"), QStringLiteral("Ticket ID is required"), 0.85, 0.5, 0.95,
            QStringLiteral("TicketDetailDrawerContent"), QStringLiteral("Support ticket details")},
        {DrawerType::RoomBookingDetails, QStringLiteral("roomBookingDetails"), QStringLiteral("Room Booking"),
            QStringLiteral("roomBookingId"), QStringLiteral("Room Booking ID is required"), 0.75, 0.5, 0.9,
            QStringLiteral("RoomBookingDetailsScreen"), QStringLiteral("Room booking details")},
    };
    return table;
}

const DrawerKind& DrawerService::kind(DrawerType type)
{
    // Each DrawerType needs a row in kinds(): running past this loop is undefined behaviour, so a
    // new enum value must be added to the table too.
    for (const DrawerKind& k : kinds()) {
        if (k.type == type)
            return k;
    }
    Q_UNREACHABLE();
}

std::optional<QString> DrawerService::baseRoute(const std::optional<QString>& previousRoute, DrawerType type)
{
    // An empty previous route counts as none and falls through to the kind's default.
    // "/app/booking/7?tab=1" becomes "/app/schedule", while "/app/rooms?day=2" becomes
    // "/app/rooms".
    if (previousRoute && !previousRoute->isEmpty()) {
        QString target = *previousRoute;
        if (target.startsWith(QLatin1String("/app/booking/")))
            target = QStringLiteral("/app/schedule");
        return pathWithoutQuery(target);
    }
    switch (type) {
    case DrawerType::BookingDetails:
    case DrawerType::Notifications:
        return QStringLiteral("/app/schedule");
    case DrawerType::TicketDetails:
        return QStringLiteral("/app/support");
    // This kind has no default page, so without a previous route the user stays where they are.
    case DrawerType::RoomBookingDetails:
        break;
    }
    return std::nullopt;
}

QVariantMap DrawerService::sheetSpec(int id, DrawerType type, const QVariantMap& arguments)
{
    const DrawerKind& k = kind(type);
    // The id argument must be a text.
    const QVariant idValue = k.idKey.isEmpty() ? QVariant() : arguments.value(k.idKey);
    // A kind without an id key passes. Otherwise the argument's type is tested, not its content:
    // the text "7" gives itemId "7", the number 7 gives hasId false and an empty itemId, and an
    // empty text still counts as an id.
    const bool hasId = k.idKey.isEmpty() || idValue.typeId() == QMetaType::QString;
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), k.name},
        {QStringLiteral("title"), k.title},
        {QStringLiteral("arguments"), arguments},
        {QStringLiteral("idKey"), k.idKey},
        {QStringLiteral("itemId"), hasId && !k.idKey.isEmpty() ? idValue.toString() : QString()},
        {QStringLiteral("hasId"), hasId},
        {QStringLiteral("missingIdText"), k.missingIdText},
        {QStringLiteral("openFraction"), k.openFraction},
        {QStringLiteral("minFraction"), k.minFraction},
        {QStringLiteral("maxFraction"), k.maxFraction},
        {QStringLiteral("contentUrl"), PageRegistry::url(k.contentType)},
        {QStringLiteral("contentName"), k.contentName},
    };
}

DrawerService::DrawerService(NavigationService* navigation, QObject* parent)
    : QObject(parent)
    , m_navigation(navigation)
{
}

DrawerService::~DrawerService()
{
    // Whoever still waits for a sheet hears that it is gone.
    const auto sheets = m_sheets;
    // The list is emptied before the waiters are told, since completing one can resume its opener
    // right here. The call is direct because a queued one would leave openers waiting past the
    // service's end.
    m_sheets.clear();
    for (const OpenSheet& sheet : sheets) {
        if (sheet.waiter)
            sheet.waiter->finish(QVariant());
    }
}

DrawerService* DrawerService::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, forRoot(MyApp::of(engine)));
}

DrawerService* DrawerService::forRoot(MyApp* app)
{
    return rootOwned<DrawerService>(app, NavigationService::forRoot(app));
}

void DrawerService::setCurrent(std::optional<DrawerType> type)
{
    // Unchanged values emit nothing, which spares QML bindings a needless update.
    if (m_current == type)
        return;
    m_current = type;
    Q_EMIT currentDrawerChanged();
}

void DrawerService::setPreviousRoute(std::optional<QString> route)
{
    if (m_previousRoute == route)
        return;
    m_previousRoute = std::move(route);
    Q_EMIT previousRouteChanged();
}

QCoro::Task<QVariant> DrawerService::openDrawer(DrawerType type, QVariantMap arguments)
{
    // Taken at every opening, so a sheet stacked on another overwrites the route recorded for the
    // first.
    setPreviousRoute(pathWithoutQuery(m_navigation ? m_navigation->currentLocation() : QString()));
    const int id = m_nextId++;
    // Given no parent so that it outlives the service; this coroutine deletes it once the result
    // is read.
    auto* waiter = new SheetWaiter();
    m_sheets.append({id, type, waiter});
    // Set directly instead of through setCurrent, which would stay silent when a second sheet of
    // the same kind opens, although openSheetCount, notified by the same signal, has changed.
    m_current = type;
    Q_EMIT currentDrawerChanged();
    Q_EMIT sheetOpened(id, sheetSpec(id, type, arguments));

    // A handler of the signals above may already have brought the sheet to its end; waiting for a
    // signal that has fired would never finish.
    if (!waiter->done) {
        auto wait = qCoro(waiter, &SheetWaiter::finished);
        co_await std::move(wait);
    }
    // All bookkeeping happened where the sheet was closed: nothing here
    // touches the service, which may be gone.
    const QVariant result = waiter->value;
    // Deleted later because this code may be running inside the waiter's own finished signal.
    waiter->deleteLater();
    co_return result;
}

// Takes its parameters by value so that they live in the coroutine's frame after show() has
// returned; the sheet's result is dropped.
static QCoro::Task<> showAndForget(QPointer<DrawerService> service, DrawerType type, QVariantMap arguments)
{
    auto open = service->openDrawer(type, std::move(arguments));
    co_await std::move(open);
}

void DrawerService::show(const QString& typeName, const QVariantMap& arguments)
{
    if (const auto type = drawerTypeFromName(typeName))
        showAndForget(this, *type, arguments);
}

// Single exit for an open sheet. An id no longer in the list is ignored, so a dismissal reported
// for a sheet already closed by closeDrawer has no effect.
void DrawerService::finish(int id, const QVariant& result)
{
    for (qsizetype i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets.at(i).id != id)
            continue;
        // Taken out before any signal, so handlers see the stack without it. With BookingDetails
        // below and Notifications on top, finishing the top one makes BookingDetails current
        // again.
        const OpenSheet sheet = m_sheets.takeAt(i);
        // A sheet stacked on another leaves that one current.
        setCurrent(m_sheets.isEmpty() ? std::nullopt : std::optional<DrawerType>(m_sheets.last().type));
        Q_EMIT sheetClosed(id);
        // The opener goes on after the caller has finished (a close control
        // still navigates first), as with any completion.
        if (QPointer<SheetWaiter> waiter = sheet.waiter) {
            // The waiter is also the call's context object, so the queued call is discarded if the
            // waiter is destroyed first.
            QMetaObject::invokeMethod(
                waiter,
                [waiter, result] {
                    if (waiter)
                        waiter->finish(result);
                },
                Qt::QueuedConnection);
        }
        return;
    }
}

void DrawerService::closeDrawer(const QVariant& result)
{
    if (m_sheets.isEmpty())
        return;
    // The last element is the top sheet; those below stay open.
    finish(m_sheets.last().id, result);
}

void DrawerService::sheetDismissed(int id)
{
    // A dismissed sheet completes with a null result, and no navigation follows.
    finish(id, QVariant());
}

void DrawerService::_navigateToBaseRoute(DrawerType type)
{
    // Worked out before the recorded route is cleared below, as it depends on it. Clearing makes
    // that route good for one return; the next one without a new opening uses the kind's default.
    const auto target = baseRoute(m_previousRoute, type);
    if (m_previousRoute && !m_previousRoute->isEmpty())
        setPreviousRoute(std::nullopt);
    if (target && m_navigation)
        m_navigation->navigateTo(*target);
}

void DrawerService::_navigateToBaseRoute(const QString& typeName)
{
    if (const auto type = drawerTypeFromName(typeName))
        _navigateToBaseRoute(*type);
}

void DrawerService::closeAndReturn(const QString& typeName)
{
    // Closes whichever sheet is on top; typeName merely picks the default route. The opener
    // resumes from the event loop, after the navigation call below.
    closeDrawer();
    _navigateToBaseRoute(typeName);
}

} // namespace nimbrel

#include "drawer_service.moc"
