// The routed drawers on screen: sheets opened through DrawerService in the
// drawer host, closed by their close control, by a tap outside and by
// dragging; and a drawer route of the whole routed client. Signed in against
// the real reference server, rendered offscreen.

#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "router/app_router.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/drawer_service.h"
#include "services/navigation_service.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QDir>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>
#include <optional>

using namespace nimbrel;

namespace {

// Searches the QObject tree below root at any depth. A null root gives null, so a lookup can be
// made before anything is loaded or once a sheet has gone.
QQuickItem* find(QObject* root, const QString& name)
{
    return root ? root->findChild<QQuickItem*>(name) : nullptr;
}

// A signed-in client root showing one QML file of the module.
struct DrawerClient {
    // Without a value for dark the root keeps its own theme choice, which openEachKind() expects
    // to be the dark one. The server's address is handed over as a command line option, the way a
    // real start would receive it.
    DrawerClient(const QUrl& server, std::optional<bool> dark = std::nullopt)
        : root(test::TestRoot::Options {dark, 0, {QStringLiteral("--server-url"), server.toString()}})
    {
    }

    bool signIn(const QString& email, const QString& password)
    {
        // The provider may still be loading when the root has just been built, so the login waits
        // up to 15 seconds for that to end. The outcome is read from isAuthenticated() afterwards,
        // since the awaited result of login() is dropped here.
        AuthProvider* auth = root.root()->authProvider();
        if (!QTest::qWaitFor([auth] { return !auth->isLoading(); }, 15000))
            return false;
        test::await(auth->login(email, password));
        return auth->isAuthenticated();
    }

    // Loads the file, fixes the window size and waits until the window is exposed. The 900 by 700
    // size is part of the contract: the drag distances and the tap position in the tests below are
    // worked out from it.
    bool show(const QString& file)
    {
        if (!root.load(view, file))
            return false;
        view.resize(900, 700);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }

    // The services are looked up through this client's root, so they belong to the same root as
    // the view that shows the sheet.
    DrawerService* drawers() { return DrawerService::forRoot(root.root()); }
    AppRouter* router() { return root.root()->router(); }
    NavigationService* navigation() { return NavigationService::forRoot(root.root()); }
    // Looks the sheet up afresh on each call and returns null while no routed sheet exists. The
    // tests poll it to see a sheet arrive or disappear, so a pointer kept from an earlier call
    // must not be used after the sheet has closed.
    QQuickItem* sheet() { return find(view.rootObject(), QStringLiteral("routedSheet")); }
    // Gives the item's middle in scene coordinates, which in a QQuickView are the window
    // coordinates that the QTest mouse functions take. The item must not be null.
    QPoint centreOf(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // The order of these two members matters: the view is declared last and therefore destroyed
    // first, while the root behind its QML objects is still alive.
    test::TestRoot root;
    QQuickView view;
};

} // namespace

// Runs the tests against one server process that is started once and shared, while each test or
// data row builds a fresh client, so no open drawer or route carries over from one to the next. A
// typical test opens a drawer, keeps the returned task, waits for the sheet to settle, closes it
// in some way and then awaits the task to see what the close delivered.
class TestDrawersUi : public QObject {
    Q_OBJECT

private:
    test::ServerProcess m_server;
    QString m_adminPassword;

    // Gives a signed-in client showing just the drawer host, or null if signing in or loading
    // failed. QVERIFY cannot be used here because it returns without a value, so callers have to
    // check the pointer themselves.
    std::unique_ptr<DrawerClient> hostClient()
    {
        auto c = std::make_unique<DrawerClient>(m_server.baseUrl());
        if (!c->signIn(QStringLiteral("admin"), m_adminPassword) || !c->show(QStringLiteral("DrawerHost.qml")))
            return nullptr;
        // The host alone stands in for the root page stack.
        c->navigation()->attachContext(c->view.rootObject());
        return c;
    }

