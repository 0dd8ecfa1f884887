// Desktop alerts through a real notification service on a private session bus
// (a small recording service stands in for the desktop's), and the permission
// requests in their order.
#include "await.h"
#include "notification_recorder.h"
#include "platform/linux/freedesktop_notifications.h"
#include "platform/linux/linux_permissions.h"
#include "scripted_http_server.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/desktop_notification_service.h"
#include "services/permissions_service.h"
#include "services/preference_store.h"
#include "services/realtime_service.h"
#include "services/token_storage.h"
#include "services/unified_notification_service.h"
#include "test_main.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <QtCore/QUuid>
#include <QtDBus/QDBusConnection>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;
using Permission = platform::Permissions::Permission;
using Status = platform::Permissions::Status;
using test::RecorderOnBus;

// A permission facility whose answers are scripted, recording what it is asked.
class ScriptedPermissions : public platform::Permissions {
public:
    QHash<Permission, Status> statuses;
    QStringList log;

    QString implementationName() const override { return QStringLiteral("scripted"); }
    QCoro::Task<Status> status(Permission p) override
    {
        log << QStringLiteral("status %1").arg(int(p));
        co_return statuses.value(p, Status::Granted);
    }
    QCoro::Task<Status> request(Permission p) override
    {
        log << QStringLiteral("request %1").arg(int(p));
        co_return Status::Granted;
    }
};

