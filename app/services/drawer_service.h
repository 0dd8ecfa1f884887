#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

class MyApp;
class NavigationService;
class SheetWaiter;

// The kinds of routed sheets. QML and the router name them by their text
// ("bookingDetails", …), see drawerTypeName().
namespace DrawerTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(DrawerType)
enum class DrawerType { BookingDetails, Notifications, TicketDetails, RoomBookingDetails };
Q_ENUM_NS(DrawerType)
} // namespace DrawerTypeNs
using DrawerType = DrawerTypeNs::DrawerType;

// Everything that differs between the kinds of sheets. `contentType` is where
// a kind's content plugs in: a QML type of the module (found by the page registry), loaded into the sheet
// with the properties `itemId`, `drawerType` and `sheet`, and whose signal
// `close()` runs DrawerService::closeAndReturn (close, then the base route).
struct DrawerKind {
    DrawerType type;
    QString name; // "bookingDetails"
    QString title; // "Booking Details"
    QString idKey; // the required argument, empty when none
    QString missingIdText; // shown instead of the content when the argument is missing
    double openFraction; // of the window height
    double minFraction;
    double maxFraction;
    QString contentType; // the sheet's content, a type of the module, e.g. "DrawerPlaceholderContent"
    QString contentName; // what the content is, for the placeholder
};

QString drawerTypeName(DrawerType type);
std::optional<DrawerType> drawerTypeFromName(const QString& name);

// Opens and closes the routed sheets and remembers where the user came from.
// The QML DrawerHost draws the sheets: it follows `sheetOpened` and
// `sheetClosed`, and reports a sheet the user dismissed (dragged down, tapped
// outside) with `sheetDismissed`.
//
// C++:  auto open = DrawerService::forRoot(app)->openDrawer(DrawerType::BookingDetails, {{"bookingId", id}});
//       const QVariant result = co_await std::move(open);
// QML:  DrawerService.closeDrawer()
class DrawerService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentDrawer READ currentDrawerName NOTIFY currentDrawerChanged)
    Q_PROPERTY(QString previousRoute READ previousRouteText NOTIFY previousRouteChanged)
    Q_PROPERTY(int openSheetCount READ openSheetCount NOTIFY currentDrawerChanged)

public:
    // No default: QML must build the singleton through create(), which hands out the root's.
    DrawerService(NavigationService* navigation, QObject* parent);
    ~DrawerService() override;
    static DrawerService* create(QQmlEngine* engine, QJSEngine*);
    static DrawerService* forRoot(MyApp* app);

    static const QList<DrawerKind>& kinds();
    static const DrawerKind& kind(DrawerType type);
    // Where the close control leads: the previous path (a booking route
    // becomes the calendar, a query is dropped), else by kind; nothing = stay.
    static std::optional<QString> baseRoute(const std::optional<QString>& previousRoute, DrawerType type);
    // The sheet's description handed to the host (kind, arguments, id, texts, fractions, content URL).
    static QVariantMap sheetSpec(int id, DrawerType type, const QVariantMap& arguments);

    std::optional<DrawerType> currentDrawer() const { return m_current; }
    std::optional<QString> previousRoute() const { return m_previousRoute; }
    QString currentDrawerName() const { return m_current ? drawerTypeName(*m_current) : QString(); }
    QString previousRouteText() const { return m_previousRoute.value_or(QString()); }
    int openSheetCount() const { return static_cast<int>(m_sheets.size()); }

    // Opens a sheet over the current page; completes with the sheet's result
    // (null when closed without one) once it is closed.
    QCoro::Task<QVariant> openDrawer(DrawerType type, QVariantMap arguments);
    // For QML: opens a sheet by the kind's name without waiting for it.
    Q_INVOKABLE void show(const QString& typeName, const QVariantMap& arguments);

    // Closes the top sheet when one is open; does nothing otherwise.
    Q_INVOKABLE void closeDrawer(const QVariant& result = QVariant());
    // Goes where the close control of a sheet of this kind leads.
    void _navigateToBaseRoute(DrawerType type);
    Q_INVOKABLE void _navigateToBaseRoute(const QString& typeName);
    // A content's close control: closeDrawer, then _navigateToBaseRoute.
    Q_INVOKABLE void closeAndReturn(const QString& typeName);
    // The host reports that the user dismissed that sheet (drag down, tap outside).
    Q_INVOKABLE void sheetDismissed(int id);

Q_SIGNALS:
    void currentDrawerChanged();
    void previousRouteChanged();
    // The host shows a sheet for `spec` (see sheetSpec).
    void sheetOpened(int id, const QVariantMap& spec);
    // The host takes that sheet away.
    void sheetClosed(int id);

private:
    struct OpenSheet {
        int id;
        DrawerType type;
        QPointer<SheetWaiter> waiter;
    };

    void finish(int id, const QVariant& result);
    void setCurrent(std::optional<DrawerType> type);
    void setPreviousRoute(std::optional<QString> route);

    QPointer<NavigationService> m_navigation;
    QList<OpenSheet> m_sheets; // bottom to top
    int m_nextId = 1;
    std::optional<DrawerType> m_current;
    std::optional<QString> m_previousRoute;
};

} // namespace nimbrel
