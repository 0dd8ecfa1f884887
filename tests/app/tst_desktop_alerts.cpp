// Desktop alerts through a real notification service on a private session bus
// (a small recording service stands in for the desktop's), and the permission
// requests in their order.
#include "await.h"
#include "platform/linux/freedesktop_notifications.h"
#include "platform/linux/linux_permissions.h"
#include "services/desktop_notification_service.h"
#include "services/permissions_service.h"

#include <QtCore/QUuid>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QTest>

using namespace nimbrel;
using Permission = platform::Permissions::Permission;
using Status = platform::Permissions::Status;

// Answers as org.freedesktop.Notifications and keeps every alert it is given.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        QString summary;
        QString body;
        // Kept whole, so that a test can look up single hints by key.
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;
    // Plain text only by default; a test adds "body-markup" to play a service that reads markup.
    QStringList capabilities{QStringLiteral("body")};

public Q_SLOTS:
    // The parameter types and their order form the D-Bus signature that callers of Notify expect,
    // so the unused ones have to stay.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(appIcon);
        Q_UNUSED(actions);
        calls.append({appName, summary, body, hints, timeout});
        // The list already holds the new call, so the first alert gets id 1 and the second id 2;
        // an id is never 0.
        return static_cast<uint>(calls.size());
    }
    QStringList GetCapabilities() { return capabilities; }
    // On the bus the return value is the first output and the reference parameters follow it,
    // which gives name, vendor, version and specification version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("recorder");
    }
};

// A bus connection of its own that owns the service name while it lives.
struct RecorderOnBus {
    NotificationRecorder recorder;
    // Declared after the recorder, so it is built after it and destroyed before it.
    QDBusConnection bus;
    // Each name gives a separate connection; reusing one that is still open would hand back the
    // existing connection.
    explicit RecorderOnBus(const QString& name)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
    {
        // The object is exported before the name is claimed, so a caller that sees the name also
        // finds the object behind it.
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder, QDBusConnection::ExportAllSlots);
        bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~RecorderOnBus()
    {
        // Giving the name back lets a later test see a bus without a notification service.
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(bus.name());
    }
};

// A permission facility whose answers are scripted, recording what it is asked.
class ScriptedPermissions : public platform::Permissions {
public:
    // A permission with no entry counts as granted.
    QHash<Permission, Status> statuses;
    // One list for both kinds of call, so a test can check how status checks and requests
    // interleave.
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
        // The answer leaves statuses as it was, so a later status() call still gives the scripted
        // value.
        co_return Status::Granted;
    }
};