class TestDesktopAlerts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(QDBusConnection::sessionBus().isConnected()); }

    void alertReachesTheNotificationService()
    {
        RecorderOnBus service(QStringLiteral("recorder-1"));
        QVERIFY(service.isRegistered());
        host::FreedesktopNotifications notifier;
        DesktopNotificationService alerts(&notifier);
        test::await(alerts.initialize());
        QVERIFY(alerts.isInitialized());
        test::await(alerts.showNotification(
            QStringLiteral("Booking approved"), QStringLiteral("Your visit was approved\n\nCompany: A & B <Labs>")));
        QVERIFY(QTest::qWaitFor([&] { return service.recorder.calls.size() == 1; }, 3000));
        const auto call = service.recorder.calls.first();
        QCOMPARE(call.appName, QStringLiteral("Quorin Scheduler"));
        QCOMPARE(call.summary, QStringLiteral("Booking approved"));
        // A service without markup gets the text as it is.
        QCOMPARE(call.body, QStringLiteral("Your visit was approved\n\nCompany: A & B <Labs>"));
        QCOMPARE(call.hints.value(QStringLiteral("suppress-sound")).toBool(), false);
        QVERIFY(!QUuid::fromString(call.hints.value(QStringLiteral("x-nimbrel-id")).toString()).isNull());
        QCOMPARE(
            QUuid::fromString(call.hints.value(QStringLiteral("x-nimbrel-id")).toString()).version(), QUuid::Random);
        test::await(alerts.showNotification(QStringLiteral("Second"), QString()));
        QVERIFY(QTest::qWaitFor([&] { return service.recorder.calls.size() == 2; }, 3000));
        QVERIFY(service.recorder.calls.at(0).hints.value(QStringLiteral("x-nimbrel-id"))
            != service.recorder.calls.at(1).hints.value(QStringLiteral("x-nimbrel-id")));
    }

    void markupServiceGetsEscapedBodies()
    {
        RecorderOnBus service(QStringLiteral("recorder-2"));
        service.recorder.capabilities << QStringLiteral("body-markup");
        host::FreedesktopNotifications notifier;
        QVERIFY(test::await(notifier.initialize(
            QStringLiteral("Quorin Scheduler"), platform::DesktopNotifications::ShortcutPolicy::RequireCreate)));
        QVERIFY(test::await(
            notifier.show({QStringLiteral("id"), QStringLiteral("T"), QStringLiteral("A & B <i>x</i>"), false, {}})));
        QCOMPARE(service.recorder.calls.first().body, QStringLiteral("A &amp; B &lt;i&gt;x&lt;/i&gt;"));
    }

    // The facility goes away before the service has answered: its set-up ends
    // with "no" instead of writing into the freed facility (the sanitizer build
    // reports the write).
    void facilityGoneDuringSetUp()
    {
        RecorderOnBus service(QStringLiteral("recorder-6"));
        auto notifier = std::make_unique<host::FreedesktopNotifications>();
        auto setUp = notifier->initialize(
            QStringLiteral("Quorin Scheduler"), platform::DesktopNotifications::ShortcutPolicy::RequireCreate);
        notifier.reset();
        QVERIFY(!test::await(std::move(setUp)));
    }

    // Actions go to a service that shows them as key, label pairs, and the
    // picked one comes back with the context the alert was shown with; a
    // service without the capability gets the alert without them.
    void actionsTravelWithTheAlert_data()
    {
        QTest::addColumn<bool>("serviceShowsActions");
        QTest::newRow("service with actions") << true;
        QTest::newRow("service without actions") << false;
    }
    void actionsTravelWithTheAlert()
    {
        QFETCH(bool, serviceShowsActions);
        RecorderOnBus service(QStringLiteral("recorder-7"));
        if (!serviceShowsActions)
            service.recorder.capabilities.removeAll(QStringLiteral("actions"));
        host::FreedesktopNotifications notifier;
        DesktopNotificationService desktop(&notifier);
        test::await(desktop.initialize());
        QCOMPARE(notifier.showsActions(), serviceShowsActions);
        QSignalSpy picked(&desktop, &DesktopNotificationService::actionInvoked);
        const QJsonObject context {{QStringLiteral("bookingId"), QStringLiteral("b1")}};
        const QList<DesktopNotificationService::Action> actions {
            {QStringLiteral("approve"), QStringLiteral("Approve")}, {QStringLiteral("open"), QStringLiteral("Open")}};
        test::await(
            desktop.showNotification(QStringLiteral("New booking request"), QStringLiteral("B"), actions, context));
        // A plain alert carries no actions and is not kept for them.
        test::await(desktop.showNotification(QStringLiteral("Plain"), QStringLiteral("B")));
        QTRY_COMPARE(service.recorder.calls.size(), 2);
        QCOMPARE(service.recorder.calls.at(0).summary, QStringLiteral("New booking request"));
        QCOMPARE(service.recorder.calls.at(0).actions,
            serviceShowsActions ? (QStringList {
                QStringLiteral("approve"), QStringLiteral("Approve"), QStringLiteral("open"), QStringLiteral("Open")})
                                : QStringList());
        QVERIFY(service.recorder.calls.at(1).actions.isEmpty());
        QCOMPARE(notifier.openAlertsWithActions(), serviceShowsActions ? 1 : 0);
        if (!serviceShowsActions)
            return;

        // Another program's alert number and the plain alert: not ours to report.
        QVERIFY(service.invokeAction(99, QStringLiteral("approve")));
        QVERIFY(service.invokeAction(2, QStringLiteral("open")));
        QVERIFY(service.invokeAction(1, QStringLiteral("open")));
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), QStringLiteral("open"));
        QCOMPARE(picked.at(0).at(1).toJsonObject(), context);
        // The service closed it after the action: forgotten, a second pick of it is nobody's.
        QTRY_COMPARE(notifier.openAlertsWithActions(), 0);
        QVERIFY(service.invokeAction(1, QStringLiteral("approve")));
        // Signals arrive in order: once the next alert's pick is in, the stale one was dropped.
        test::await(desktop.showNotification(QStringLiteral("Next"), QString(), actions, context));
        QTRY_COMPARE(notifier.openAlertsWithActions(), 1);
        QVERIFY(service.invokeAction(3, QStringLiteral("approve")));
        QTRY_COMPARE(picked.count(), 2);
        QCOMPARE(picked.at(1).at(0).toString(), QStringLiteral("approve"));
        // An alert dismissed without a pick is forgotten as well.
        test::await(desktop.showNotification(QStringLiteral("Dismissed"), QString(), actions, context));
        QTRY_COMPARE(notifier.openAlertsWithActions(), 1);
        QVERIFY(service.close(4));
        QTRY_COMPARE(notifier.openAlertsWithActions(), 0);
        QCOMPARE(picked.count(), 2);
    }

    // Only the newest alerts are kept for their actions: a pick on an older
    // one does nothing.
    void oldAlertsAreForgotten()
    {
        RecorderOnBus service(QStringLiteral("recorder-9"));
        host::FreedesktopNotifications notifier;
        DesktopNotificationService desktop(&notifier);
        test::await(desktop.initialize());
        QSignalSpy picked(&desktop, &DesktopNotificationService::actionInvoked);
        const QList<DesktopNotificationService::Action> actions {{QStringLiteral("open"), QStringLiteral("Open")}};
        const int shown = DesktopNotificationService::kRememberedAlerts + 1;
        for (int n = 1; n <= shown; ++n)
            test::await(desktop.showNotification(QStringLiteral("T"), QString(), actions, {{QStringLiteral("n"), n}}));
        QTRY_COMPARE(notifier.openAlertsWithActions(), shown);
        QVERIFY(service.invokeAction(1, QStringLiteral("open")));
        QVERIFY(service.invokeAction(2, QStringLiteral("open")));
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(1).toJsonObject().value(QStringLiteral("n")).toInt(), 2);
    }

    // A pick after the client's service is gone reaches nobody (the sanitizer
    // build reports a call into the freed service).
    void pickAfterTheClientIsGone()
    {
        RecorderOnBus service(QStringLiteral("recorder-8"));
        host::FreedesktopNotifications notifier;
        auto desktop = std::make_unique<DesktopNotificationService>(&notifier);
        test::await(desktop->initialize());
        const QList<DesktopNotificationService::Action> actions {{QStringLiteral("open"), QStringLiteral("Open")}};
        test::await(desktop->showNotification(QStringLiteral("T"), QString(), actions, {}));
        QTRY_COMPARE(notifier.openAlertsWithActions(), 1);
        desktop.reset();
        QVERIFY(service.invokeAction(1, QStringLiteral("open")));
        QTRY_COMPARE(notifier.openAlertsWithActions(), 0);

        // The facility goes away before the service has answered: the alert
        // ends with "no" instead of being noted in the freed facility.
        auto gone = std::make_unique<host::FreedesktopNotifications>();
        QVERIFY(test::await(gone->initialize(
            QStringLiteral("Quorin Scheduler"), platform::DesktopNotifications::ShortcutPolicy::RequireCreate)));
        auto show = gone->show({QStringLiteral("id"), QStringLiteral("T"), QString(), false, actions});
        gone.reset();
        QVERIFY(!test::await(std::move(show)));
    }

    // No service on the bus: set-up fails, and the service stays silent for good.
    void withoutAServiceNothingIsShown()
    {
        host::FreedesktopNotifications notifier;
        DesktopNotificationService alerts(&notifier);
        test::await(alerts.initialize());
        QVERIFY(!alerts.isInitialized());
        RecorderOnBus late(QStringLiteral("recorder-3"));
        test::await(alerts.showNotification(QStringLiteral("T"), QStringLiteral("B")));
        QTest::qWait(200);
        QVERIFY(late.recorder.calls.isEmpty());
        // No notifier at all is the same.
        DesktopNotificationService none(nullptr);
        test::await(none.initialize());
        QVERIFY(!none.isInitialized());
    }

    void alertText_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("no title") << QByteArray(R"({"message":"Hello"})") << true << QStringLiteral("New Notification")
                                  << QStringLiteral("Hello");
        QTest::newRow("company, date and time") << QByteArray(
            R"({"title":"Approved","message":"Your visit","metadata":{"companyName":"Acme","date":"2026-12-20","time":"09:00"}})")
                                                << true << QStringLiteral("Approved")
                                                << QStringLiteral(
                                                       "Your visit\n\nCompany: Acme\nDate: 2026-12-20 at 09:00");
        QTest::newRow("date without time")
            << QByteArray(R"({"title":"T","message":"M","metadata":{"date":"2026-12-20"}})") << true
            << QStringLiteral("T") << QStringLiteral("M");
        QTest::newRow("nothing") << QByteArray("{}") << true << QStringLiteral("New Notification") << QString();
        // Null is missing: the defaults apply and the alert is shown.
        QTest::newRow("null title and message") << QByteArray(R"({"title":null,"message":null})") << true
                                                << QStringLiteral("New Notification") << QString();
        QTest::newRow("null metadata") << QByteArray(R"({"title":"T","message":"M","metadata":null})") << true
                                       << QStringLiteral("T") << QStringLiteral("M");
        QTest::newRow("null company") << QByteArray(
            R"({"title":"T","message":"M","metadata":{"companyName":null,"date":"2026-12-20","time":"09:00"}})")
                                      << true << QStringLiteral("T") << QStringLiteral("M\nDate: 2026-12-20 at 09:00");
        QTest::newRow("message not text")
            << QByteArray(R"({"title":"T","message":["M"]})") << false << QString() << QString();
        QTest::newRow("title not text") << QByteArray(R"({"title":5,"message":"M"})") << false << QString()
                                        << QString();
        QTest::newRow("metadata not an object")
            << QByteArray(R"({"title":"T","metadata":"x"})") << false << QString() << QString();
    }
    void alertText()
    {
        QFETCH(QByteArray, event);
        QFETCH(bool, shown);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const auto alert = UnifiedNotificationService::alertFor(QJsonDocument::fromJson(event).object());
        QCOMPARE(alert.has_value(), shown);
        if (shown) {
            QCOMPARE(alert->title, title);
            QCOMPARE(alert->body, body);
        }
    }

    // Live notifications through the booking channel's hook: +1 each, published
    // after the call, an alert per event, and no server request.
    void liveNotificationsCountAndAlert()
    {
        RecorderOnBus service(QStringLiteral("recorder-5"));
        host::FreedesktopNotifications notifier;
        DesktopNotificationService desktop(&notifier);
        UnifiedNotificationService hub(&desktop);
        RealtimeService realtime(nullptr);
        hub.attachRealtime(&realtime, nullptr);
        test::await(hub.initialize());
        QVERIFY(hub.isInitialized());
        QSignalSpy badge(&hub, &UnifiedNotificationService::badge);
        QSignalSpy stream(&hub, &UnifiedNotificationService::notification);
        for (int i = 0; i < 3; ++i) {
            realtime._handleMessage(QStringLiteral(
                R"({"type":"notification","data":{"title":"Booking approved","message":"Visit %1","metadata":{"companyName":"Acme"}}})")
                                        .arg(i));
            QCOMPARE(badge.count(), 0); // never during the call
            QCOMPARE(hub.unreadCount(), i + 1);
        }
        QVERIFY(QTest::qWaitFor([&] { return badge.count() == 3; }, 2000));
        QCOMPARE(badge.at(0).at(0).toInt(), 1);
        QCOMPARE(badge.at(2).at(0).toInt(), 3);
        QCOMPARE(hub.unreadCount(), 3);
        QCOMPARE(stream.count(), 3);
        QVERIFY(QTest::qWaitFor([&] { return service.recorder.calls.size() == 3; }, 3000));
        QCOMPARE(service.recorder.calls.at(1).body, QStringLiteral("Visit 1\n\nCompany: Acme"));
        // Booking events never raise alerts; they are republished on their stream.
        QSignalSpy approved(&hub, &UnifiedNotificationService::bookingApproved);
        realtime._handleMessage(QStringLiteral(R"({"type":"booking_approved","data":{"booking":{"id":"b1"}}})"));
        QVERIFY(QTest::qWaitFor([&] { return approved.count() == 1; }, 2000));
        QTest::qWait(100);
        QCOMPARE(service.recorder.calls.size(), 3);
        // Sign-out: 0, published even when it already is 0.
        test::await(hub.disconnectWebSocket());
        QVERIFY(QTest::qWaitFor([&] { return badge.count() == 4; }, 2000));
        QCOMPARE(badge.last().at(0).toInt(), 0);
        test::await(hub.disconnectWebSocket());
        QVERIFY(QTest::qWaitFor([&] { return badge.count() == 5; }, 2000));
        QCOMPARE(badge.last().at(0).toInt(), 0);
    }

    // The count from the server, over a loopback server answering exact bytes;
    // two live notifications first make the local count 2.
    void countRefresh_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::newRow("unreadCount") << 200 << QByteArray(R"({"unreadCount":5,"total":9})") << 5;
        QTest::newRow("null unreadCount: total") << 200 << QByteArray(R"({"unreadCount":null,"total":7})") << 7;
        QTest::newRow("text unreadCount: total") << 200 << QByteArray(R"({"unreadCount":"4","total":6})") << 6;
        QTest::newRow("neither: 0") << 200 << QByteArray(R"({"notifications":[]})") << 0;
        QTest::newRow("not a whole number: kept") << 200 << QByteArray(R"({"unreadCount":2.5})") << 2;
        QTest::newRow("server error: kept") << 500 << QByteArray(R"({"error":"down"})") << 2;
    }
    void countRefresh()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        test::ScriptedHttpServer http;
        http.respond(status, body, {QByteArrayLiteral("Content-Type: application/json")});
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.ini")));
        TokenStorage tokens(nullptr, &prefs);
        ApiService api(http.baseUrl(), &tokens);
        UnifiedNotificationService hub(nullptr);
        RealtimeService realtime(nullptr);
        hub.attachRealtime(&realtime, &api);
        test::await(hub.initialize());
        for (int i = 0; i < 2; ++i)
            realtime._handleMessage(QStringLiteral(R"({"type":"notification","data":{"title":"T"}})"));
        QCOMPARE(hub.unreadCount(), 2);
        test::await(hub.refreshUnreadCount());
        QCOMPARE(hub.unreadCount(), count);
        QCOMPARE(http.lastRequest().method, QByteArrayLiteral("GET"));
        QCOMPARE(http.lastRequest().target, QByteArrayLiteral("/api/notifications?isRead=false&limit=1&offset=0"));
    }

    // Mark one read: -1 at once (never below 0), then the server's count;
    // a refused mark corrects the count first and then fails.
    void markReadCorrections()
    {
        test::ScriptedHttpServer http;
        http.respond(200, QByteArrayLiteral("{}"));
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.ini")));
        TokenStorage tokens(nullptr, &prefs);
        ApiService api(http.baseUrl(), &tokens);
        UnifiedNotificationService hub(nullptr);
        hub.attachRealtime(nullptr, &api);
        test::await(hub.initialize());
        QSignalSpy badge(&hub, &UnifiedNotificationService::badge);
        // At 0 a successful mark publishes nothing of its own; the refresh ({}) decides: 0.
        test::await(hub.markAsRead(QStringLiteral("n1")));
        QTest::qWait(100);
        QCOMPARE(badge.count(), 0);
        QCOMPARE(http.requests().at(0).method, QByteArrayLiteral("PATCH"));
        QCOMPARE(http.requests().at(0).target, QByteArrayLiteral("/api/notifications/n1/read"));
        http.respond(404, QByteArrayLiteral(R"({"error":"Notification not found"})"));
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(hub.markAllAsRead()));
        const auto& last = http.requests();
        QCOMPARE(last.at(last.size() - 2).target, QByteArrayLiteral("/api/notifications/mark-all-read"));
        QCOMPARE(last.at(last.size() - 2).body, QByteArrayLiteral("{}"));
        QCOMPARE(last.last().target, QByteArrayLiteral("/api/notifications?isRead=false&limit=1&offset=0"));
    }

    void linuxPermissionStatuses()
    {
        host::LinuxPermissions outside(QDBusConnection::sessionBus(), false);
        QCOMPARE(test::await(outside.status(Permission::Notification)), Status::Denied);
        {
            RecorderOnBus service(QStringLiteral("recorder-4"));
            QCOMPARE(test::await(outside.status(Permission::Notification)), Status::Granted);
        }
        QCOMPARE(test::await(outside.status(Permission::Microphone)), Status::Granted);
        QCOMPARE(test::await(outside.status(Permission::Storage)), Status::Granted);
        host::LinuxPermissions sandboxed(QDBusConnection::sessionBus(), true);
        QCOMPARE(test::await(sandboxed.status(Permission::Camera)), Status::Limited);
        // No desktop portal on this bus: the device cannot be asked for.
        QCOMPARE(test::await(sandboxed.request(Permission::Camera)), Status::Denied);
    }

    void requestsFollowTheStatusRules_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("notificationAsked");
        QTest::addColumn<bool>("microphoneAsked");
        QTest::newRow("granted") << int(Status::Granted) << false << false;
        QTest::newRow("denied") << int(Status::Denied) << true << true;
        QTest::newRow("permanently denied") << int(Status::PermanentlyDenied) << true << true;
        QTest::newRow("limited: notifications only") << int(Status::Limited) << true << false;
        QTest::newRow("restricted") << int(Status::Restricted) << false << false;
        QTest::newRow("provisional") << int(Status::Provisional) << false << false;
    }
    void requestsFollowTheStatusRules()
    {
        QFETCH(int, status);
        QFETCH(bool, notificationAsked);
        QFETCH(bool, microphoneAsked);
        ScriptedPermissions permissions;
        for (Permission p : {Permission::Notification, Permission::Microphone, Permission::Camera, Permission::Storage})
            permissions.statuses.insert(p, Status(status));
        PermissionsService service(&permissions, nullptr);
        test::await(service.requestInitialPermissions());
        QStringList expected;
        expected << QStringLiteral("status 0");
        if (notificationAsked)
            expected << QStringLiteral("request 0");
        for (int p = 1; p <= 3; ++p) {
            expected << QStringLiteral("status %1").arg(p);
            if (microphoneAsked)
                expected << QStringLiteral("request %1").arg(p);
        }
        QCOMPARE(permissions.log, expected);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestDesktopAlerts)
#include "tst_desktop_alerts.moc"