    // Waits until the sheet has risen to its opening size.
    static bool settled(QQuickItem* sheet)
    {
        // Compares the sheet's current fraction with its own target, so it works for sheets with
        // different opening sizes. A property that does not exist reads as 0, so the item passed
        // in has to carry both for the wait to mean anything.
        const bool ok = QTest::qWaitFor(
            [sheet] {
                return qAbs(sheet->property("fraction").toDouble() - sheet->property("openFraction").toDouble()) < 1e-6;
            },
            60000);
        if (!ok)
            qWarning() << "the sheet stands at" << sheet->property("fraction").toDouble() << "of"
                       << sheet->property("openFraction").toDouble();
        return ok;
    }

private Q_SLOTS:
    // Qt Test runs this once before the other tests and skips them if it fails. The password is
    // looked up in the server's data directory, so the server has to be started first.
    void initTestCase()
    {
        QVERIFY2(m_server.start({QStringLiteral("--seed-demo")}), m_server.log().constData());
        m_adminPassword = test::demoPassword(m_server.dataDir(), QStringLiteral("admin"));
        QVERIFY(!m_adminPassword.isEmpty());
    }

    // Each kind opens its sheet with its content, or with only the grey
    // message when its id argument is missing.
    void openEachKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("missingText"); // empty: content is shown
        QTest::addColumn<QString>("contentName"); // objectName of the content
        QTest::newRow("booking") << "bookingDetails" << QVariantMap {{QStringLiteral("bookingId"), QStringLiteral("7")}}
                                 << ""
                                 << "bookingDetailsScreen";
        // Rows with a missing text leave the content name empty, and rows with content leave the
        // missing text empty; openEachKind() picks its branch by the missing text alone.
        QTest::newRow("booking without id") << "bookingDetails" << QVariantMap {} << "Booking ID is required"
                                            << "";
        QTest::newRow("room booking") << "roomBookingDetails"
                                      << QVariantMap {{QStringLiteral("roomBookingId"), QStringLiteral("r1")}} << ""
                                      << "roomBookingDetailsScreen";
        QTest::newRow("room booking without id")
            << "roomBookingDetails" << QVariantMap {} << "Room Booking ID is required"
            << "";
        QTest::newRow("ticket") << "ticketDetails" << QVariantMap {{QStringLiteral("ticketId"), QStringLiteral("T-9")}}
                                << ""
                                << "ticketDetailDrawerContent";
        QTest::newRow("ticket without id") << "ticketDetails" << QVariantMap {} << "Ticket ID is required"
                                           << "";
        // Notifications need no id, so an empty argument map is the normal case here and must not
        // bring up the missing-id message.
        QTest::newRow("notifications") << "notifications" << QVariantMap {} << ""
                                       << "notificationsSheetContent";
    }
    void openEachKind()
    {
        QFETCH(QString, type);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, missingText);
        QFETCH(QString, contentName);
        auto c = hostClient();
        QVERIFY(c);
        // Sets a known location first, because opening a drawer records the current route as the
        // previous one.
        c->navigation()->navigateTo(QStringLiteral("/app/rooms"));

        // The task stays pending while the drawer is open and is awaited after the close further
        // down. The drawer's name, the previous route and the sheet item are all there as soon as
        // the call returns, so they are checked without waiting.
        auto open = c->drawers()->openDrawer(*drawerTypeFromName(type), arguments);
        QCOMPARE(c->drawers()->currentDrawerName(), type);
        QCOMPARE(c->drawers()->previousRouteText(), QStringLiteral("/app/rooms"));
        QQuickItem* sheet = c->sheet();
        QVERIFY(sheet);
        QVERIFY(settled(sheet));
        const QString kind = type;
        // The expected size limits come from the service's own table of kinds, so this checks that
        // the sheet received them and not that they have particular values.
        const DrawerKind& k = DrawerService::kind(*drawerTypeFromName(kind));
        QCOMPARE(sheet->property("minFraction").toDouble(), k.minFraction);
        QCOMPARE(sheet->property("maxFraction").toDouble(), k.maxFraction);
        QQuickItem* handle = find(sheet, QStringLiteral("sheetHandle"));
        QCOMPARE(handle->width(), 40.0);
        QCOMPARE(handle->height(), 4.0);
        QQuickItem* card = find(sheet, QStringLiteral("sheetCard"));
        QCOMPARE(card->property("radius").toDouble(), 20.0);
        QCOMPARE(card->property("color").value<QColor>(), QColor(QStringLiteral("#18181B"))); // dark by default

