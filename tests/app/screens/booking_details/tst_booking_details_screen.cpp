// The details sheet of a visit booking, against a loopback server that
// answers with exact bytes (a failed refresh and "Retry", live changes of
// this and of another booking, a live deletion) and against the demo server
// through whole windows: a manager sends a user's request back for changes
// from the dialog (a rejection without a reason is refused first), the
// user's open sheet follows live, the manager approves, and the user's sheet
// shows the access information and the badges; an administrator pages
// through three badges. Pictures in both themes at 1280 and 700 wide.

#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "platform/platform_registry.h"
#include "platform/url_opener.h"
#include "providers/theme_provider.h"
#include "routed_client.h"
#include "screens/booking_details/booking_details_controller.h"
#include "screenshot.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/drawer_service.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"
#include "visit_request.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

const QByteArray kBooking = R"({"id":"bk-1","date":"2026-12-21T00:00:00.000Z","startTime":"10:00",
    "duration":"TWO_HOURS","visitType":"QUORIN_TOUR","status":"UNDER_REVIEW","companyName":"Lumen Analytics",
    "accountName":"Lumen Analytics","expectedAttendees":2,"createdById":"u1",
    "createdAt":"2026-12-01T09:00:00.000Z","updatedAt":"2026-12-02T09:00:00.000Z"})";

QJsonObject bookingWith(const char* status, const char* id = "bk-1")
{
    QJsonObject json = QJsonDocument::fromJson(kBooking).object();
    json.insert(QStringLiteral("status"), QString::fromLatin1(status));
    json.insert(QStringLiteral("id"), QString::fromLatin1(id));
    return json;
}

QByteArray bytes(const QJsonObject& json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

QString lastToast(MyApp* app)
{
    auto* toasts = ToastNotification::forRoot(app);
    return toasts->count() ? toasts->messageAt(0) : QString();
}

QStringList sectionKeys(BookingDetailsController* c)
{
    QStringList keys;
    for (const auto& s : c->sections()->sections())
        keys << s.key;
    return keys;
}

// Opening an address would start a browser on this machine: the opener
// records what it was given instead.
class RecordingUrlOpener final : public platform::UrlOpener {
public:
    QString implementationName() const override { return QStringLiteral("recording"); }
    bool canOpen(const QUrl&) const override { return true; }
    bool open(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

// A client root over the scripted server with a signed-in USER "u1".
struct ScriptedClient {
    ScriptedClient()
    {
        auto opener = std::make_unique<RecordingUrlOpener>();
        urls = opener.get();
        registry.add(std::move(opener));
        root = std::make_unique<test::TestRoot>(
            test::TestRoot::Options {false, 0, {QStringLiteral("--server-url"), server.baseUrl()}, &registry, nullptr});
        (void)QTest::qWaitFor([this] { return !app()->authProvider()->isLoading(); }, 10000);
        app()->authProvider()->updateUser(QJsonObject {{QStringLiteral("id"), QStringLiteral("u1")},
            {QStringLiteral("email"), QStringLiteral("mia@zelvan.example")},
            {QStringLiteral("name"), QStringLiteral("Mia Jensen")}, {QStringLiteral("role"), QStringLiteral("USER")},
            {QStringLiteral("createdAt"), QStringLiteral("2026-01-05T09:00:00Z")}});
    }
    MyApp* app() const { return root->root(); }

    std::unique_ptr<BookingDetailsController> details()
    {
        auto c = std::make_unique<BookingDetailsController>();
        c->setRoot(app());
        c->setBookingId(QStringLiteral("bk-1"));
        return c;
    }

    test::ScriptedHttpServer server;
    platform::PlatformRegistry registry;
    RecordingUrlOpener* urls = nullptr;
    std::unique_ptr<test::TestRoot> root;
};

// One whole window against the demo server with the details sheet of `id` open.
struct Window {
    Window(const QUrl& server, bool dark)
        : client(server, dark, QStringLiteral("MyApp.qml"))
    {
        client.view.resize(1280, 720);
    }

    bool open(const QString& id)
    {
        auto* drawers = DrawerService::forRoot(client.app());
        task = drawers->openDrawer(DrawerType::BookingDetails, {{QStringLiteral("bookingId"), id}});
        return QTest::qWaitFor(
            [this] {
                QQuickItem* sheet = client.item(QStringLiteral("routedSheet"));
                return sheet && qAbs(sheet->property("fraction").toDouble() - 0.75) < 1e-6 && details()
                    && details()->hasBooking();
            },
            10000);
    }
    BookingDetailsController* details() const
    {
        QQuickItem* screen = client.item(QStringLiteral("bookingDetailsScreen"));
        return screen ? screen->findChild<BookingDetailsController*>() : nullptr;
    }
    bool sheetOpen() const { return client.item(QStringLiteral("routedSheet")) != nullptr; }
    // Scrolls the details until the card is in view.
    bool scrollTo(const QString& key)
    {
        QQuickItem* list = client.item(QStringLiteral("bookingDetailsList"));
        const auto& all = details()->sections()->sections();
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).key == key) {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 0));
                return true;
            }
        }
        return false;
    }
    // An item of the access information's card, once the list has made it.
    QQuickItem* inAccessCard(const QString& name) const
    {
        QQuickItem* card = client.item(QStringLiteral("bookingSection_access"));
        return card ? test::findItem(card, name) : nullptr;
    }
    // Scrolls to the decisions below the last card.
    // Waits until the decisions are in the window (the cards may still be
    // growing into place on a slow machine).
    bool scrollToEnd()
    {
        return QTest::qWaitFor(
            [this] {
                QQuickItem* list = client.item(QStringLiteral("bookingDetailsList"));
                QMetaObject::invokeMethod(list, "positionViewAtEnd");
                // Every status with decisions offers "Not Approve".
                QQuickItem* decisions = client.item(QStringLiteral("decision_reject"));
                if (!decisions || !decisions->isVisible())
                    return false;
                const QPointF bottom = decisions->mapToScene(QPointF(0, decisions->height()));
                return bottom.y() > 0 && bottom.y() <= client.view.height();
            },
            10000);
    }
    bool shot(const QString& name, int settleMs = 400)
    {
        return test::saveScreenshot(client.view, test::screenshotPath(name), settleMs);
    }
    // The four pictures of the sheet as it stands, both themes, both widths.
    bool shots(const QString& name)
    {
        bool ok = true;
        for (const bool dark : {false, true}) {
            if (client.app()->themeProvider()->isDark() != dark)
                client.app()->themeProvider()->toggleTheme();
            for (const int w : {1280, 700}) {
                client.view.resize(w, 720);
                ok = shot(
                         name + (dark ? QStringLiteral("-dark-") : QStringLiteral("-light-")) + QString::number(w), 800)
                    && ok;
            }
        }
        client.view.resize(1280, 720);
        return ok;
    }

    test::RoutedClient client;
    QCoro::Task<QVariant> task;
};

} // namespace

