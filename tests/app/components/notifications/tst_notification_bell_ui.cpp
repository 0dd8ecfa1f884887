// The header bell and its sheet in the whole routed client against the real
// server: the badge follows the account's unread count, the sheet lists the
// server's notifications, a tap marks one read, "Mark all read" clears the
// badge, a booking made by someone else arrives live at the top of the open
// sheet with the badge rising, and a swipe to the left deletes a card.
#include "await.h"
#include "components/notifications/notifications_drawer_controller.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "my_app.h"
#include "routed_client.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_service.h"
#include "test_main.h"
#include "test_root.h"
#include "visit_request.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;

class TestNotificationBellUi : public QObject {
    Q_OBJECT

private:
    test::ServerProcess m_server;
    QHash<QString, test::DemoAccount> m_accounts;

private Q_SLOTS:
    void initTestCase()
    {
        // Not 127.0.0.1: the booking channel of that host always goes to port 7777.
        QVERIFY2(
            m_server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            m_server.log().constData());
        m_accounts = test::demoAccountsOf(m_server.dataDir());
        QVERIFY(m_accounts.contains(QStringLiteral("manager")));
        QVERIFY(m_accounts.contains(QStringLiteral("user")));
    }

    // The whole life of the bell and sheet for one signed-in manager.
    void bellAndSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void bellAndSheet()
    {
        QFETCH(bool, dark);
        // A visit booked by a user: the manager has something unread.
        test::RoutedClient user(m_server.baseUrl(), dark);
        QVERIFY(user.signIn(m_accounts.value(QStringLiteral("user"))));
        for (int i = 0; i < 2; ++i)
            test::await(user.api()->createBooking(test::visitRequest(QStringLiteral("Bell Check Earlier %1").arg(i))));

        test::RoutedClient manager(m_server.baseUrl(), dark);
        QVERIFY(manager.signIn(m_accounts.value(QStringLiteral("manager"))));

        // The badge shows the server's count once the channel is up.
        const int unread = manager.serverUnread();
        QVERIFY(unread > 0);
        QTRY_COMPARE(manager.badge(), QString::number(unread));
        QVERIFY(!manager.item(QStringLiteral("notificationsSheet")));

        // The sheet: the first page in display order, unread first.
        QVERIFY(manager.openSheet());
        NotificationsDrawerController* list = manager.sheet();
        QVERIFY(!list->hasError());
        const auto page = test::await(manager.api()->getNotifications(20, 0));
        QCOMPARE(list->count(), page.notifications.size());
        QCOMPARE(list->hasMore(), page.notifications.size() == 20);
        QVERIFY(list->hasUnread());
        QVERIFY(manager.item(QStringLiteral("markAllReadButton"))->isVisible());
        const QList<AppNotification> shown = list->displayed();
        QVERIFY(!shown.first().isRead);
        QVERIFY(test::saveScreenshot(manager.view,
            test::screenshotPath(
                QStringLiteral("notifications-sheet-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")))));

        // A tap on the first card marks it read here, on the server and on the badge.
        const QString first = shown.first().id;
        QQuickItem* firstCard = manager.card(first);
        QVERIFY(firstCard);
        QVERIFY(!firstCard->property("isRead").toBool());
        QVERIFY(manager.pages.click(firstCard));
        const auto readHere = [&] {
            for (const AppNotification& n : list->notifications())
                if (n.id == first)
                    return n.isRead;
            return false;
        };
        QTRY_VERIFY(readHere());
        QTRY_COMPARE(manager.badge(), unread > 1 ? QString::number(unread - 1) : QString());
        QTRY_COMPARE(manager.serverUnread(), unread - 1);