// Apart from the permission rules test, these tests use the real session bus. Each one that needs
// a notification service makes its own RecorderOnBus with a connection name of its own, and its
// end takes the service off the bus again.
class TestDesktopAlerts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes QtTest skip the other tests of the class, which would otherwise fail
    // one by one for want of a bus.
    void initTestCase() { QVERIFY(QDBusConnection::sessionBus().isConnected()); }

    void alertReachesTheNotificationService()
    {
        RecorderOnBus service(QStringLiteral("recorder-1"));
        host::FreedesktopNotifications notifier;
        DesktopNotificationService alerts(&notifier);
        test::await(alerts.initialize());
        QVERIFY(alerts.isInitialized());
        test::await(alerts.showNotification(QStringLiteral("Booking approved"),
                                            QStringLiteral("Your visit was approved\n\nCompany: A & B <Labs>")));
        // The recorder lives in this same thread, so its slot can run only while the event loop
        // turns; the wait provides that.
        QVERIFY(QTest::qWaitFor([&] { return service.recorder.calls.size() == 1; }, 3000));
        const auto call = service.recorder.calls.first();
        QCOMPARE(call.appName, QStringLiteral("Quorin Scheduler"));
        QCOMPARE(call.summary, QStringLiteral("Booking approved"));
        // A service without markup gets the text as it is.
        QCOMPARE(call.body, QStringLiteral("Your visit was approved\n\nCompany: A & B <Labs>"));
        QCOMPARE(call.hints.value(QStringLiteral("suppress-sound")).toBool(), false);
        // The hint has to parse as a UUID, since fromString() gives a null one for other text.
        QVERIFY(!QUuid::fromString(call.hints.value(QStringLiteral("x-nimbrel-id")).toString()).isNull());
        QCOMPARE(QUuid::fromString(call.hints.value(QStringLiteral("x-nimbrel-id")).toString()).version(), QUuid::Random);
        test::await(alerts.showNotification(QStringLiteral("Second"), QString()));
        QVERIFY(QTest::qWaitFor([&] { return service.recorder.calls.size() == 2; }, 3000));
        // Two alerts carry different ids, so the id is made per alert and not once per service.
        QVERIFY(service.recorder.calls.at(0).hints.value(QStringLiteral("x-nimbrel-id"))
                != service.recorder.calls.at(1).hints.value(QStringLiteral("x-nimbrel-id")));
    }

    void markupServiceGetsEscapedBodies()
    {
        RecorderOnBus service(QStringLiteral("recorder-2"));
        // Set before the notifier is initialized, so the capability is in place whenever the
        // notifier asks for it.
        service.recorder.capabilities << QStringLiteral("body-markup");
        host::FreedesktopNotifications notifier;
        QVERIFY(test::await(notifier.initialize(QStringLiteral("Quorin Scheduler"),
                                                platform::DesktopNotifications::ShortcutPolicy::RequireCreate)));
        // Calls the notifier directly, without DesktopNotificationService in between, to check the
        // escaping where it is done.
        QVERIFY(test::await(notifier.show({QStringLiteral("id"), QStringLiteral("T"), QStringLiteral("A & B <i>x</i>"), false})));
        QCOMPARE(service.recorder.calls.first().body, QStringLiteral("A &amp; B &lt;i&gt;x&lt;/i&gt;"));
    }

    // No service on the bus: set-up fails, and the service stays silent for good.
    void withoutAServiceNothingIsShown()
    {
        host::FreedesktopNotifications notifier;
        DesktopNotificationService alerts(&notifier);
        test::await(alerts.initialize());
        QVERIFY(!alerts.isInitialized());
        // The recorder joins the bus after set-up has failed; an alert sent now must still not
        // reach it.
        RecorderOnBus late(QStringLiteral("recorder-3"));
        test::await(alerts.showNotification(QStringLiteral("T"), QStringLiteral("B")));
        // Gives a stray call time to arrive, as an empty list right after the call would prove
        // little.
        QTest::qWait(200);
        QVERIFY(late.recorder.calls.isEmpty());
        // No notifier at all is the same.
        DesktopNotificationService none(nullptr);
        test::await(none.initialize());
        QVERIFY(!none.isInitialized());
    }

    void linuxPermissionStatuses()
    {
        host::LinuxPermissions outside(QDBusConnection::sessionBus(), false);
        // No recorder is on the bus at this point, so notifications count as denied.
        QCOMPARE(test::await(outside.status(Permission::Notification)), Status::Denied);
        {
            // Lives for this block only. The same LinuxPermissions object now answers Granted,
            // which shows that the status follows the bus and is not fixed when the object is
            // made.
            RecorderOnBus service(QStringLiteral("recorder-4"));
            QCOMPARE(test::await(outside.status(Permission::Notification)), Status::Granted);
        }
        QCOMPARE(test::await(outside.status(Permission::Microphone)), Status::Granted);
        QCOMPARE(test::await(outside.status(Permission::Storage)), Status::Granted);
        // The second argument is the one difference from the object above, and it turns a device
        // permission from Granted into Limited.
        host::LinuxPermissions sandboxed(QDBusConnection::sessionBus(), true);
        QCOMPARE(test::await(sandboxed.status(Permission::Camera)), Status::Limited);
        // No desktop portal on this bus: the device cannot be asked for.
        QCOMPARE(test::await(sandboxed.request(Permission::Camera)), Status::Denied);
    }

    // The first flag stands for the notification permission, the second for the other three, which
    // share one rule. Limited is the row where the two differ.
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
        // All four permissions get the same status, so one row covers both rules.
        for (Permission p : {Permission::Notification, Permission::Microphone, Permission::Camera, Permission::Storage})
            permissions.statuses.insert(p, Status(status));
        PermissionsService service(&permissions, nullptr);
        test::await(service.requestInitialPermissions());
        QStringList expected;
        // For a limited status the log must read status 0, request 0, status 1, status 2, status
        // 3. For a denied one a request follows each status, eight entries in all; for a granted
        // one the four status checks stand alone.
        expected << QStringLiteral("status 0");
        if (notificationAsked)
            expected << QStringLiteral("request 0");
        for (int p = 1; p <= 3; ++p) {
            expected << QStringLiteral("status %1").arg(p);
            if (microphoneAsked)
                expected << QStringLiteral("request %1").arg(p);
        }
        // Comparing the whole list checks the order as well, and catches an extra or missing
        // request.
        QCOMPARE(permissions.log, expected);
    }
};

// Gives this program its own main with a QCoreApplication, whose event loop the D-Bus calls and
// the waits need.
QTEST_GUILESS_MAIN(TestDesktopAlerts)
#include "tst_desktop_alerts.moc"
