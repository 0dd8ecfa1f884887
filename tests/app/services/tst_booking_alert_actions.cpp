// The desktop alert of a new booking request: which alerts carry "Approve"
// and "Open", and a manager's client against the demo server with its alerts
// going to a recording notification service on a private session bus. The
// service picks the actions as a person would; the booking is approved on the
// server with a toast saying so, or the approval queue opens on the booking.
#include "await.h"
#include "demo_accounts.h"
#include "models/booking.h"
#include "my_app.h"
#include "notification_recorder.h"
#include "page_driver.h"
#include "platform/common/qt_facilities.h"
#include "platform/linux/freedesktop_notifications.h"
#include "platform/platform_registry.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "routed_client.h"
#include "router/app_router.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/booking_alert_actions.h"
#include "services/desktop_notification_service.h"
#include "services/drawer_service.h"
#include "services/realtime_service.h"
#include "services/unified_notification_service.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"
#include "visit_request.h"

#include <QtCore/QJsonDocument>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <optional>

using namespace nimbrel;
using test::NotificationRecorder;

namespace {

const QStringList kBothKeys {QStringLiteral("approve"), QStringLiteral("open")};
const QStringList kBothLabels {QStringLiteral("Approve"), QStringLiteral("Open")};

// A whole client as the product puts it together: the platform registry with
// the freedesktop notifier and the window manager of its own window, the
// desktop alerts and the hub made from it before the root, the routed pages.
struct ReviewerClient {
    platform::PlatformRegistry registry;
    DesktopNotificationService desktop;
    UnifiedNotificationService hub;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;
    test::PageDriver pages {&view};

    explicit ReviewerClient(const QUrl& server)
        : desktop(notifierOf(registry))
        , hub(&desktop)
    {
        test::await(hub.initialize());
        test::TestRoot::Options options;
        options.storedDarkTheme = false;
        options.splashMs = 50;
        options.arguments = {QStringLiteral("--server-url"), server.toString()};
        options.registry = &registry;
        options.hub = &hub;
        root = std::make_unique<test::TestRoot>(options);
        view.resize(1280, 720);
        if (!root->load(view, QStringLiteral("MyApp.qml")))
            qFatal("the client's root did not load");
        registry.add(std::make_unique<host::QtWindowManager>(&view));
        view.show();
    }

    static platform::DesktopNotifications* notifierOf(platform::PlatformRegistry& registry)
    {
        registry.add(std::make_unique<host::FreedesktopNotifications>());
        return registry.get<platform::DesktopNotifications>();
    }

    MyApp* app() const { return root->root(); }
    ApiService* api() const { return app()->apiService(); }
    AuthProvider* auth() const { return app()->authProvider(); }
    BookingAlertActions* actions() const { return app()->findChild<BookingAlertActions*>(); }
    ToastNotification* toasts() const { return ToastNotification::forRoot(app()); }
    QString newestToast() const { return toasts()->count() ? toasts()->messageAt(0) : QString(); }

    bool signIn(const test::DemoAccount& account)
    {
        if (!QTest::qWaitFor([&] { return !auth()->isLoading(); }, 10000))
            return false;
        test::await(auth()->login(account.name, account.password));
        const QString start = AppRouter::startPage(auth()->user());
        return QTest::qWaitFor(
            [&] {
                return app()->router()->location() == start && pages.item(QStringLiteral("appLayout"))
                    && RealtimeService::forRoot(app())->isConnected();
            },
            10000);
    }
};

} // namespace

class TestBookingAlertActions : public QObject {
    Q_OBJECT

    test::ServerProcess m_server;
    QHash<QString, test::DemoAccount> m_accounts;
    std::unique_ptr<test::RecorderOnBus> m_service;
    std::unique_ptr<test::RoutedClient> m_user; // asks for the visits

    // The USER asks for a visit; the alert of the new request that reaches the
    // notification service (its number and record) once it is there.
    std::optional<std::pair<uint, NotificationRecorder::Call>> requestVisit(const QString& company, QString& bookingId)
    {
        const qsizetype before = m_service->recorder.calls.size();
        bookingId = test::await(m_user->api()->createBooking(test::visitRequest(company)));
        const auto arrived = [&] {
            for (qsizetype i = before; i < m_service->recorder.calls.size(); ++i)
                if (m_service->recorder.calls.at(i).body.contains(company))
                    return true;
            return false;
        };
        if (!QTest::qWaitFor(arrived, 10000))
            return std::nullopt;
        for (qsizetype i = before; i < m_service->recorder.calls.size(); ++i)
            if (m_service->recorder.calls.at(i).body.contains(company))
                return std::make_pair(static_cast<uint>(i + 1), m_service->recorder.calls.at(i));
        return std::nullopt;
    }