        // The message item exists in both cases and only its visibility differs, so it is looked
        // up once for both branches.
        QQuickItem* missing = find(sheet, QStringLiteral("drawerMissingId"));
        if (!missingText.isEmpty()) {
            QVERIFY(missing->isVisible());
            QCOMPARE(missing->property("text").toString(), missingText);
            QVERIFY(!find(sheet, QStringLiteral("drawerPlaceholderContent")));
        } else {
            QVERIFY(!missing->isVisible());
            QQuickItem* content = find(sheet, contentName);
            QVERIFY(content);
            // The id travels from the arguments, under the kind's own key, into the content: the
            // booking row passes bookingId "7" and the content must report "7". For notifications
            // the map is empty, so both sides are empty strings.
            QCOMPARE(content->property("itemId").toString(), arguments.value(k.idKey).toString());
            if (contentName == QLatin1String("drawerPlaceholderContent")) {
                QVERIFY(find(content, QStringLiteral("drawerPlaceholderText"))
                            ->property("text")
                            .toString()
                            .contains(arguments.value(k.idKey).toString()));
            } else if (contentName == QLatin1String("ticketDetailDrawerContent")) {
                QVERIFY(find(content, QStringLiteral("ticketDrawerClose")));
                // The content holds a reference to the sheet that shows it, and it must be this
                // very sheet.
                QCOMPARE(content->property("sheet").value<QQuickItem*>(), sheet);
            } else if (contentName == QLatin1String("bookingDetailsScreen")) {
                QVERIFY(find(content, QStringLiteral("bookingCloseButton")));
                QCOMPARE(content->property("sheet").value<QQuickItem*>(), sheet);
            } else if (contentName == QLatin1String("roomBookingDetailsScreen")) {
                QVERIFY(find(content, QStringLiteral("roomBookingCloseButton")));
                QCOMPARE(content->property("sheet").value<QQuickItem*>(), sheet);
            } else {
                // This branch is reached by the notifications row, whose header with title, close
                // button and line is checked inside the content.
                QCOMPARE(find(content, QStringLiteral("sheetTitle"))->property("text").toString(),
                    QStringLiteral("Notifications"));
                QVERIFY(find(content, QStringLiteral("sheetTitle"))->property("font").value<QFont>().bold());
                QQuickItem* close = find(content, QStringLiteral("sheetCloseButton"));
                QVERIFY(close);
                QVERIFY(find(content, QStringLiteral("sheetHeaderLine")));
                QVERIFY(
                    !find(content, QStringLiteral("notificationsPlaceholder"))->property("text").toString().isEmpty());
            }
        }

