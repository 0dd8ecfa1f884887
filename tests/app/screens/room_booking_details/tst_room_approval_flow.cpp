// A room request decided on a manager's screen and followed in the bookers'
// clients, all against the real server: two bookers ask for overlapping hours
// of one room; the manager approves the first from its details sheet, and the
// first booker's bell rises with the server's notification and its details
// sheet shows the request approved; the manager's approval of the second is
// refused in the server's words, and the sheet stays open on it.
#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "models/room_booking.h"
#include "routed_client.h"
#include "screens/room_booking_details/room_booking_details_controller.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_exceptions.h"
#include "services/drawer_service.h"
#include "test_main.h"
#include "utils/toast_notification.h"

#include <QtCore/QJsonObject>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

QJsonObject roomRequest(const QDate& day, const char* start, const char* end, const char* purpose)
{
    return {{QStringLiteral("room"), QStringLiteral("GREEN_ROOM")}, {QStringLiteral("date"), day.toString(Qt::ISODate)},
        {QStringLiteral("startTime"), QString::fromLatin1(start)},
        {QStringLiteral("endTime"), QString::fromLatin1(end)}, {QStringLiteral("purpose"), QString::fromUtf8(purpose)},
        {QStringLiteral("attendees"), 6}, {QStringLiteral("vertical"), QStringLiteral("BFSI")}};
}

// The caller's own request with that purpose, as the server lists it.
RoomBooking ownRequest(ApiService* api, const QString& purpose)
{
    const QList<RoomBooking> mine = test::await(api->getRoomBookings());
    for (const RoomBooking& booking : mine) {
        if (booking.purpose == purpose)
            return booking;
    }
    return {};
}

RoomBookingDetailsController* shownDetails(const test::RoutedClient& client)
{
    QQuickItem* screen = client.item(QStringLiteral("roomBookingDetailsScreen"));
    return screen ? screen->findChild<RoomBookingDetailsController*>() : nullptr;
}

// Opens the details sheet of that booking and waits until it shows the record.
bool openDetails(test::RoutedClient& client, const QString& id, QCoro::Task<QVariant>* task)
{
    *task = DrawerService::forRoot(client.app())
                ->openDrawer(DrawerType::RoomBookingDetails, {{QStringLiteral("roomBookingId"), id}});
    return QTest::qWaitFor(
        [&] {
            QQuickItem* sheet = client.item(QStringLiteral("routedSheet"));
            RoomBookingDetailsController* details = shownDetails(client);
            return sheet && qAbs(sheet->property("fraction").toDouble() - 0.75) < 1e-6 && details
                && details->hasBooking();
        },
        10000);
}

QString lastToast(const test::RoutedClient& client)
{
    auto* toasts = ToastNotification::forRoot(client.app());
    return toasts->count() ? toasts->messageAt(0) : QString();
}

bool press(test::RoutedClient& client, const QString& name)
{
    QQuickItem* button = client.item(name);
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(&client.view, Qt::LeftButton, {},
        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    return true;
}

} // namespace

class TestRoomApprovalFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void approvalReachesTheBookerAndTheOverlapIsRefused_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("daysAhead");
        QTest::newRow("light") << false << 20;
        QTest::newRow("dark") << true << 21;
    }

    void approvalReachesTheBookerAndTheOverlapIsRefused()
    {
        QFETCH(bool, dark);
        QFETCH(int, daysAhead);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        test::ServerProcess server;
        // Not 127.0.0.1: the booking channel of that host always goes to port 7777.
        QVERIFY2(
            server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            server.log().constData());
        const auto accounts = test::demoAccountsOf(server.dataDir());

        // Two bookers, two overlapping hours of the Green Room, both pending.
        // The whole window (MyApp.qml), so that the message bar is drawn too.
        const QString window = QStringLiteral("MyApp.qml");
        test::RoutedClient booker(server.baseUrl(), dark, window);
        booker.view.resize(1280, 720);
        test::RoutedClient other(server.baseUrl(), dark);
        test::RoutedClient manager(server.baseUrl(), dark, window);
        manager.view.resize(1280, 720);
        QVERIFY(booker.signIn(accounts[QStringLiteral("user")]));
        QVERIFY(other.signIn(accounts[QStringLiteral("multi")]));
        QVERIFY(manager.signIn(accounts[QStringLiteral("manager")]));
        const QDate day = QDate::currentDate().addDays(daysAhead);
        test::await(booker.api()->createRoomBooking(roomRequest(day, "10:00", "11:00", "Supplier review")));
        test::await(other.api()->createRoomBooking(roomRequest(day, "10:30", "11:30", "Design sync")));
        const RoomBooking first = ownRequest(booker.api(), QStringLiteral("Supplier review"));
        const RoomBooking second = ownRequest(other.api(), QStringLiteral("Design sync"));
        QVERIFY(!first.id.isEmpty() && !second.id.isEmpty());
        QCOMPARE(first.status, QStringLiteral("PENDING"));
        QCOMPARE(second.status, QStringLiteral("PENDING"));
        const int unreadBefore = booker.serverUnread();

        // The manager approves the first from its sheet.
        QCoro::Task<QVariant> managerSheet;
        QVERIFY(openDetails(manager, first.id, &managerSheet));
        QCOMPARE(shownDetails(manager)->status(), QStringLiteral("PENDING"));
        QVERIFY(press(manager, QStringLiteral("roomBookingApproveButton")));
        QTRY_COMPARE_WITH_TIMEOUT(lastToast(manager), QStringLiteral("Room booking approved"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!manager.item(QStringLiteral("routedSheet")), 5000);

        // The booker's bell rises live, and the sheet lists the server's words.
        QTRY_COMPARE_WITH_TIMEOUT(booker.badge(), QString::number(unreadBefore + 1), 10000);
        QVERIFY(booker.openSheet());
        const auto listed = test::await(booker.api()->getNotifications(1, 0, false)).notifications;
        QVERIFY(!listed.isEmpty());
        QCOMPARE(listed.first().typeName(), QStringLiteral("BOOKING_APPROVED"));
        QCOMPARE(listed.first().title, QStringLiteral("Room booking approved"));
        QQuickItem* card = booker.card(listed.first().id);
        QVERIFY(card);
        QVERIFY(test::saveScreenshot(
            booker.view, test::screenshotPath(QStringLiteral("room-approval-booker-notification-") + theme), 400));

        // Its details sheet shows the request approved.
        QVERIFY(QMetaObject::invokeMethod(booker.item(QStringLiteral("notificationsSheet")), "close"));
        QTRY_VERIFY_WITH_TIMEOUT(!booker.item(QStringLiteral("notificationsSheet")), 5000);
        QCoro::Task<QVariant> bookerSheet;
        QVERIFY(openDetails(booker, first.id, &bookerSheet));
        QCOMPARE(shownDetails(booker)->status(), QStringLiteral("APPROVED"));
        QVERIFY(!booker.item(QStringLiteral("roomBookingApproveButton"))
            || !booker.item(QStringLiteral("roomBookingApproveButton"))->isVisible());
        QVERIFY(test::saveScreenshot(
            booker.view, test::screenshotPath(QStringLiteral("room-approval-booker-status-") + theme), 400));

        // The second request overlaps the approved hour: its approval is
        // refused in the server's words, and the sheet stays on it.
        QString refusal;
        try {
            test::await(manager.api()->approveRoomBooking(second.id));
        } catch (const ApiException& e) {
            refusal = e.text();
        }
        QVERIFY(refusal.contains(QStringLiteral("Green Room")));
        QCoro::Task<QVariant> secondSheet;
        QVERIFY(openDetails(manager, second.id, &secondSheet));
        QVERIFY(press(manager, QStringLiteral("roomBookingApproveButton")));
        QTRY_COMPARE_WITH_TIMEOUT(lastToast(manager), QStringLiteral("Error: ") + refusal, 10000);
        QTRY_VERIFY(manager.item(QStringLiteral("roomBookingApproveButton"))->isEnabled());
        QCOMPARE(DrawerService::forRoot(manager.app())->currentDrawerName(), QStringLiteral("roomBookingDetails"));
        QCOMPARE(shownDetails(manager)->status(), QStringLiteral("PENDING"));
        QVERIFY(test::saveScreenshot(
            manager.view, test::screenshotPath(QStringLiteral("room-overlap-refused-") + theme), 300));
        QCOMPARE(ownRequest(other.api(), QStringLiteral("Design sync")).status, QStringLiteral("PENDING"));
    }
};

NIMBREL_TEST_MAIN(TestRoomApprovalFlow)
#include "tst_room_approval_flow.moc"
