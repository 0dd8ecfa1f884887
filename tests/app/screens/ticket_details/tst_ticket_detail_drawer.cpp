// The routed sheet "ticketDetails" against the demo server: a user sees the
// status as text, an administrator the selector; choosing another status
// changes it on the server, loads the ticket again and confirms; choosing
// the current one sends nothing. Pictures in both themes.

#include "await.h"
#include "demo_accounts.h"
#include "providers/theme_provider.h"
#include "routed_client.h"
#include "screens/ticket_details/ticket_detail_drawer_controller.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/drawer_service.h"
#include "test_main.h"
#include "utils/toast_notification.h"

#include <QtTest/QTest>

using namespace nimbrel;

namespace ticket_drawer_test {

// One client window and the sheet opened in it. Two of these stand side by side in the test, one
// for each role, on the same server and the same ticket.
struct Sheet {
    Sheet(const QUrl& server, bool dark)
        : client(server, dark, QStringLiteral("MyApp.qml"))
    {
        client.view.resize(1280, 720);
    }
    // Asks the drawer service for the sheet and runs the event loop until it has slid in fully and
    // its ticket is loaded. Returns null if that takes longer than 10 s, so callers check the
    // pointer before use. The client has to be signed in first.
    TicketDetailDrawerController* open(const QString& id)
    {
        // The task is kept in the struct rather than dropped at the end of the statement, so it
        // lives as long as the sheet is being tested.
        task = DrawerService::forRoot(client.app())
                   ->openDrawer(DrawerType::TicketDetails, {{QStringLiteral("ticketId"), id}});
        TicketDetailDrawerController* c = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                // Sheet, content and controller come into being one after another, so each round
                // looks them all up afresh and keeps no pointer from an earlier one.
                QQuickItem* sheet = client.item(QStringLiteral("routedSheet"));
                QQuickItem* content = client.item(QStringLiteral("ticketDetailDrawerContent"));
                c = content ? content->findChild<TicketDetailDrawerController*>() : nullptr;
                // 0.85 is the fraction at which this sheet rests; the tolerance is for
                // floating-point rounding. The pointer checks stand before the calls they guard.
                return sheet && qAbs(sheet->property("fraction").toDouble() - 0.85) < 1e-6 && c && c->hasTicket();
            },
            10000);
        // A timeout can leave c set to a controller without a ticket, so the result of the wait
        // decides, not the pointer.
        return shown ? c : nullptr;
    }
    // Gives an empty string while no toast is shown, so a comparison fails cleanly instead of
    // reading index 0 of an empty list.
    QString lastToast() const
    {
        auto* toasts = ToastNotification::forRoot(client.app());
        return toasts->count() ? toasts->messageAt(0) : QString();
    }
    test::RoutedClient client;
    // Declared after the client, so it is destroyed before the window and the app it came from.
    QCoro::Task<QVariant> task;
};

} // namespace ticket_drawer_test

using namespace ticket_drawer_test;

class TestTicketDetailDrawer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusByRole()
    {
        test::ServerProcess server;
        QVERIFY2(
            server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            server.log().constData());
        const auto accounts = test::demoAccountsOf(server.dataDir());
        Sheet user(server.baseUrl(), false);
        QVERIFY(user.client.signIn(accounts[QStringLiteral("user")]));
        QString id;
        for (const Ticket& t : test::await(user.client.api()->getTickets())) {
            // There is no break, so the last ticket that is not archived wins. If there is none,
            // id stays empty and the check below ends the test.
            if (!t.isArchived())
                id = t.id;
        }
        QVERIFY(!id.isEmpty());
        TicketDetailDrawerController* mine = user.open(id);
        QVERIFY(mine);
        QVERIFY(!mine->canChangeStatus());
        // Both items exist for both roles and differ in visibility, so isVisible() is what is
        // tested, not whether the item is found.
        QVERIFY(!user.client.item(QStringLiteral("ticketStatusSelector"))->isVisible());
        QVERIFY(user.client.item(QStringLiteral("ticketDrawerStatus"))->isVisible());
        QTest::qWait(500);
        QVERIFY(test::saveScreenshot(
            user.client.view, test::screenshotPath(QStringLiteral("ticket-drawer-user-light")), 300));

        Sheet admin(server.baseUrl(), true);
        QVERIFY(admin.client.signIn(accounts[QStringLiteral("admin")]));
        TicketDetailDrawerController* theirs = admin.open(id);
        QVERIFY(theirs);
        QVERIFY(theirs->canChangeStatus());
        QVERIFY(admin.client.item(QStringLiteral("ticketStatusSelector"))->isVisible());
        QTest::qWait(500);
        QVERIFY(test::saveScreenshot(
            admin.client.view, test::screenshotPath(QStringLiteral("ticket-drawer-admin-dark")), 300));

        // The current status sends nothing.
        const QString before = theirs->status();
        // No events run between this call and the check, so a change that had started would still
        // be seen. The real change below is seen in just that way.
        theirs->changeStatus(before);
        QVERIFY(!theirs->changing());

        // The target must differ from the current status, or nothing would be sent. IN_PROGRESS
        // leads to WAITING_USER, and any other status, such as OPEN, leads to IN_PROGRESS.
        const bool inProgress = before == QLatin1String("IN_PROGRESS");
        const TicketStatus target = inProgress ? TicketStatus::WAITING_USER : TicketStatus::IN_PROGRESS;
        theirs->changeStatus(Tickets::wireName(target));
        QVERIFY(theirs->changing());
        QTRY_VERIFY_WITH_TIMEOUT(!theirs->changing(), 10000);
        QCOMPARE(theirs->status(), Tickets::wireName(target));
        QCOMPARE(admin.lastToast(), QStringLiteral("Status updated to ") + Tickets::confirmationLabel(target));
        // The controller's own value could be set without the server, so the stored ticket is
        // fetched and compared as well.
        QCOMPARE(test::await(admin.client.api()->getTicket(id)).status, target);
        QCOMPARE(theirs->statusLabel(), Tickets::detailLabel(target));
    }
};

NIMBREL_TEST_MAIN(TestTicketDetailDrawer)
#include "tst_ticket_detail_drawer.moc"