    BookingStatus statusOf(const QString& id) const { return test::await(m_user->api()->getBookingById(id)).status; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // Not 127.0.0.1: the booking channel of that host always goes to port 7777.
        QVERIFY2(
            m_server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            m_server.log().constData());
        m_accounts = test::demoAccountsOf(m_server.dataDir());
        m_service = std::make_unique<test::RecorderOnBus>(QStringLiteral("alert-actions-recorder"));
        QVERIFY(m_service->isRegistered());
        m_user = std::make_unique<test::RoutedClient>(m_server.baseUrl(), false);
        QVERIFY(m_user->signIn(m_accounts[QStringLiteral("user")]));
    }

    void cleanupTestCase()
    {
        m_user.reset();
        m_service.reset();
    }

    // Which alerts carry the actions: a new request (as the server words it
    // for every reviewer) with its booking, seen by a reviewer.
    void whichAlertsGetActions_data()
    {
        QTest::addColumn<QByteArray>("notification");
        QTest::addColumn<int>("role"); // -1: signed out
        QTest::addColumn<bool>("actions");
        const QByteArray request = R"({"type":"BOOKING_UNDER_REVIEW","title":"New booking request","bookingId":"b1"})";
        QTest::newRow("request, manager") << request << int(UserRole::MANAGER) << true;
        QTest::newRow("request, admin") << request << int(UserRole::ADMIN) << true;
        QTest::newRow("request, user") << request << int(UserRole::USER) << false;
        QTest::newRow("request, signed out") << request << -1 << false;
        QTest::newRow("booking id among the facts")
            << QByteArray(R"({"type":"BOOKING_UNDER_REVIEW","metadata":{"bookingId":"b1","companyName":"Acme"}})")
            << int(UserRole::MANAGER) << true;
        QTest::newRow("no booking") << QByteArray(R"({"type":"BOOKING_UNDER_REVIEW","bookingId":null})")
                                    << int(UserRole::MANAGER) << false;
        QTest::newRow("blank booking id")
            << QByteArray(R"({"type":"BOOKING_UNDER_REVIEW","bookingId":" "})") << int(UserRole::ADMIN) << false;
        QTest::newRow("booking id not text")
            << QByteArray(R"({"type":"BOOKING_UNDER_REVIEW","bookingId":7,"metadata":{"bookingId":"b1"}})")
            << int(UserRole::ADMIN) << false;
        QTest::newRow("approved") << QByteArray(R"({"type":"BOOKING_APPROVED","bookingId":"b1"})")
                                  << int(UserRole::MANAGER) << false;
        QTest::newRow("need edit") << QByteArray(R"({"type":"BOOKING_NEED_EDIT","bookingId":"b1"})")
                                   << int(UserRole::ADMIN) << false;
        QTest::newRow("no type") << QByteArray(R"({"bookingId":"b1"})") << int(UserRole::MANAGER) << false;
        QTest::newRow("type in other case")
            << QByteArray(R"({"type":"booking_under_review","bookingId":"b1"})") << int(UserRole::MANAGER) << false;
    }
    void whichAlertsGetActions()
    {
        QFETCH(QByteArray, notification);
        QFETCH(int, role);
        QFETCH(bool, actions);
        const auto got = BookingAlertActions::actionsFor(QJsonDocument::fromJson(notification).object(),
            role < 0 ? std::nullopt : std::optional<UserRole>(UserRole(role)));
        if (!actions) {
            QVERIFY(got.isEmpty());
            return;
        }
        const QList<BookingAlertActions::Action> both {
            {QStringLiteral("approve"), QStringLiteral("Approve")}, {QStringLiteral("open"), QStringLiteral("Open")}};
        QCOMPARE(got, both);
    }

    // A manager approves from the alert, the approval queue opens from the
    // next one, a decided booking's approval fails with the server's text,
    // and after sign-out an alert's action changes nothing.
    void managerActsFromTheAlert()
    {
        ReviewerClient manager(m_server.baseUrl());
        QVERIFY(manager.signIn(m_accounts[QStringLiteral("manager")]));
        QSignalSpy finished(manager.actions(), &BookingAlertActions::approvalFinished);

        // 1. "Approve".
        QString first;
        const auto alert = requestVisit(QStringLiteral("Harbor Optics"), first);
        QVERIFY(alert);
        QCOMPARE(alert->second.appName, QStringLiteral("Quorin Scheduler"));
        QCOMPARE(alert->second.summary, QStringLiteral("New booking request"));
        QCOMPARE(NotificationRecorder::actionKeys(alert->second), kBothKeys);
        QCOMPARE(NotificationRecorder::actionLabels(alert->second), kBothLabels);
        QCOMPARE(statusOf(first), BookingStatus::CREATED);
        QVERIFY(m_service->invokeAction(alert->first, QStringLiteral("approve")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished.at(0).at(0).toString(), first);
        QVERIFY(finished.at(0).at(1).toBool());
        QCOMPARE(statusOf(first), BookingStatus::APPROVED);
        QCOMPARE(manager.newestToast(), QStringLiteral("Booking approved successfully!"));
        QCOMPARE(manager.toasts()->typeAt(0), ToastType::Success);
        QTest::qWait(500); // the toast's entrance
        QVERIFY(test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("alert-approved-light-1280"))));