        // The value given to closeDrawer() becomes the result of the task that openDrawer()
        // returned. The name is cleared at once, but the sheet item goes away later, which is why
        // only the last check retries.
        c->drawers()->closeDrawer(QStringLiteral("done"));
        QCOMPARE(c->drawers()->currentDrawerName(), QString());
        QCOMPARE(test::await(std::move(open)), QVariant(QStringLiteral("done")));
        QTRY_VERIFY(!c->sheet());
    }

    // The close control closes the sheet and goes to the base route.
    void closeControl_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        // The expected route is not always the starting one: a query is dropped, so
        // "/app/my-visits?bookingId=42" becomes "/app/my-visits", and a booking opened below
        // "/app/booking/" goes to the calendar at "/app/schedule".
        QTest::newRow("booking from my visits drops the query") << "/app/my-visits?bookingId=42"
                                                                << "bookingDetails"
                                                                << "/app/my-visits";
        QTest::newRow("booking below /app/booking/") << "/app/booking/9"
                                                     << "bookingDetails"
                                                     << "/app/schedule";
        QTest::newRow("room booking back where it came from") << "/app/rooms?day=1"
                                                              << "roomBookingDetails"
                                                              << "/app/rooms";
        QTest::newRow("ticket back where it came from") << "/app/support/5"
                                                        << "ticketDetails"
                                                        << "/app/support/5";
        QTest::newRow("notifications by its close button") << "/app/agenda"
                                                           << "notifications"
                                                           << "/app/agenda";
    }
    void closeControl()
    {
        QFETCH(QString, from);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        auto c = hostClient();
        QVERIFY(c);
        c->navigation()->navigateTo(from);
        // With the host alone the router keeps the location exactly as given, query included. In
        // the routed client "/app/booking/7" ends up as "/app/schedule" instead, as
        // drawerRouteShowsSheetOverCalendar() shows.
        QCOMPARE(c->router()->location(), from);
        const DrawerKind& k = DrawerService::kind(*drawerTypeFromName(type));
        QVariantMap arguments;
        // A kind without an id key gets no argument. The others need one, as without it the sheet
        // would show the missing-id message in place of the content whose close() is called below.
        if (!k.idKey.isEmpty())
            arguments.insert(k.idKey, QStringLiteral("11"));
        auto open = c->drawers()->openDrawer(k.type, arguments);
        QQuickItem* sheet = c->sheet();
        QVERIFY(sheet);
        QVERIFY(settled(sheet));
        if (type == QLatin1String("notifications")) {
            QQuickItem* button = find(sheet, QStringLiteral("sheetCloseButton"));
            // The notifications sheet is closed by a real click at its button, which needs the
            // settled position. The other kinds are closed through the content's close() method,
            // and invokeMethod() returns false if the content has no such method.
            QTest::mouseClick(&c->view, Qt::LeftButton, {}, c->centreOf(button));
        } else {
            const QString contentName = type == QLatin1String("roomBookingDetails")
                ? QStringLiteral("roomBookingDetailsScreen")
                : type == QLatin1String("bookingDetails") ? QStringLiteral("bookingDetailsScreen")
                : type == QLatin1String("ticketDetails")  ? QStringLiteral("ticketDetailDrawerContent")
                                                          : QStringLiteral("drawerPlaceholderContent");
            QQuickItem* content = find(sheet, contentName);
            QVERIFY(QMetaObject::invokeMethod(content, "close"));
        }
        QCOMPARE(c->drawers()->currentDrawerName(), QString());
        QCOMPARE(c->router()->location(), expected);
        // Closing by the control uses up the previous route, so it is empty afterwards;
        // dismissKeepsLocation() expects the opposite. The task still finishes, but with an
        // invalid QVariant because no result was given.
        QCOMPARE(c->drawers()->previousRouteText(), QString());
        QVERIFY(!test::await(std::move(open)).isValid());
        QTRY_VERIFY(!c->sheet());
    }

    // Tapping outside or dragging the sheet down closes it where the user is
    // and keeps the previous route.
    void dismissKeepsLocation_data()
    {
        QTest::addColumn<bool>("drag");
        QTest::newRow("tap outside") << false;
        QTest::newRow("drag down") << true;
    }
    void dismissKeepsLocation()
    {
        QFETCH(bool, drag);
        auto c = hostClient();
        QVERIFY(c);
        // The query is there to tell the two kinds of closing apart: closeControl() loses it from
        // the same location, while a dismissal must leave it in place.
        c->navigation()->navigateTo(QStringLiteral("/app/my-visits?bookingId=42"));
        auto open = c->drawers()->openDrawer(
            DrawerType::BookingDetails, {{QStringLiteral("bookingId"), QStringLiteral("42")}});
        QQuickItem* sheet = c->sheet();
        QVERIFY(settled(sheet));
        if (drag) {
            const QPoint start = c->centreOf(find(sheet, QStringLiteral("sheetHandle")));
            QTest::mousePress(&c->view, Qt::LeftButton, {}, start);
            // Moves in 20 pixel steps like a real drag, ending 400 pixels down, which is about
            // 0.57 of the 700 pixel window. The release happens at the last position, so it adds
            // no movement of its own.
            for (int dy = 20; dy <= 400; dy += 20)
                QTest::mouseMove(&c->view, start + QPoint(0, dy));
            // Checked while the button is still down, so it shows that the sheet follows the
            // pointer during the drag and does not wait for the release.
            QVERIFY(sheet->property("fraction").toDouble() < 0.5);
            QTest::mouseRelease(&c->view, Qt::LeftButton, {}, start + QPoint(0, 400));
        } else {
            // This point is in the middle of the width and 40 pixels from the top. It lies outside
            // the sheet as long as the sheet covers less than 660 of the 700 pixels, or about 0.94
            // of the height.
            QTest::mouseClick(&c->view, Qt::LeftButton, {}, QPoint(450, 40));
        }
        QCOMPARE(c->drawers()->currentDrawerName(), QString());
        QVERIFY(!test::await(std::move(open)).isValid());
        // The router still has the full location with its query, while the previous route was
        // recorded without it and survives the dismissal.
        QCOMPARE(c->router()->location(), QStringLiteral("/app/my-visits?bookingId=42"));
        QCOMPARE(c->drawers()->previousRouteText(), QStringLiteral("/app/my-visits"));
        QTRY_VERIFY(!c->sheet());
    }

    // A short drag settles back inside the range instead of closing.
    void shortDragSettles()
    {
        auto c = hostClient();
        QVERIFY(c);
        auto open = c->drawers()->openDrawer(DrawerType::Notifications, {});
        QQuickItem* sheet = c->sheet();
        QVERIFY(settled(sheet));
        const QPoint start = c->centreOf(find(sheet, QStringLiteral("sheetHandle")));
        QTest::mousePress(&c->view, Qt::LeftButton, {}, start);
        // Dragging 200 of 700 pixels takes away about 0.29, so the sheet is let go a little below
        // 0.5 and has to rise again to reach the value expected next. The 400 pixel drag in
        // dismissKeepsLocation() goes far enough to close.
        for (int dy = 20; dy <= 200; dy += 20)
            QTest::mouseMove(&c->view, start + QPoint(0, dy)); // 0.75 → about 0.46
        QTest::mouseRelease(&c->view, Qt::LeftButton, {}, start + QPoint(0, 200));
        QTRY_COMPARE(sheet->property("fraction").toDouble(), 0.5);
        QCOMPARE(c->drawers()->currentDrawerName(), QStringLiteral("notifications"));
        // The task is still pending because the drag did not close the drawer, so the drawer is
        // closed before the task is awaited.
        c->drawers()->closeDrawer();
        test::await(std::move(open));
    }

    void notificationsScreenshot_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void notificationsScreenshot()
    {
        QFETCH(bool, dark);
        DrawerClient c(m_server.baseUrl(), dark);
        QVERIFY(c.signIn(QStringLiteral("admin"), m_adminPassword));
        QVERIFY(c.show(QStringLiteral("RoutedApp.qml")));
        // After loading, the routed client moves to a page below "/app/" by itself. Waiting for
        // that keeps the start-up navigation from mixing with the drawer opened next.
        QTRY_VERIFY(c.router()->location().startsWith(QLatin1String("/app/")));
        auto open = c.drawers()->openDrawer(DrawerType::Notifications, {});
        // The picture is taken of a sheet at rest, otherwise it would depend on how far the
        // opening animation had come.
        QVERIFY(settled(c.sheet()));
        const QColor expected = dark ? QColor(QStringLiteral("#18181B")) : QColor(Qt::white);
        QCOMPARE(find(c.sheet(), QStringLiteral("sheetCard"))->property("color").value<QColor>(), expected);
        QVERIFY(test::saveScreenshot(c.view,
            test::screenshotPath(
                QStringLiteral("notifications-sheet-") + (dark ? QStringLiteral("dark") : QStringLiteral("light"))),
            300));
        c.drawers()->closeDrawer();
        test::await(std::move(open));
    }

    // "/app/booking/7" in the routed client: the calendar route with the
    // booking's sheet on top; its close control leaves the calendar shown.
    void drawerRouteShowsSheetOverCalendar()
    {
        DrawerClient c(m_server.baseUrl());
        QVERIFY(c.signIn(QStringLiteral("admin"), m_adminPassword));
        QVERIFY(c.show(QStringLiteral("RoutedApp.qml")));
        QTRY_VERIFY(c.router()->location().startsWith(QLatin1String("/app/")));
        c.navigation()->navigateTo(QStringLiteral("/app/booking/7"));
        // The sheet is not there as soon as navigateTo() returns, unlike after a direct
        // openDrawer(), because the page below changes first. That is why this lookup waits.
        QTRY_VERIFY_WITH_TIMEOUT(c.sheet() != nullptr, 10000);
        // The drawer route does not stay in the router: the location and the previous route are
        // both the calendar's, and the "7" from the path reaches the content as its itemId.
        QCOMPARE(c.router()->location(), QStringLiteral("/app/schedule"));
        QCOMPARE(c.drawers()->currentDrawerName(), QStringLiteral("bookingDetails"));
        QCOMPARE(c.drawers()->previousRouteText(), QStringLiteral("/app/schedule"));
        QQuickItem* content = find(c.sheet(), QStringLiteral("bookingDetailsScreen"));
        QVERIFY(content);
        QCOMPARE(content->property("itemId").toString(), QStringLiteral("7"));
        QVERIFY(settled(c.sheet()));
        QVERIFY(test::saveScreenshot(c.view, test::screenshotPath(QStringLiteral("booking-route-sheet")), 300));

        QVERIFY(QMetaObject::invokeMethod(content, "close"));
        QCOMPARE(c.drawers()->currentDrawerName(), QString());
        QTRY_VERIFY(!c.sheet());
        // The control's target for a booking is the calendar that is already shown, so the
        // location is the same before and after.
        QCOMPARE(c.router()->location(), QStringLiteral("/app/schedule"));
    }

    // A toast raised while a sheet is open is drawn over it and its close
    // button closes the toast, not the sheet: the profile sheet (a popup in
    // the window's overlay), the bell's sheet and a routed sheet.
    void toastsStayOnTopOfSheets_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("profile sheet") << "profile";
        QTest::newRow("notifications sheet") << "bell";
        QTest::newRow("routed sheet") << "routed";
    }
    void toastsStayOnTopOfSheets()
    {
        QFETCH(QString, sheet);
        DrawerClient c(m_server.baseUrl());
        QVERIFY(c.signIn(QStringLiteral("admin"), m_adminPassword));
        QVERIFY(c.show(QStringLiteral("MyApp.qml")));
        c.view.resize(1280, 720);
        QTRY_VERIFY(c.router()->location().startsWith(QLatin1String("/app/")));
        // The searches start at the window's content item and not at the loaded root object,
        // because a popup in the overlay is not below the root object.
        QQuickItem* content = c.view.contentItem();
        QTRY_VERIFY(test::findItem(content, QStringLiteral("notificationBell")));

        QQuickItem* opened = nullptr; // the sheet, by its own name
        // Only the routed row has a task. It is kept outside the branch so that it lives until the
        // drawer is closed at the end of the test.
        std::optional<QCoro::Task<QVariant>> routed;
        if (sheet == QLatin1String("profile")) {
            QQuickItem* drawer = test::findItem(content, QStringLiteral("profileDrawer"));
            QVERIFY(QMetaObject::invokeMethod(drawer, "open"));
            QTRY_VERIFY(drawer->property("isOpen").toBool());
            opened = test::findItem(content, QStringLiteral("profileSheet"));
        } else if (sheet == QLatin1String("bell")) {
            QVERIFY(
                QMetaObject::invokeMethod(test::findItem(content, QStringLiteral("notificationBell")), "showSheet"));
            // The bell's sheet has its own object name and is opened by the bell, not through
            // DrawerService, so it is waited for by that name and c.sheet() is not used.
            QTRY_VERIFY(test::findItem(content, QStringLiteral("notificationsSheet")));
            opened = test::findItem(content, QStringLiteral("notificationsSheet"));
        } else {
            routed = c.drawers()->openDrawer(DrawerType::Notifications, {});
            opened = c.sheet();
        }
        QVERIFY(opened);
        // The sheet has to be at rest before the toast is raised, so that the stacking check and
        // the click meet its final geometry.
        QVERIFY(settled(opened));

        ToastNotification* toasts = ToastNotification::forRoot(c.root.root());
        toasts->show(QStringLiteral("Saved while a sheet is open"), ToastType::Success, 60000);
        QQuickItem* toast = test::findItem(content, QStringLiteral("toast"));
        QVERIFY(toast);
        // Waits until the toast has fully faded in before its close button is located, as the
        // click goes to a position computed once.
        QTRY_COMPARE(toast->opacity(), 1.0);
        QQuickItem* close = test::findItem(toast, QStringLiteral("toastClose"));
        const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));

        QVERIFY(test::stackedAbove(toast, opened));
        if (sheet == QLatin1String("profile"))
            QVERIFY(
                test::saveScreenshot(c.view, test::screenshotPath(QStringLiteral("toast-over-profile-drawer")), 100));

        // Its close button takes the click; the sheet stays open.
        QTest::mouseClick(&c.view, Qt::LeftButton, {}, centre.toPoint());
        // An empty toast list shows that the toast received the click. The checks after it show
        // that the click did not also reach the sheet or the area around it, where a tap would
        // dismiss a routed sheet.
        QTRY_COMPARE(toasts->count(), 0);
        QVERIFY(!opened->property("closing").toBool());
        if (sheet == QLatin1String("profile")) {
            QVERIFY(test::findItem(content, QStringLiteral("profileDrawer"))->property("isOpen").toBool());
        } else if (sheet == QLatin1String("bell")) {
            QVERIFY(test::findItem(content, QStringLiteral("notificationsSheet")));
        } else {
            // The routed sheet is the one known to the service, so its state is read there, and
            // its pending task is finished before the client goes away.
            QCOMPARE(c.drawers()->currentDrawerName(), QStringLiteral("notifications"));
            c.drawers()->closeDrawer();
            test::await(std::move(*routed));
        }
    }

    // The booking route opens its sheet once the layout has put the calendar
    // in place, however long the page change takes: with no transition at all
    // and with one far longer than usual.
    void drawerRouteWaitsForThePage_data()
    {
        QTest::addColumn<int>("transitionMs");
        QTest::newRow("instant") << 0;
        QTest::newRow("slow") << 900;
    }
    void drawerRouteWaitsForThePage()
    {
        QFETCH(int, transitionMs);
        DrawerClient c(m_server.baseUrl());
        QVERIFY(c.signIn(QStringLiteral("admin"), m_adminPassword));
        QVERIFY(c.show(QStringLiteral("RoutedApp.qml")));
        QTRY_VERIFY(c.router()->location().startsWith(QLatin1String("/app/")));
        QQuickItem* layout = nullptr;
        // The assignment sits inside the retried expression, so the pointer is kept from the
        // attempt that succeeds. The extra parentheses mark it as intended.
        QTRY_VERIFY((layout = test::findItem(c.view.contentItem(), QStringLiteral("appLayout"))));
        QVERIFY(layout->setProperty("pageTransitionMs", transitionMs));
        QQuickItem* stack = test::findItem(layout, QStringLiteral("layoutStack"));
        // The start-up page change must be over first; otherwise a busy stack seen later could
        // come from it and not from the navigation under test.
        QTRY_VERIFY(!stack->property("busy").toBool());

        // Where the page stack stands at the moment the sheet is asked for.
        std::optional<bool> stackBusyAtOpening;
        QString pageAtOpening;
        // The lambda runs while the signal is being emitted, so it captures the state of that very
        // moment. Reading the stack after the wait below would be too late, as the page change
        // could have ended by then.
        connect(c.drawers(), &DrawerService::sheetOpened, this, [&] {
            stackBusyAtOpening = stack->property("busy").toBool();
            pageAtOpening = c.router()->location();
        });
        c.navigation()->navigateTo(QStringLiteral("/app/booking/7"));
        // The limit leaves ample room for the slow row, whose page change takes 900 ms before the
        // sheet may open.
        QTRY_VERIFY_WITH_TIMEOUT(c.sheet() != nullptr, 5000);
        // An empty optional means the signal never came, which is a different failure from a sheet
        // that opened while the stack was busy. It also has to be ruled out before the value is
        // read.
        QVERIFY(stackBusyAtOpening.has_value());
        QVERIFY2(!*stackBusyAtOpening, "the sheet opened while the page was still changing");
        QCOMPARE(pageAtOpening, QStringLiteral("/app/schedule"));
        QCOMPARE(c.drawers()->currentDrawerName(), QStringLiteral("bookingDetails"));
        QVERIFY(settled(c.sheet()));
        c.drawers()->closeDrawer();
        QTRY_VERIFY(!c.sheet());
        QCOMPARE(c.router()->location(), QStringLiteral("/app/schedule"));
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so its meta-object code
// has to be included here, after the class.
NIMBREL_TEST_MAIN(TestDrawersUi)
#include "tst_drawers_ui.moc"