class TestBookingDetailsScreen : public QObject {
    Q_OBJECT

    // One demo server for the rounds through whole windows; each makes bookings of its own.
    test::ServerProcess m_demo;
    QHash<QString, test::DemoAccount> m_accounts;

private Q_SLOTS:
    void initTestCase()
    {
        // Not 127.0.0.1: the booking channel of that host always goes to port 7777.
        QVERIFY2(
            m_demo.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            m_demo.log().constData());
        m_accounts = test::demoAccountsOf(m_demo.dataDir());
        QVERIFY(m_accounts.contains(QStringLiteral("manager")));
    }

    // A failed pull-to-refresh shows the error view; "Retry" that succeeds
    // shows the booking again.
    void failedRefreshThenRetry()
    {
        ScriptedClient c;
        c.server.respond(200, bytes(bookingWith("UNDER_REVIEW")));
        auto details = c.details();
        QTRY_VERIFY(details->hasBooking());
        QCOMPARE(c.server.requests().last().target, QByteArray("/api/bookings/bk-1"));
        QVERIFY(!details->loading());

        c.server.respond(503, R"({"message":"The scheduling service is being updated."})");
        details->reload();
        QVERIFY(details->refreshing());
        QVERIFY(details->hasBooking()); // the booking stays while it reloads
        QTRY_VERIFY(!details->hasBooking());
        QCOMPARE(details->errorText(), QStringLiteral("The scheduling service is being updated."));
        QVERIFY(!details->loading());

        c.server.respond(200, bytes(bookingWith("NEED_EDIT")));
        details->reload();
        QVERIFY(details->loading()); // nothing is shown: the full spinner
        QTRY_VERIFY(details->hasBooking());
        QCOMPARE(details->status(), QStringLiteral("NEED_EDIT"));
        QCOMPARE(details->errorText(), QString());
        // The owner as USER may now edit, and sees the manager's box.
        QVERIFY(details->canEdit());
        QVERIFY(sectionKeys(details.get()).contains(QStringLiteral("editRequest")));
    }