        // 2. "Open", with the window minimised: it comes back on the approval
        // queue with the booking's details.
        QString second;
        const auto next = requestVisit(QStringLiteral("Quarry Labs"), second);
        QVERIFY(next);
        QCOMPARE(NotificationRecorder::actionKeys(next->second), kBothKeys);
        manager.view.showMinimized();
        QVERIFY(manager.view.windowStates() & Qt::WindowMinimized);
        QVERIFY(m_service->invokeAction(next->first, QStringLiteral("open")));
        QTRY_COMPARE_WITH_TIMEOUT(
            manager.app()->router()->location(), QStringLiteral("/app/pending?bookingId=") + second, 10000);
        QVERIFY(!(manager.view.windowStates() & Qt::WindowMinimized));
        QVERIFY(manager.view.isVisible());
        auto* drawers = DrawerService::forRoot(manager.app());
        QTRY_COMPARE_WITH_TIMEOUT(drawers->currentDrawerName(), QStringLiteral("bookingDetails"), 10000);
        QCOMPARE(statusOf(second), BookingStatus::CREATED); // opening decides nothing
        QTest::qWait(700); // the sheet rises
        QVERIFY(test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("alert-opened-light-1280"))));
        manager.app()->themeProvider()->toggleTheme();
        manager.view.resize(700, 720);
        QVERIFY(test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("alert-opened-dark-700")), 800));

        // 3. The booking was decided meanwhile: the server's refusal in the toast.
        QString third;
        const auto late = requestVisit(QStringLiteral("Lantern Foods"), third);
        QVERIFY(late);
        test::await(manager.api()->approveBooking(third));
        QVERIFY(m_service->invokeAction(late->first, QStringLiteral("approve")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
        QVERIFY(!finished.at(1).at(1).toBool());
        QVERIFY2(manager.newestToast().startsWith(QStringLiteral("Error approving booking: This booking cannot be")),
            qPrintable(manager.newestToast()));
        QCOMPARE(manager.toasts()->typeAt(0), ToastType::Error);
        QTest::qWait(500);
        QVERIFY(test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("alert-refused-dark-700"))));

        // 4. Signed out: the last alert's action asks nothing and shows nothing.
        QString fourth;
        const auto stale = requestVisit(QStringLiteral("Meadow Works"), fourth);
        QVERIFY(stale);
        test::await(manager.auth()->logout());
        QTRY_VERIFY(!manager.auth()->isAuthenticated());
        QSignalSpy newToasts(manager.toasts(), &QAbstractItemModel::rowsInserted);
        QVERIFY(m_service->invokeAction(stale->first, QStringLiteral("approve")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 10000);
        QVERIFY(!finished.at(2).at(1).toBool());
        QCOMPARE(newToasts.count(), 0);
        QCOMPARE(statusOf(fourth), BookingStatus::CREATED);
    }

    // An account holding several roles: while its active role is USER its
    // alerts carry no actions; an alert shown while it was a manager is
    // refused without asking the server once it is a USER again.
    void roleChangedSinceTheAlert()
    {
        ReviewerClient multi(m_server.baseUrl());
        QVERIFY(multi.signIn(m_accounts[QStringLiteral("multi")]));
        QCOMPARE(multi.auth()->user()->role, UserRole::USER);
        QSignalSpy finished(multi.actions(), &BookingAlertActions::approvalFinished);

        QString asUser;
        const auto plain = requestVisit(QStringLiteral("Northwind Rail"), asUser);
        QVERIFY(plain);
        QVERIFY(plain->second.actions.isEmpty());

        test::await(multi.auth()->switchRole(UserRole::MANAGER));
        QString asManager;
        const auto alert = requestVisit(QStringLiteral("Orchid Bio"), asManager);
        QVERIFY(alert);
        QCOMPARE(NotificationRecorder::actionKeys(alert->second), kBothKeys);

        test::await(multi.auth()->switchRole(UserRole::USER));
        QVERIFY(m_service->invokeAction(alert->first, QStringLiteral("approve")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(!finished.at(0).at(1).toBool());
        QCOMPARE(multi.toasts()->typeAt(0), ToastType::Error);
        QVERIFY(multi.newestToast().startsWith(QStringLiteral("Error approving booking: ")));
        QCOMPARE(statusOf(asManager), BookingStatus::CREATED);
        // "Open" of that alert brings the window forward, but a USER has no
        // approval queue to go to.
        const QString before = multi.app()->router()->location();
        const QJsonObject notification {{QStringLiteral("type"), QStringLiteral("BOOKING_UNDER_REVIEW")},
            {QStringLiteral("bookingId"), asManager}, {QStringLiteral("userId"), multi.auth()->user()->id}};
        multi.actions()->open(notification);
        QCOMPARE(multi.app()->router()->location(), before);
    }
};

NIMBREL_TEST_MAIN(TestBookingAlertActions)
#include "tst_booking_alert_actions.moc"
