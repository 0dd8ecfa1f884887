// The user's own bookings page: the two lists with their badges, the load
// rules (one load at a time, reloads asked for meanwhile collapsed into one,
// a broken connection tried again three times, the server's refusal shown at
// once), the details sheet opened from the route, and the whole page against
// the real demo server with a live approval moving a booking to the history.
#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "my_app.h"
#include "page_driver.h"
#include "providers/theme_provider.h"
#include "routed_client.h"
#include "screens/my_bookings/my_bookings_screen_controller.h"
#include "screenshot.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/drawer_service.h"
#include "services/navigation_service.h"
#include "services/realtime_service.h"
#include "test_main.h"
#include "test_root.h"
#include "visit_request.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;

namespace {

QStringList shownIds(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromLatin1(item);
    return out;
}

QJsonObject listed(const char* id, const char* status, const char* updated, const char* company)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
        {QStringLiteral("date"), QStringLiteral("2026-12-10T00:00:00.000Z")},
        {QStringLiteral("startTime"), QStringLiteral("09:00")},
        {QStringLiteral("duration"), QStringLiteral("TWO_HOURS")},
        {QStringLiteral("status"), QString::fromLatin1(status)},
        {QStringLiteral("createdAt"), QStringLiteral("2026-12-01T08:00:00.000Z")},
        {QStringLiteral("updatedAt"), QString::fromLatin1(updated)},
        {QStringLiteral("companyName"), QString::fromUtf8(company)}};
}

QByteArray bookingsAnswer(const QJsonArray& bookings)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("bookings"), bookings}}).toJson(QJsonDocument::Compact);
}

const QJsonArray kMixed {
    listed("b-review", "UNDER_REVIEW", "2026-12-02T09:00:00.000Z", "Vesta Foods"),
    listed("b-approved", "APPROVED", "2026-12-03T09:00:00.000Z", "Kestrel Logistics"),
    listed("b-edit", "NEED_EDIT", "2026-12-04T09:00:00.000Z", "Solano University"),
    listed("b-rejected", "NOT_APPROVED", "2026-12-01T09:00:00.000Z", "Northfield Council"),
};

// The page alone in a window against a scripted server.
struct BookingsPage {
    test::ScriptedHttpServer server;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;

    explicit BookingsPage(const QByteArray& answer, const QVariantMap& routeParams = {})
    {
        server.respond(200, answer);
        test::TestRoot::Options options;
        options.storedDarkTheme = false;
        options.arguments = {QStringLiteral("--server-url"), server.baseUrl()};
        root = std::make_unique<test::TestRoot>(options);
        view.resize(1280, 720);
        if (!root->load(view, QStringLiteral("MyBookingsScreen.qml"), {{QStringLiteral("routeParams"), routeParams}}))
            qFatal("the page did not load");
        view.show();
    }
    MyBookingsScreenController* controller() const
    {
        return view.rootObject()->findChild<MyBookingsScreenController*>(QStringLiteral("myBookingsController"));
    }
    int bookingRequests() const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.target == "/api/bookings" ? 1 : 0;
        return n;
    }
};

QStringList idsOf(const BookingListModel* model)
{
    QStringList ids;
    for (int row = 0; row < model->count(); ++row)
        ids << model->idAt(row);
    return ids;
}

} // namespace

class TestMyBookingsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsAndBadges()
    {
        BookingsPage page(bookingsAnswer(kMixed));
        MyBookingsScreenController* c = page.controller();
        QTRY_VERIFY(!c->loading());
        QCOMPARE(c->errorText(), QString());
        QCOMPARE(idsOf(c->pendingVisits()), (shownIds({"b-edit", "b-review"})));
        QCOMPARE(idsOf(c->historyVisits()), (shownIds({"b-approved", "b-rejected"})));
        // The room answer here is the bookings answer again: unreadable as
        // room bookings, and so an empty room part, not an error.
        QCOMPARE(c->pendingRooms()->count(), 0);
        QCOMPARE(c->newRequestsCount(), 2);
        QCOMPARE(c->historyCount(), 2);
        QVERIFY(!c->empty());
        QQuickItem* badge = test::findItem(page.view.rootObject(), QStringLiteral("newRequestsSection"));
        QVERIFY(badge && badge->isVisible());
        QVERIFY(
            test::saveScreenshot(page.view, test::screenshotPath(QStringLiteral("my-bookings-scripted-light")), 700));
    }

    // Three live events during one load bring exactly one more load, without the spinner.
    void eventsDuringALoadCollapseIntoOne()
    {
        BookingsPage page(bookingsAnswer(kMixed));
        MyBookingsScreenController* c = page.controller();
        QCOMPARE(c->loadsSent(), 1);
        auto* realtime = RealtimeService::forRoot(page.root->root());
        realtime->bookingCreatedListeners().dispatch(QJsonObject {});
        realtime->bookingApprovedListeners().dispatch(QJsonObject {});
        realtime->roomBookingChangedListeners().dispatch(QJsonObject {});
        QTRY_COMPARE(c->loadsSent(), 2);
        QTRY_COMPARE(page.bookingRequests(), 2);
        QTest::qWait(300);
        QCOMPARE(c->loadsSent(), 2);
        QVERIFY(!c->loading());
    }

    // A broken connection is tried again three times before the error shows;
    // the server's refusal shows at once.
    void failures()
    {
        BookingsPage page {QByteArray()};
        page.server.respondWith(QByteArray()); // the connection closes without an answer
        MyBookingsScreenController* c = page.controller();
        QTRY_VERIFY_WITH_TIMEOUT(!c->errorText().isEmpty(), 15000);
        // The first load and three more (the network stack may itself send
        // a request again once when a connection closes unanswered).
        QCOMPARE(c->loadsSent(), 4);
        QVERIFY(page.bookingRequests() >= 4);
        QVERIFY2(c->errorText().startsWith(QStringLiteral("NetworkException")), qPrintable(c->errorText()));
        QVERIFY(!c->loading());

        page.server.respond(503, R"({"message":"The booking service is down for maintenance."})");
        c->retry();
        QTRY_COMPARE(c->errorText(), QStringLiteral("The booking service is down for maintenance."));
        QCOMPARE(c->loadsSent(), 5);

        page.server.respond(200, bookingsAnswer(kMixed));
        c->retry();
        QTRY_COMPARE(c->historyCount(), 2);
        QCOMPARE(c->errorText(), QString());
    }

    // The booking handed over by the route opens its details sheet once.
    void bookingFromTheRouteOpensOnce()
    {
        BookingsPage page(bookingsAnswer(kMixed), {{QStringLiteral("bookingId"), QStringLiteral("b-review")}});
        auto* drawers = DrawerService::forRoot(page.root->root());
        QTRY_COMPARE(drawers->currentDrawerName(), QStringLiteral("bookingDetails"));
        QTest::qWait(200);
        QCOMPARE(drawers->openSheetCount(), 1);
    }

    // The whole page against the demo server: a new request of the user sits
    // in "New Requests"; once a manager approves it the live event moves it
    // to the top of "Recent History".
    void againstTheDemoServer()
    {
        test::ServerProcess server;
        // Not 127.0.0.1: the booking channel of that host always goes to port 7777.
        QVERIFY2(
            server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            server.log().constData());
        const auto accounts = test::demoAccountsOf(server.dataDir());
        test::RoutedClient user(server.baseUrl(), false, QStringLiteral("MyApp.qml"));
        user.view.resize(1280, 720);
        QVERIFY(user.signIn(accounts[QStringLiteral("user")]));
        const QString id
            = test::await(user.api()->createBooking(test::visitRequest(QStringLiteral("Lumen Analytics"))));
        NavigationService::forRoot(user.app())->navigateTo(QStringLiteral("/app/my-visits"));
        MyBookingsScreenController* c = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (c = user.view.rootObject()->findChild<MyBookingsScreenController*>()) && !c->loading(), 10000);
        QVERIFY2(c->errorText().isEmpty(), qPrintable(c->errorText()));
        const QList<Booking> all = test::await(user.api()->getBookings());
        QCOMPARE(c->pendingVisits()->count() + c->historyVisits()->count(), all.size());
        QCOMPARE(c->pendingVisits()->idAt(0), id);
        QTest::qWait(700); // the cards grow into place
        QVERIFY(test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("my-bookings-demo-light-1280"))));
        user.view.resize(700, 720);
        QVERIFY(
            test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("my-bookings-demo-light-700")), 300));
        user.app()->themeProvider()->toggleTheme();
        user.view.resize(1280, 720);
        QVERIFY(
            test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("my-bookings-demo-dark-1280")), 800));
        user.view.resize(700, 720);
        QVERIFY(
            test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("my-bookings-demo-dark-700")), 300));
        user.view.resize(1280, 720);

        test::RoutedClient manager(server.baseUrl(), false);
        QVERIFY(manager.signIn(accounts[QStringLiteral("manager")]));
        test::await(manager.api()->approveBooking(id));
        QTRY_COMPARE_WITH_TIMEOUT(c->historyVisits()->idAt(0), id, 10000);
        QVERIFY(!idsOf(c->pendingVisits()).contains(id));
    }
};

NIMBREL_TEST_MAIN(TestMyBookingsScreen)
#include "tst_my_bookings_screen.moc"