    // A live change of the shown booking replaces it without a request; one
    // of another booking, or one that cannot be read, changes nothing; the
    // shown booking's deletion closes the screen.
    void liveChanges()
    {
        ScriptedClient c;
        c.server.respond(200, bytes(bookingWith("UNDER_REVIEW")));
        auto details = c.details();
        QTRY_VERIFY(details->hasBooking());
        const qsizetype requests = c.server.requests().size();

        details->_onBookingChanged(bookingWith("APPROVED", "bk-other"));
        QCOMPARE(details->status(), QStringLiteral("UNDER_REVIEW"));
        details->_onBookingChanged(QJsonObject {{QStringLiteral("id"), QStringLiteral("bk-1")}});
        QCOMPARE(details->status(), QStringLiteral("UNDER_REVIEW"));

        details->_onBookingChanged(bookingWith("APPROVED"));
        QCOMPARE(details->status(), QStringLiteral("APPROVED"));
        QVERIFY(details->canAddToCalendar());
        QVERIFY(sectionKeys(details.get()).contains(QStringLiteral("access")));
        QTest::qWait(100);
        QCOMPARE(c.server.requests().size(), requests);

        QSignalSpy closed(details.get(), &BookingDetailsController::closeRequested);
        details->_onBookingDeleted(QStringLiteral("bk-other"));
        QCOMPARE(closed.size(), 0);
        details->_onBookingDeleted(QStringLiteral("bk-1"));
        QCOMPARE(closed.size(), 1);
    }

    // A decision that fails keeps the screen with the server's words after
    // the action's prefix; the decisions are a manager's only.
    void failedDecisionKeepsTheScreen()
    {
        ScriptedClient c;
        c.app()->authProvider()->updateUser(QJsonObject {{QStringLiteral("id"), QStringLiteral("m1")},
            {QStringLiteral("email"), QStringLiteral("max@zelvan.example")},
            {QStringLiteral("name"), QStringLiteral("Max")}, {QStringLiteral("role"), QStringLiteral("MANAGER")},
            {QStringLiteral("createdAt"), QStringLiteral("2026-01-05T09:00:00Z")}});
        c.server.respond(200, bytes(bookingWith("UNDER_REVIEW")));
        auto details = c.details();
        QTRY_VERIFY(details->hasBooking());
        QCOMPARE(details->actionRows().size(), 2);
        QVERIFY(!details->confirm(QStringLiteral("reject"), QStringLiteral("   ")));
        QCOMPARE(lastToast(c.app()), QStringLiteral("Please provide a rejection reason"));

        QSignalSpy closed(details.get(), &BookingDetailsController::closeRequested);
        c.server.respond(409, R"({"message":"This booking was decided meanwhile."})");
        QVERIFY(details->confirm(QStringLiteral("reject"), QStringLiteral("  Too many guests ")));
        QVERIFY(details->processing());
        QTRY_VERIFY(!details->processing());
        QCOMPARE(closed.size(), 0);
        QCOMPARE(lastToast(c.app()), QStringLiteral("Error rejecting booking: This booking was decided meanwhile."));
        // The reason went as typed.
        const auto body = QJsonDocument::fromJson(c.server.requests().last().body).object();
        QCOMPARE(body.value(QStringLiteral("rejectionReason")).toString(), QStringLiteral("  Too many guests "));
        QCOMPARE(c.server.requests().last().target, QByteArray("/api/bookings/bk-1/reject"));
    }