        // Someone else books a visit: the card arrives at the top, the badge rises.
        const QString company
            = QStringLiteral("Bell Check ") + (dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
        const QString bookingId = test::await(user.api()->createBooking(test::visitRequest(company)));
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), page.notifications.size() + 1, 5000);
        const AppNotification live = list->displayed().first();
        QCOMPARE(live.bookingId.value_or(QString()), bookingId);
        QVERIFY(!live.isRead);
        QCOMPARE(list->notifications().first().id, live.id);
        QTRY_COMPARE(manager.badge(), QString::number(unread));
        QVERIFY(manager.card(live.id));

        // A swipe from right to left deletes that card, here and on the server.
        QQuickItem* liveCard = manager.card(live.id);
        const QPointF from = liveCard->mapToScene(QPointF(liveCard->width() - 20, liveCard->height() / 2));
        const QPointF to = liveCard->mapToScene(QPointF(20, liveCard->height() / 2));
        QTest::mousePress(&manager.view, Qt::LeftButton, {}, from.toPoint());
        for (int step = 1; step <= 10; ++step) {
            const QPointF at = from + (to - from) * step / 10.0;
            QTest::mouseMove(&manager.view, at.toPoint(), 10);
        }
        QTest::mouseRelease(&manager.view, Qt::LeftButton, {}, to.toPoint(), 10);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), page.notifications.size(), 5000);
        const auto after = test::await(manager.api()->getNotifications(100, 0));
        for (const AppNotification& n : after.notifications)
            QVERIFY(n.id != live.id);
        QCOMPARE(manager.badge(), QString::number(unread)); // deleting does not change the count

        // "Mark all read": every card read, the button and the badge gone.
        QVERIFY(manager.pages.click(QStringLiteral("markAllReadButton")));
        QTRY_VERIFY(!list->hasUnread());
        QTRY_VERIFY(!manager.item(QStringLiteral("markAllReadButton"))->isVisible());
        QTRY_COMPARE(manager.badge(), QString());
        QTRY_COMPARE(manager.serverUnread(), 0);

        // The close control takes the sheet away; the next opening starts afresh.
        QVERIFY(manager.pages.click(QStringLiteral("sheetCloseButton")));
        QTRY_VERIFY(!manager.item(QStringLiteral("notificationsSheet")));
        QVERIFY(manager.openSheet());
        QVERIFY(!manager.sheet()->hasUnread());
        QMetaObject::invokeMethod(manager.item(QStringLiteral("notificationsList")), "positionViewAtEnd");
        const QString footer
            = manager.sheet()->hasMore() ? QStringLiteral("loadMoreButton") : QStringLiteral("noMoreText");
        QTRY_VERIFY(manager.item(footer) && manager.item(footer)->isVisible());
        QVERIFY(test::saveScreenshot(manager.view,
            test::screenshotPath(QStringLiteral("notifications-sheet-read-")
                + (dark ? QStringLiteral("dark") : QStringLiteral("light")))));

        // Pull to refresh: fully open, the list pulled down past its top loads
        // the first page again (here: one record fewer, deleted elsewhere).
        const int listed = manager.sheet()->count();
        test::await(manager.api()->deleteNotification(manager.sheet()->notifications().first().id));
        QQuickItem* sheetItem = manager.item(QStringLiteral("notificationsSheet"));
        QMetaObject::invokeMethod(sheetItem, "animateTo", Q_ARG(QVariant, 0.9), Q_ARG(QVariant, 1), Q_ARG(QVariant, 0));
        QTRY_VERIFY(sheetItem->property("fullyOpen").toBool());
        QQuickItem* listItem = manager.item(QStringLiteral("notificationsList"));
        QMetaObject::invokeMethod(listItem, "positionViewAtBeginning");
        QTRY_VERIFY(listItem->property("interactive").toBool());
        const QPoint top = listItem->mapToScene(QPointF(listItem->width() / 2, 40)).toPoint();
        QTest::mousePress(&manager.view, Qt::LeftButton, {}, top);
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(&manager.view, top + QPoint(0, step * 20), 16);
        QTest::mouseRelease(&manager.view, Qt::LeftButton, {}, top + QPoint(0, 240), 16);
        QTRY_COMPARE_WITH_TIMEOUT(manager.sheet()->count(), listed - 1, 5000);
    }

    // In the whole window the sheet lies over the pages and under the toasts.
    void sheetUnderTheToasts()
    {
        test::RoutedClient manager(m_server.baseUrl(), true, QStringLiteral("MyApp.qml"));
        QVERIFY(manager.signIn(m_accounts.value(QStringLiteral("manager"))));
        QVERIFY(manager.openSheet());
        QQuickItem* sheet = manager.item(QStringLiteral("notificationsSheet"));
        QQuickItem* root = manager.item(QStringLiteral("myApp"));
        QCOMPARE(sheet->parentItem(), root);
        // The toast layer sits above the popups' overlay, so above the sheet too.
        QQuickItem* toasts = manager.item(QStringLiteral("toastLayer"));
        QVERIFY(toasts);
        QVERIFY(test::stackedAbove(toasts, sheet));
    }

    // An account without notifications sees the empty state; no badge.
    void emptyState()
    {
        test::RoutedClient admin(m_server.baseUrl(), false);
        QVERIFY(admin.signIn(m_accounts.value(QStringLiteral("admin"))));
        // Clear the account's list first.
        const auto all = test::await(admin.api()->getNotifications(100, 0));
        for (const AppNotification& n : all.notifications)
            test::await(admin.api()->deleteNotification(n.id));
        test::await(admin.hub.refreshUnreadCount());
        QTRY_COMPARE(admin.badge(), QString());
        QVERIFY(admin.openSheet());
        QQuickItem* empty = admin.item(QStringLiteral("notificationsEmpty"));
        QVERIFY(empty && empty->isVisible());
        QVERIFY(!admin.item(QStringLiteral("markAllReadButton"))->isVisible());
        QVERIFY(
            test::saveScreenshot(admin.view, test::screenshotPath(QStringLiteral("notifications-sheet-empty-light"))));

        // Escape dismisses the sheet, and the bell opens it again.
        QTest::keyClick(&admin.view, Qt::Key_Escape);
        QTRY_VERIFY(!admin.item(QStringLiteral("notificationsSheet")));
        QVERIFY(admin.openSheet());
    }
};

NIMBREL_TEST_MAIN(TestNotificationBellUi)
#include "tst_notification_bell_ui.moc"
