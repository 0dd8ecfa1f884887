// The approval queue: what waits and the ten newest decisions with their
// counts, a failed reload that keeps the lists under a
// banner, the booking handed over by the route, and the page against the
// demo server following a new request and its approval live.
#include "await.h"
#include "components/bookings/booking_pages.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "my_app.h"
#include "providers/theme_provider.h"
#include "routed_client.h"
#include "screens/approvals/approvals_screen_controller.h"
#include "screens/booking_details/booking_details_controller.h"
#include "screenshot.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/drawer_service.h"
#include "services/navigation_service.h"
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

// The day number goes only into updatedAt, padded to two digits, so day 3 gives 2026-11-03T09:00.
// The date and createdAt are the same for every booking, which leaves updatedAt as the one time by
// which the tests can tell newer from older. Keep the day within 1 to 30, as the month is
// November.
QJsonObject queued(const QString& id, const char* status, int day)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("date"), QStringLiteral("2026-12-10T00:00:00.000Z")},
        {QStringLiteral("startTime"), QStringLiteral("09:00")},
        {QStringLiteral("duration"), QStringLiteral("TWO_HOURS")},
        {QStringLiteral("status"), QString::fromLatin1(status)},
        {QStringLiteral("createdAt"), QStringLiteral("2026-11-01T08:00:00.000Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2026-11-%1T09:00:00.000Z").arg(day, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("companyName"), QString(QStringLiteral("Company ") + id)}};
}

// Wraps the list in the object with a "bookings" key that the page gets as its answer. A
// QJsonArray converts to QJsonValue by itself, so busyQueue can pass its list directly.
QByteArray queueAnswer(const QJsonValue& bookings)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("bookings"), bookings}}).toJson(QJsonDocument::Compact);
}

// Three waiting and twelve decided bookings.
QByteArray busyQueue()
{
    QJsonArray list;
    // The days 3, 5 and 4 are out of order on purpose: a page that kept the server's order would
    // show p1, p2, p3, while newest first gives p2, p3, p1.
    list << queued(QStringLiteral("p1"), "UNDER_REVIEW", 3) << queued(QStringLiteral("p2"), "CREATED", 5)
         << queued(QStringLiteral("p3"), "NEED_EDIT", 4);
    // Appended oldest first, from h1 on day 11 to h12 on day 22. h3, h6, h9 and h12 are cancelled
    // and the others approved, so the history count of 12 holds only if both statuses count as
    // decided.
    for (int i = 1; i <= 12; ++i)
        list << queued(QStringLiteral("h%1").arg(i), i % 3 ? "APPROVED" : "CANCELLED", 10 + i);
    return queueAnswer(list);
}

// One approvals page in its own window, fed by a scripted server. Members are destroyed in reverse
// order, so the view goes first, then the root and last the server; keep this order, so that the
// page never outlives what it was loaded with.
struct QueuePage {
    test::ScriptedHttpServer server;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;

    explicit QueuePage(const QByteArray& answer, const QVariantMap& routeParams = {})
    {
        // The answer is set before the page loads, so that its first request already finds it.
        server.respond(200, answer);
        test::TestRoot::Options options;
        options.storedDarkTheme = false;
        // The server's address is known only at run time, so it reaches the app as a command line
        // argument.
        options.arguments = {QStringLiteral("--server-url"), server.baseUrl()};
        root = std::make_unique<test::TestRoot>(options);
        view.resize(1280, 720);
        // A QVERIFY here would only leave the constructor and let the test run on with a page that
        // has no root object, so a failed load ends the program.
        if (!root->load(view, QStringLiteral("ApprovalsScreen.qml"), {{QStringLiteral("routeParams"), routeParams}}))
            qFatal("the page did not load");
        view.show();
    }
    // Looks the controller up by object name on each call. The tests use the result directly, so
    // the name here must match the one set in the page.
    ApprovalsScreenController* controller() const
    {
        return view.rootObject()->findChild<ApprovalsScreenController*>(QStringLiteral("approvalsController"));
    }
    // A missing item counts as not shown, just like a hidden one. isVisible also takes the parents
    // into account, so an item inside a hidden section is reported as hidden.
    bool shown(const char* name) const
    {
        QQuickItem* item = test::findItem(view.rootObject(), QString::fromLatin1(name));
        return item && item->isVisible();
    }
};