    // An attendee's recorded profile opens only as a web page.
    void profileLinks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // empty: refused
        QTest::newRow("https") << "https://www.linkedin.com/in/ada"
                               << "https://www.linkedin.com/in/ada";
        QTest::newRow("without a scheme") << " www.linkedin.com/in/ada "
                                          << "http://www.linkedin.com/in/ada";
        QTest::newRow("a file") << "file:///etc/passwd"
                                << "";
        QTest::newRow("a script") << "javascript:alert(1)"
                                  << "";
        QTest::newRow("another program's scheme") << "ms-settings:privacy"
                                                  << "";
        QTest::newRow("blank") << "   "
                               << "";
    }
    void profileLinks()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        ScriptedClient c;
        c.server.respond(200, bytes(bookingWith("UNDER_REVIEW")));
        auto details = c.details();
        QTRY_VERIFY(details->hasBooking());
        details->openProfile(address);
        if (opened.isEmpty()) {
            QVERIFY(c.urls->opened.isEmpty());
            QCOMPARE(lastToast(c.app()), QStringLiteral("The profile could not be opened."));
        } else {
            QCOMPARE(c.urls->opened, QList<QUrl> {QUrl(opened)});
        }
    }

    // The whole round through real windows against the demo server.
    void againstTheDemoServer()
    {
        test::ServerProcess& server = m_demo;
        const auto& accounts = m_accounts;

        Window user(server.baseUrl(), false);
        QVERIFY(user.client.signIn(accounts[QStringLiteral("user")]));
        // Everything the edit form requires, so the owner's answer passes it.
        QJsonObject request = test::visitRequest(QStringLiteral("Lumen Analytics"));
        request.insert(QStringLiteral("requesterName"), QStringLiteral("Uma User"));
        request.insert(QStringLiteral("employeeId"), QStringLiteral("E-1042"));
        request.insert(QStringLiteral("vertical"), QStringLiteral("RETAIL_CPG"));
        request.insert(QStringLiteral("organizationName"), QStringLiteral("Lumen Analytics"));
        request.insert(QStringLiteral("attendees"),
            QJsonArray {QJsonObject {{QStringLiteral("name"), QStringLiteral("Bell Visitor")},
                {QStringLiteral("email"), QStringLiteral("visitor@lumen.com")},
                {QStringLiteral("position"), QStringLiteral("Buyer")}}});
        const QString id = test::await(user.client.api()->createBooking(request));
        QVERIFY(user.open(id));
        BookingDetailsController* mine = user.details();
        QCOMPARE(mine->status(), QStringLiteral("CREATED"));
        QVERIFY(mine->actionRows().isEmpty());
        QVERIFY(!mine->canEdit());
        QVERIFY(!user.client.item(QStringLiteral("decision_approve")));
        QVERIFY(user.shot(QStringLiteral("booking-details-user-created-light-1280")));

        Window manager(server.baseUrl(), true);
        QVERIFY(manager.client.signIn(accounts[QStringLiteral("manager")]));
        QVERIFY(manager.open(id));
        QCOMPARE(manager.details()->actionRows().size(), 2);
        QTRY_VERIFY(manager.client.item(QStringLiteral("decision_edit")));
        QVERIFY(manager.scrollTo(QStringLiteral("visit")));
        QVERIFY(manager.shots(QStringLiteral("booking-details-manager-decisions")));

        // "Not Approve" without a reason keeps its dialog open.
        QVERIFY(manager.scrollToEnd());
        QVERIFY(manager.shot(QStringLiteral("booking-details-manager-decisions-end-dark-1280")));
        QVERIFY(manager.client.pages.click(QStringLiteral("decision_reject")));
        QTRY_VERIFY(manager.client.item(QStringLiteral("decisionDialogConfirm"))
            && manager.client.item(QStringLiteral("decisionDialogConfirm"))->isVisible());
        QVERIFY(manager.client.pages.click(QStringLiteral("decisionDialogConfirm")));
        QTRY_COMPARE(lastToast(manager.client.app()), QStringLiteral("Please provide a rejection reason"));
        QVERIFY(manager.client.item(QStringLiteral("decisionReasonField"))->isVisible());
        QVERIFY(manager.shot(QStringLiteral("booking-details-reject-dialog-dark")));
        QTest::keyClick(&manager.client.view, Qt::Key_Escape);
        QTRY_VERIFY(!manager.client.item(QStringLiteral("decisionReasonField"))
            || !manager.client.item(QStringLiteral("decisionReasonField"))->isVisible());
        QCOMPARE(test::await(user.client.api()->getBookingById(id)).status, BookingStatus::CREATED);

        // "Change Request" with a message, typed and sent with Enter.
        QVERIFY(manager.scrollToEnd());
        QVERIFY(manager.client.pages.click(QStringLiteral("decision_edit")));
        QTRY_VERIFY(manager.client.item(QStringLiteral("decisionReasonField"))->hasActiveFocus());
        for (const char ch : QByteArray("Please add the agenda"))
            QTest::keyClick(&manager.client.view, ch);
        QTest::keyClick(&manager.client.view, Qt::Key_Return);
        QTRY_COMPARE(lastToast(manager.client.app()), QStringLiteral("Edit requested successfully"));
        QTRY_VERIFY(!manager.sheetOpen());

        // The user's open sheet follows live: the manager's words and the pencil.
        QTRY_COMPARE_WITH_TIMEOUT(mine->status(), QStringLiteral("NEED_EDIT"), 10000);
        QVERIFY(mine->canEdit());
        QTRY_VERIFY(user.client.item(QStringLiteral("bookingEditButton"))->isVisible());
        const auto& shown = mine->sections()->sections();
        QCOMPARE(shown.at(1).text, QStringLiteral("Please add the agenda"));
        QVERIFY(user.shots(QStringLiteral("booking-details-user-need-edit")));

        // The manager looks at it again while the owner answers the change
        // request from the pencil's sheet: both sheets follow live.
        QVERIFY(manager.open(id));
        QCOMPARE(manager.details()->status(), QStringLiteral("NEED_EDIT"));
        QVERIFY(user.client.pages.click(QStringLiteral("bookingEditButton")));
        QTRY_VERIFY(user.client.item(QStringLiteral("editBookingDrawer"))
            && user.client.item(QStringLiteral("editBookingDrawer"))->isVisible());
        QVERIFY(user.shot(QStringLiteral("booking-details-edit-sheet-dark-1280"), 600));
        QVERIFY(user.client.pages.click(QStringLiteral("editBookingMain")));
        QTRY_COMPARE_WITH_TIMEOUT(mine->status(), QStringLiteral("UNDER_REVIEW"), 10000);
        QTRY_VERIFY(!user.client.item(QStringLiteral("editBookingDrawer"))
            || !user.client.item(QStringLiteral("editBookingDrawer"))->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(manager.details()->status(), QStringLiteral("UNDER_REVIEW"), 10000);
        QTRY_VERIFY(manager.client.item(QStringLiteral("decision_approve")));
        QVERIFY(manager.scrollToEnd());
        QVERIFY(manager.client.pages.click(QStringLiteral("decision_approve")));
        QTRY_COMPARE(lastToast(manager.client.app()), QStringLiteral("Booking approved successfully!"));
        QTRY_VERIFY(!manager.sheetOpen());

        QTRY_COMPARE_WITH_TIMEOUT(mine->status(), QStringLiteral("APPROVED"), 10000);
        QVERIFY(sectionKeys(mine).contains(QStringLiteral("access")));
        QCOMPARE(mine->badgeHolders().size(), 2);
        QCOMPARE(mine->badgeSubtitle(), QStringLiteral("Swipe to see all 2 badges"));
        QVERIFY(user.client.item(QStringLiteral("bookingAddToCalendarButton"))->isVisible());
        QVERIFY(user.scrollTo(QStringLiteral("access")));
        QVERIFY(user.shots(QStringLiteral("booking-details-user-approved")));
    }

    // A manager asks for another date from the dialog; the owner's open sheet
    // shows the request live with the calendar button, whose sheet closes
    // again without changing the booking.
    void rescheduleRequest()
    {
        test::ServerProcess& server = m_demo;
        const auto& accounts = m_accounts;
        Window user(server.baseUrl(), false);
        QVERIFY(user.client.signIn(accounts[QStringLiteral("user")]));
        const QString id
            = test::await(user.client.api()->createBooking(test::visitRequest(QStringLiteral("Quayside Freight"))));
        QVERIFY(user.open(id));
        BookingDetailsController* mine = user.details();
        QVERIFY(!user.client.item(QStringLiteral("bookingRescheduleButton"))->isVisible());

        Window manager(server.baseUrl(), false);
        QVERIFY(manager.client.signIn(accounts[QStringLiteral("manager")]));
        QVERIFY(manager.open(id));
        QTRY_VERIFY(manager.client.item(QStringLiteral("decision_reschedule")));
        QVERIFY(manager.scrollToEnd());
        QVERIFY(manager.client.pages.click(QStringLiteral("decision_reschedule")));
        QTRY_VERIFY(manager.client.item(QStringLiteral("decisionReasonField"))->hasActiveFocus());
        for (const char ch : QByteArray("The venue is closed that week"))
            QTest::keyClick(&manager.client.view, ch);
        QVERIFY(manager.client.pages.click(QStringLiteral("decisionDialogConfirm")));
        QTRY_COMPARE(lastToast(manager.client.app()), QStringLiteral("Reschedule requested successfully"));
        QTRY_VERIFY(!manager.sheetOpen());

        QTRY_COMPARE_WITH_TIMEOUT(mine->status(), QStringLiteral("NEED_RESCHEDULE"), 10000);
        QCOMPARE(mine->sections()->sections().at(1).text, QStringLiteral("The venue is closed that week"));
        QVERIFY(mine->canReschedule());
        QVERIFY(!mine->canEdit());
        QTRY_VERIFY(user.client.item(QStringLiteral("bookingRescheduleButton"))->isVisible());
        QVERIFY(user.shots(QStringLiteral("booking-details-user-need-reschedule")));
        QVERIFY(user.client.pages.click(QStringLiteral("bookingRescheduleButton")));
        QTRY_VERIFY(user.client.item(QStringLiteral("rescheduleDrawer"))
            && user.client.item(QStringLiteral("rescheduleDrawer"))->isVisible());
        QVERIFY(user.shot(QStringLiteral("booking-details-reschedule-sheet-dark-1280"), 800));
        QTest::keyClick(&user.client.view, Qt::Key_Escape);
        QTRY_VERIFY(!user.client.item(QStringLiteral("rescheduleDrawer"))
            || !user.client.item(QStringLiteral("rescheduleDrawer"))->isVisible());
        QCOMPARE(test::await(user.client.api()->getBookingById(id)).status, BookingStatus::NEED_RESCHEDULE);
    }

    // An administrator's view of an approved booking with a requester and
    // two guests: three badges, paged by the arrows and the keyboard.
    void badgeCarousel()
    {
        test::ServerProcess& server = m_demo;
        const auto& accounts = m_accounts;
        Window admin(server.baseUrl(), false);
        QVERIFY(admin.client.signIn(accounts[QStringLiteral("admin")]));
        QJsonObject request = test::visitRequest(QStringLiteral("Orbit Partners"));
        request.insert(QStringLiteral("requesterName"), QStringLiteral("Rita Admin"));
        QJsonArray guests = request.value(QStringLiteral("attendees")).toArray();
        guests.append(QJsonObject {{QStringLiteral("name"), QStringLiteral("Second Guest")},
            {QStringLiteral("email"), QStringLiteral("second@orbit.example")},
            {QStringLiteral("position"), QStringLiteral("CFO")}});
        request.insert(QStringLiteral("attendees"), guests);
        request.insert(QStringLiteral("expectedAttendees"), 2);
        const QString id = test::await(admin.client.api()->createBooking(request));
        test::await(admin.client.api()->approveBooking(id));
        QVERIFY(admin.open(id));
        BookingDetailsController* c = admin.details();
        QCOMPARE(c->badgeHolders().size(), 3);
        QCOMPARE(c->badgeSubtitle(), QStringLiteral("Swipe to see all 3 badges"));
        QVERIFY(sectionKeys(c).contains(QStringLiteral("metadata")));
        QVERIFY(c->canEdit()); // an administrator edits at any time
        QVERIFY(admin.scrollTo(QStringLiteral("access")));
        QTRY_VERIFY(admin.inAccessCard(QStringLiteral("nextBadgeButton")));
        QQuickItem* previous = admin.inAccessCard(QStringLiteral("previousBadgeButton"));
        QQuickItem* next = admin.inAccessCard(QStringLiteral("nextBadgeButton"));
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        QVERIFY(admin.shots(QStringLiteral("booking-details-admin-badges")));
        // The pictures resized the window: the cards may have been made anew.
        QVERIFY(admin.scrollTo(QStringLiteral("access")));
        QTRY_VERIFY(admin.inAccessCard(QStringLiteral("nextBadgeButton")));
        previous = admin.inAccessCard(QStringLiteral("previousBadgeButton"));
        next = admin.inAccessCard(QStringLiteral("nextBadgeButton"));
        QVERIFY(admin.client.pages.click(next));
        QTRY_COMPARE(c->badgePage(), 1);
        QVERIFY(admin.client.pages.click(next));
        QTRY_COMPARE(c->badgePage(), 2);
        QVERIFY(!next->isEnabled());
        QVERIFY(previous->isEnabled());
        QTest::qWait(400);
        QVERIFY(admin.shot(QStringLiteral("booking-details-admin-badge-3-light-1280")));
        // The second badge is the first guest's.
        QCOMPARE(
            c->badgeHolders().at(1).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Bell Visitor"));
    }
};

NIMBREL_TEST_MAIN(TestBookingDetailsScreen)
#include "tst_booking_details_screen.moc"