// Gives the ids in row order, so one comparison checks both content and sorting.
QStringList queueIds(const BookingListModel* model)
{
    QStringList ids;
    for (int row = 0; row < model->count(); ++row)
        ids << model->idAt(row);
    return ids;
}

} // namespace

// Each test builds its own page and server, so no answer, list or open sheet carries over from one
// test to the next.
class TestApprovalsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void queueAndHistory()
    {
        QueuePage page(busyQueue());
        ApprovalsScreenController* c = page.controller();
        // The answer arrives through the event loop, which QTRY_VERIFY keeps running; the lists
        // can be compared only after that.
        QTRY_VERIFY(!c->loading());
        QCOMPARE(queueIds(c->pendingVisits()),
            (QStringList {QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p1")}));
        QCOMPARE(c->newRequestsCount(), 3);
        // Twelve decided: the badge says 12, the list holds the ten newest.
        QCOMPARE(c->historyCount(), 12);
        QCOMPARE(c->historyVisits()->count(), 10);
        QCOMPARE(c->historyVisits()->idAt(0), QStringLiteral("h12"));
        // With h12 in row 0, row 9 holds h3; h2 and h1 are the two that fall off the list.
        QCOMPARE(c->historyVisits()->idAt(9), QStringLiteral("h3"));
        QVERIFY(page.shown("newRequestsSection"));
        QVERIFY(!page.shown("approvalsEmpty"));
        QVERIFY(test::saveScreenshot(page.view, test::screenshotPath(QStringLiteral("approvals-scripted-light")), 700));
    }

    // A failed reload keeps the lists under the banner; the next good load removes it.
    void failedReloadKeepsTheLists()
    {
        QueuePage page(busyQueue());
        ApprovalsScreenController* c = page.controller();
        QTRY_VERIFY(!c->loading());
        page.server.respond(500, R"({"message":"The database is busy."})");
        c->reload();
        // The banner text comes from the "message" of the error body. Waiting for it shows that
        // the reload has been answered.
        QTRY_COMPARE(c->errorText(), QStringLiteral("The database is busy."));
        // Checked without waiting: loading must already be over when the error text appears.
        QVERIFY(!c->loading());
        QCOMPARE(c->newRequestsCount(), 3);
        QVERIFY(page.shown("approvalsErrorBanner"));
        QVERIFY(page.shown("newRequestsSection"));
        page.server.respond(200, busyQueue());
        c->reload();
        // The text is still set from the failed load, so this wait cannot pass before the reload
        // has cleared it.
        QTRY_COMPARE(c->errorText(), QString());
        QVERIFY(!page.shown("approvalsErrorBanner"));
    }

    void bookingFromTheRouteOpensOnce()
    {
        QueuePage page(busyQueue(), {{QStringLiteral("bookingId"), QStringLiteral("p1")}});
        auto* drawers = DrawerService::forRoot(page.root->root());
        QTRY_COMPARE(drawers->currentDrawerName(), QStringLiteral("bookingDetails"));
        // A second sheet cannot be waited for when none is expected, so the test gives it time to
        // appear and then counts.
        QTest::qWait(200);
        QCOMPARE(drawers->openSheetCount(), 1);
    }

    // A manager's queue against the demo server: a user's new request arrives
    // live; once approved it leads the history.
    void againstTheDemoServer()
    {
        test::ServerProcess server;
        // Not 127.0.0.1: the booking channel of that host always goes to port 7777.
        QVERIFY2(
            server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            server.log().constData());
        const auto accounts = test::demoAccountsOf(server.dataDir());
        test::RoutedClient manager(server.baseUrl(), false, QStringLiteral("MyApp.qml"));
        manager.view.resize(1280, 720);
        QVERIFY(manager.signIn(accounts[QStringLiteral("manager")]));
        NavigationService::forRoot(manager.app())->navigateTo(QStringLiteral("/app/pending"));
        // The page is created some time after the navigation, so the search is repeated on each
        // try. The null check comes first and guards the call to loading().
        ApprovalsScreenController* c = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (c = manager.view.rootObject()->findChild<ApprovalsScreenController*>()) && !c->loading(), 10000);
        QVERIFY2(c->errorText().isEmpty(), qPrintable(c->errorText()));
        // The number of seeded requests is not assumed; later counts are compared with this one.
        const int waiting = c->newRequestsCount();

        // The second client only signs in and calls the API, and the test never calls reload(), so
        // the request can reach the manager's page only by way of the server.
        test::RoutedClient user(server.baseUrl(), false);
        QVERIFY(user.signIn(accounts[QStringLiteral("user")]));
        const QString id
            = test::await(user.api()->createBooking(test::visitRequest(QStringLiteral("Lumen Analytics"))));
        QTRY_COMPARE_WITH_TIMEOUT(c->pendingVisits()->idAt(0), id, 10000);
        QCOMPARE(c->newRequestsCount(), waiting + 1);
        QTest::qWait(700); // the cards grow into place
        QVERIFY(test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("approvals-demo-light-1280"))));
        manager.view.resize(700, 720);
        QVERIFY(
            test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("approvals-demo-light-700")), 300));
        // The theme stays dark from here on, so the two screenshots that follow differ only in
        // width.
        manager.app()->themeProvider()->toggleTheme();
        QVERIFY(
            test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("approvals-demo-dark-700")), 800));
        manager.view.resize(1280, 720);
        QVERIFY(
            test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("approvals-demo-dark-1280")), 300));

        // The queue's request opens its details, where "Approve" decides it.
        booking_pages::openBookingSheet(manager.app(), id);
        BookingDetailsController* details = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (details = manager.view.rootObject()->findChild<BookingDetailsController*>()) && details->hasBooking(),
            10000);
        // The sheet has risen and the decisions below the last card are in view.
        QTRY_VERIFY_WITH_TIMEOUT(manager.item(QStringLiteral("routedSheet"))
                && qAbs(manager.item(QStringLiteral("routedSheet"))->property("fraction").toDouble() - 0.75) < 1e-6
                && manager.item(QStringLiteral("decision_approve")),
            10000);
        // The scrolling is repeated on each try, because the list can still change its height
        // while it settles. The button is looked up again each time, and its centre must lie
        // inside the window before the click is sent.
        QTRY_VERIFY([&] {
            QMetaObject::invokeMethod(manager.item(QStringLiteral("bookingDetailsList")), "positionViewAtEnd");
            QQuickItem* approve = manager.item(QStringLiteral("decision_approve"));
            const QPointF centre = approve->mapToScene(QPointF(approve->width() / 2, approve->height() / 2));
            return centre.y() > 0 && centre.y() < manager.view.height();
        }());
        QVERIFY(manager.pages.click(QStringLiteral("decision_approve")));
        // The details controller disappears once the decision has gone through, which shows that
        // the sheet has closed.
        QTRY_VERIFY_WITH_TIMEOUT(!manager.view.rootObject()->findChild<BookingDetailsController*>(), 10000);
        // The queue page stayed alive beneath the sheet, so the same controller must now show the
        // booking as the newest decision, and the waiting count must fall back to its first value.
        QTRY_COMPARE_WITH_TIMEOUT(c->historyVisits()->idAt(0), id, 10000);
        QCOMPARE(c->newRequestsCount(), waiting);
        // Asks the server itself, so the approval is proved to be stored and not just shown on the
        // page.
        QCOMPARE(test::await(manager.api()->getBookingById(id)).status, BookingStatus::APPROVED);
    }
};

NIMBREL_TEST_MAIN(TestApprovalsScreen)
#include "tst_approvals_screen.moc"
