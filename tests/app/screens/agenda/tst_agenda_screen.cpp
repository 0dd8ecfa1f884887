// The agenda page: month loads answered out of order (only the month asked
// for last fills the list, live events during a load are kept), the error and
// empty states, a month of 2,000 visits, and the whole page against the real
// demo server: the current month as the server lists it, stepping months by
// mouse and keyboard, a card opening the approvals, and a live approval
// appearing without a reload; drawn in both themes at two widths.
#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "my_app.h"
#include "page_driver.h"
#include "providers/theme_provider.h"
#include "routed_client.h"
#include "router/app_router.h"
#include "screens/agenda/agenda_rules.h"
#include "screens/agenda/agenda_screen_controller.h"
#include "screenshot.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/drawer_service.h"
#include "services/navigation_service.h"
#include "services/realtime_service.h"
#include "test_main.h"
#include "test_root.h"
#include "visit_request.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;

namespace {

// A loopback HTTP server that holds every booking list request until the test
// answers it, so answers can arrive in any order; anything else is refused
// with 401 at once (no one is signed in).
class HeldAnswers : public QObject {
public:
    // The socket may be deleted while its request is held; the QPointer then turns null and
    // answer() does nothing. The target is the path with its query.
    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray target;
    };

    HeldAnswers()
    {
        // Without a port given the system picks a free one, which baseUrl() reads back afterwards.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<Held>& held() const { return m_held; }
    // An index out of range gives an empty target, so a comparison fails instead of the test
    // crashing.
    QByteArray targetAt(int i) const { return m_held.value(i).target; }

    // The index is the order in which the list requests arrived, from 0. Answering also closes the
    // connection, as the header announces; disconnectFromHost first sends what is still waiting to
    // be written. An unknown index or a vanished socket is ignored.
    void answer(int i, int status, const QByteArray& body)
    {
        QTcpSocket* socket = m_held.value(i).socket;
        if (!socket)
            return;
        socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
            + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A request can arrive in pieces, so the bytes are collected per socket until the blank
        // line that ends the headers.
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The request line reads method, target, version with spaces between, so the second word
        // is the target.
        const QByteArray target = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        buffer.clear();
        if (target.startsWith("/api/bookings")) {
            // Nothing is written back here. The client stays in its loading state until the test
            // calls answer() with this entry's index.
            m_held.append({socket, target});
            return;
        }
        const QByteArray body = R"({"message":"Unauthorized"})";
        socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    // Answered entries are kept, so indexes never shift and the size is the number of list
    // requests received so far.
    QList<Held> m_held;
};

// Each visit made here is approved, so it can serve both as an entry in a month's answer and as a
// live approval. The tests vary only the id, day, company and start.
QJsonObject agendaVisit(const QString& id, QDate day, const QString& company, const QString& start)
{
    return {{QStringLiteral("id"), id},
        {QStringLiteral("date"), QString(day.toString(Qt::ISODate) + QStringLiteral("T00:00:00"))},
        {QStringLiteral("startTime"), start}, {QStringLiteral("duration"), QStringLiteral("TWO_HOURS")},
        {QStringLiteral("visitType"), QStringLiteral("QUORIN_TOUR")},
        {QStringLiteral("status"), QStringLiteral("APPROVED")}, {QStringLiteral("companyName"), company},
        {QStringLiteral("expectedAttendees"), 6},
        {QStringLiteral("createdAt"), QStringLiteral("2025-01-01T08:00:00.000Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2025-01-01T08:00:00.000Z")}};
}

QByteArray agendaAnswer(const QJsonArray& bookings)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("bookings"), bookings}}).toJson(QJsonDocument::Compact);
}

QStringList agendaIdsOf(const QList<Booking>& bookings)
{
    QStringList ids;
    for (const Booking& b : bookings)
        ids << b.id;
    return ids;
}

// The page alone in a window against the held server.
struct AgendaPage {
    // Members are destroyed in reverse order: the view goes first, then the root it was loaded
    // with, and the server they talk to last.
    HeldAnswers server;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;

    // The server already listens when this runs, so its address can be handed to the app as an
    // argument. A failed load ends the whole run through qFatal, since a QVERIFY would leave only
    // the constructor and the test would go on without a page.
    AgendaPage()
    {
        test::TestRoot::Options options;
        options.storedDarkTheme = false;
        options.arguments = {QStringLiteral("--server-url"), server.baseUrl()};
        root = std::make_unique<test::TestRoot>(options);
        view.resize(1280, 720);
        if (!root->load(view, QStringLiteral("AgendaScreen.qml")))
            qFatal("the page did not load");
        view.show();
    }
    AgendaScreenController* controller() const
    {
        return view.rootObject()->findChild<AgendaScreenController*>(QStringLiteral("agendaController"));
    }
    QQuickItem* item(const QString& name) const { return test::findItem(view.rootObject(), name); }
    test::PageDriver pages() { return test::PageDriver(&view); }
    bool visible(const QString& name) const
    {
        // A missing item and a hidden one both count as not visible, so a state that is not shown
        // may be either.
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    // Waits for the total number of list requests since the start, not for n more, up to five
    // seconds.
    bool requests(int n) const
    {
        return QTest::qWaitFor([&] { return server.held().size() >= n; }, 5000);
    }
};

// Looks only through the rows the view has made at the moment. Null can therefore mean that the
// booking is too far off screen, not that it is absent from the model. Day rows are passed over
// because they give no card with the wanted id.
QQuickItem* agendaCardOf(QQuickItem* list, const QString& bookingId)
{
    const auto children = list->property("contentItem").value<QQuickItem*>()->childItems();
    for (QQuickItem* row : children) {
        QQuickItem* card = test::findItem(row, QStringLiteral("agendaCard"));
        if (card && card->property("bookingId").toString() == bookingId)
            return card;
    }
    return nullptr;
}

} // namespace

// The first three tests drive the page alone against HeldAnswers, which puts the timing of the
// answers in their hands; the last one runs the whole app against a real server process. The live
// handlers are called directly in the first three and reached over the real connection in the
// last.
class TestAgendaScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Stepping twice quickly: the second month's answer comes first, the
    // first month's later; the list keeps the month asked for last, under
    // its own header. A live approval during a load survives its answer.
    void onlyTheMonthAskedForLastFillsTheList()
    {
        AgendaPage page;
        AgendaScreenController* c = page.controller();
        QVERIFY(c);
        const QDate today = QDate::currentDate();
        const QDate now = agenda::monthOf(today);
        // The page asks for the current month by itself once loaded; this is request 0.
        QVERIFY(page.requests(1));
        QCOMPARE(
            page.server.targetAt(0), "/api/bookings?month=" + agenda::monthKey(now).toLatin1() + "&status=APPROVED");
        QVERIFY(c->loading());
        QVERIFY(page.visible(QStringLiteral("agendaLoading")));
        // With the current month already focused there is nowhere for "Today" to go, so it is
        // disabled.
        QVERIFY(!page.item(QStringLiteral("agendaToday"))->isEnabled());
        page.server.answer(0, 200,
            agendaAnswer(
                {agendaVisit(QStringLiteral("now"), now, QStringLiteral("Now Ltd"), QStringLiteral("09:00"))}));
        QTRY_VERIFY(!c->loading());
        QCOMPARE(agendaIdsOf(c->bookings()), QStringList {QStringLiteral("now")});

        const QDate next = agenda::stepMonth(now, 1);
        const QDate after = agenda::stepMonth(now, 2);
        // The two clicks leave requests 1 and 2 held together, for the next month and the one
        // after it.
        QVERIFY(page.pages().click(QStringLiteral("agendaNext")));
        QVERIFY(page.pages().click(QStringLiteral("agendaNext")));
        QVERIFY(page.requests(3));
        QCOMPARE(
            page.server.targetAt(2), "/api/bookings?month=" + agenda::monthKey(after).toLatin1() + "&status=APPROVED");
        // The focused month and the title change with the click, while the answer is still
        // outstanding.
        QCOMPARE(c->focusedMonth(), after);
        QCOMPARE(page.item(QStringLiteral("agendaMonthTitle"))->property("text").toString(), agenda::monthTitle(after));
        QVERIFY(page.item(QStringLiteral("agendaToday"))->isEnabled());
        // The newest request is answered first and ends the loading; request 1 is still open at
        // that point.
        page.server.answer(2, 200,
            agendaAnswer({agendaVisit(
                QStringLiteral("after"), after.addDays(3), QStringLiteral("After Co"), QStringLiteral("10:00"))}));
        QTRY_VERIFY(!c->loading());
        page.server.answer(1, 200,
            agendaAnswer({agendaVisit(
                QStringLiteral("next"), next.addDays(3), QStringLiteral("Next Co"), QStringLiteral("10:00"))}));
        // A dropped answer leaves no signal to wait for, so the test gives it a fixed time before
        // checking that nothing changed.
        QTest::qWait(200); // the stale answer has arrived and been dropped
        QCOMPARE(agendaIdsOf(c->bookings()), QStringList {QStringLiteral("after")});
        QCOMPARE(c->focusedMonth(), after);

        // Back one month; a booking of that month is approved while it loads,
        // and the answer was read before the approval.
        QVERIFY(page.pages().click(QStringLiteral("agendaPrevious")));
        QVERIFY(page.requests(4));
        QCOMPARE(
            page.server.targetAt(3), "/api/bookings?month=" + agenda::monthKey(next).toLatin1() + "&status=APPROVED");
        // The approval comes in while request 3 is held, and the answer sent below does not
        // contain it. Simply replacing the list with that answer would lose the visit.
        c->_handleRealtimeBookingUpdate(
            agendaVisit(QStringLiteral("live"), next.addDays(9), QStringLiteral("Live Inc"), QStringLiteral("09:00")));
        page.server.answer(3, 200,
            agendaAnswer({agendaVisit(
                QStringLiteral("next"), next.addDays(3), QStringLiteral("Next Co"), QStringLiteral("10:00"))}));
        QTRY_VERIFY(!c->loading());
        // The visit kept from the load is merged by day: "next" is on the 4th of the month and
        // "live" on the 10th.
        QCOMPARE(agendaIdsOf(c->bookings()), (QStringList {QStringLiteral("next"), QStringLiteral("live")}));
        // The month shown is not the current one, so no row for today is added: two day rows and
        // two cards make four.
        QCOMPARE(c->rowsModel()->count(), 4); // two days, a card each

        // "Today" goes back to the current month from anywhere.
        QVERIFY(page.pages().click(QStringLiteral("agendaToday")));
        QVERIFY(page.requests(5));
        QCOMPARE(page.server.targetAt(4), page.server.targetAt(0));
        // Request 4 is never answered here. That the month counts as current, and the button is
        // disabled, depends on the focused month and not on a finished load.
        QVERIFY(c->isCurrentMonth());
        QTRY_VERIFY(!page.item(QStringLiteral("agendaToday"))->isEnabled());
    }

    // A refusal shows the server's words under "Error loading agenda" with
    // "Retry"; an empty month says so with its name.
    void errorAndEmptyStates()
    {
        AgendaPage page;
        AgendaScreenController* c = page.controller();
        QVERIFY(page.requests(1));
        // The message in the body of the refusal is what the page has to show, word for word.
        page.server.answer(0, 503, R"({"message":"The calendar database is being restored."})");
        QTRY_VERIFY(page.visible(QStringLiteral("agendaError")));
        QCOMPARE(c->errorText(), QStringLiteral("The calendar database is being restored."));
        QCOMPARE(page.item(QStringLiteral("agendaErrorText"))->property("text").toString(), c->errorText());
        QVERIFY(!page.visible(QStringLiteral("agendaTimeline")));
        QVERIFY(test::saveScreenshot(page.view, test::screenshotPath(QStringLiteral("agenda-error-light-1280"))));

        QVERIFY(page.pages().click(QStringLiteral("agendaRetry")));
        QVERIFY(page.requests(2));
        // Retry asks for the same month again, and the page goes back to its loading state until
        // the answer comes.
        QCOMPARE(page.server.targetAt(1), page.server.targetAt(0));
        QVERIFY(page.visible(QStringLiteral("agendaLoading")));
        page.server.answer(1, 200, agendaAnswer({}));
        QTRY_VERIFY(page.visible(QStringLiteral("agendaEmpty")));
        QVERIFY(c->empty() && c->errorText().isEmpty());
        // The month name is taken from the English locale, so the expected text does not depend on
        // the language of the machine.
        QCOMPARE(page.item(QStringLiteral("agendaEmptyDetail"))->property("text").toString(),
            QStringLiteral("Confirmed bookings for ")
                + QLocale(QLocale::English).monthName(QDate::currentDate().month())
                + QStringLiteral(" will appear here"));
        // A live approval fills the empty month.
        c->_handleRealtimeBookingUpdate(agendaVisit(
            QStringLiteral("first"), QDate::currentDate(), QStringLiteral("First Visit"), QStringLiteral("09:00")));
        QTRY_VERIFY(page.visible(QStringLiteral("agendaTimeline")));
        QVERIFY(!c->empty());
        // Removing the only booking has to bring the empty state back, not leave a timeline with a
        // bare day row.
        c->_handleRealtimeBookingDelete(QStringLiteral("first"));
        QTRY_VERIFY(page.visible(QStringLiteral("agendaEmpty")));
        // The two requests are the first load and the retry; neither live change asked the server
        // again.
        QCOMPARE(page.server.held().size(), 2); // no reload
    }

    // A month of 2,000 visits: the view makes only the rows near the screen,
    // scrolls to the end, and a live change applies in place.
    void aMonthOfTwoThousandVisits()
    {
        AgendaPage page;
        AgendaScreenController* c = page.controller();
        QVERIFY(page.requests(1));
        // The next month is used so that no extra row for today can enter the count of rows below.
        const QDate month = agenda::stepMonth(QDate::currentDate(), 1);
        QJsonArray many;
        // The remainder spreads the visits over the days of the month, so each day gets some, and
        // the hours run from 09 to 16. Visit 5, for example, falls on the 6th at 14:00.
        for (int i = 0; i < 2000; ++i)
            many.append(agendaVisit(QStringLiteral("v%1").arg(i), month.addDays(i % month.daysInMonth()),
                QStringLiteral("Visitor %1").arg(i), QStringLiteral("%1:00").arg(9 + i % 8, 2, 10, QLatin1Char('0'))));
        // The page's own first request is answered with an empty month, so the timing below covers
        // only the large one.
        page.server.answer(0, 200, agendaAnswer({}));
        QTRY_VERIFY(!c->loading());
        c->nextMonth();
        QVERIFY(page.requests(2));
        QElapsedTimer timer;
        timer.start();
        page.server.answer(1, 200, agendaAnswer(many));
        QTRY_VERIFY_WITH_TIMEOUT(!c->loading(), 10000);
        QCOMPARE(c->bookings().size(), 2000);
        // Each day has visits and therefore a day row: a month of 30 days gives 2030 rows.
        QCOMPARE(c->rowsModel()->count(), 2000 + month.daysInMonth());
        QQuickItem* list = page.item(QStringLiteral("agendaTimeline"));
        QVERIFY(list);
        QTest::qWait(50);
        const qint64 loaded = timer.restart();
        // Counts the items under the list's content item, which are the rows that exist now, not
        // those in the model.
        const auto rowsMade = [&] { return list->property("contentItem").value<QQuickItem*>()->childItems().size(); };
        QVERIFY2(rowsMade() < 80, qPrintable(QString::number(rowsMade())));
        // Called by name because the method belongs to the QML list and has no C++ declaration to
        // call.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTest::qWait(50);
        const qint64 scrolled = timer.restart();
        // Checked again at the end: the rows passed on the way must have been released, not piled
        // up.
        QVERIFY2(rowsMade() < 80, qPrintable(QString::number(rowsMade())));
        // Each day row is followed by its cards, so the last row is a card and has a booking id.
        const QString last = c->rowsModel()->at(c->rowsModel()->count() - 1).bookingId;
        QTRY_VERIFY(agendaCardOf(list, last));
        // v5 keeps its day and gets a new company and time. The size staying at 2000 shows it was
        // replaced and not added a second time.
        c->_handleRealtimeBookingUpdate(
            agendaVisit(QStringLiteral("v5"), month.addDays(5), QStringLiteral("Renamed"), QStringLiteral("09:00")));
        QCOMPARE(c->bookings().size(), 2000);
        // The times are only reported and include the fixed waits of 50 ms; the test fails on
        // slowness only through the timeout of the load.
        qInfo("2,000 visits: answer to drawn list %lld ms, to the end %lld ms, live change %lld ms", loaded, scrolled,
            timer.elapsed());
    }

    // The whole window against the demo server.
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
        NavigationService::forRoot(manager.app())->navigateTo(QStringLiteral("/app/agenda"));
        AgendaScreenController* c = nullptr;
        // The condition looks the controller up again on each try, because the page appears some
        // time after the navigation. The pointer is good only as long as that page exists.
        QTRY_VERIFY_WITH_TIMEOUT(
            (c = manager.view.rootObject()->findChild<AgendaScreenController*>()) && !c->loading(), 10000);
        QVERIFY2(c->errorText().isEmpty(), qPrintable(c->errorText()));
        const QDate today = QDate::currentDate();
        QCOMPARE(c->lastRequestedMonth(), agenda::monthKey(today));

        // The month as the server lists it, sorted, today's day first.
        QList<Booking> expected = test::await(manager.api()->getConfirmedBookings(agenda::monthKey(today)));
        QVERIFY2(!expected.isEmpty(), "the demo data approves visits around today");
        agenda::sortBookings(expected);
        QCOMPARE(agendaIdsOf(c->bookings()), agendaIdsOf(expected));
        // The first row is today's whether or not a visit falls on it. The check needs a month
        // with bookings, since an empty one has no rows.
        QVERIFY(c->rowsModel()->at(0).isDay && c->rowsModel()->at(0).today);
        QCOMPARE(c->rowsModel()->at(0).date, today);
        QTRY_VERIFY(manager.pages.settled());
        QTest::qWait(300);
        QVERIFY(test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("agenda-demo-light-1280"))));
        manager.view.resize(700, 720);
        QVERIFY(test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("agenda-demo-light-700")), 300));
        manager.app()->themeProvider()->toggleTheme();
        QVERIFY(test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("agenda-demo-dark-700")), 800));
        manager.view.resize(1280, 720);
        QVERIFY(test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("agenda-demo-dark-1280")), 300));

        // Stepping by mouse, across whatever year boundary lies near.
        QVERIFY(manager.pages.click(QStringLiteral("agendaPrevious")));
        QCOMPARE(c->lastRequestedMonth(), agenda::monthKey(agenda::stepMonth(today, -1)));
        QTRY_VERIFY(!c->loading());
        QVERIFY(manager.item(QStringLiteral("agendaToday"))->isEnabled());
        // One month back and two forward end one month after the current one.
        QVERIFY(manager.pages.click(QStringLiteral("agendaNext")));
        QVERIFY(manager.pages.click(QStringLiteral("agendaNext")));
        QCOMPARE(c->lastRequestedMonth(), agenda::monthKey(agenda::stepMonth(today, 1)));
        QTRY_VERIFY(!c->loading());
        QCOMPARE(agendaIdsOf(c->bookings()),
            agendaIdsOf(
                test::await(manager.api()->getConfirmedBookings(agenda::monthKey(agenda::stepMonth(today, 1))))));
        QVERIFY(manager.pages.click(QStringLiteral("agendaToday")));
        QTRY_VERIFY(!c->loading());
        QVERIFY(c->isCurrentMonth());
        QVERIFY(!manager.item(QStringLiteral("agendaToday"))->isEnabled());

        // The keyboard: Page Down and Up step months; Tab reaches the cards,
        // the arrows move between them and Enter opens the approvals.
        QQuickItem* list = manager.item(QStringLiteral("agendaTimeline"));
        list->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->property("currentItem").value<QQuickItem*>());
        // The first card need not be in row 1: when today has no visits, its bare day row is
        // followed by another day row. The index is therefore read from the list and checked to be
        // a card.
        const int first = list->property("currentIndex").toInt();
        QVERIFY(!c->rowsModel()->at(first).isDay);
        // The focus was given to the list, but the card that is current must end up holding it, as
        // it is the card that Enter opens.
        QTRY_VERIFY(manager.view.activeFocusItem()
            && manager.view.activeFocusItem()->objectName() == QLatin1String("agendaCard"));
        QTest::keyClick(&manager.view, Qt::Key_Down);
        const int second = list->property("currentIndex").toInt();
        // The expected row comes from the model's own stepping, which passes over day rows and
        // stays put at the last card, so the check holds for whatever the demo data contains.
        QCOMPARE(second, c->rowsModel()->bookingRowFrom(first, 1));
        QTest::keyClick(&manager.view, Qt::Key_Up);
        QCOMPARE(list->property("currentIndex").toInt(), first);
        // The id is read before Enter, because the agenda page and its controller go away after
        // the navigation.
        const QString opened = c->rowsModel()->at(first).bookingId;
        QTest::keyClick(&manager.view, Qt::Key_Return);
        QTRY_COMPARE(manager.app()->router()->location(), QStringLiteral("/app/pending?bookingId=") + opened);
        // The approvals open the booking's sheet; Escape closes it.
        auto* drawers = DrawerService::forRoot(manager.app());
        QTRY_COMPARE_WITH_TIMEOUT(drawers->openSheetCount(), 1, 10000);
        QTest::qWait(400);
        QTest::keyClick(&manager.view, Qt::Key_Escape);
        QTRY_COMPARE(drawers->openSheetCount(), 0);

        // A visit three years ahead, approved while its month is open, appears live.
        QTRY_VERIFY_WITH_TIMEOUT(!manager.view.rootObject()->findChild<AgendaScreenController*>(), 10000);
        NavigationService::forRoot(manager.app())->navigateTo(QStringLiteral("/app/agenda"));
        QTRY_VERIFY_WITH_TIMEOUT(
            (c = manager.view.rootObject()->findChild<AgendaScreenController*>()) && !c->loading(), 10000);
        QTRY_VERIFY(manager.pages.settled());
        const QJsonObject request = test::visitRequest(QStringLiteral("Orbital Freight"));
        const QDate day = QDate::fromString(request.value(QStringLiteral("date")).toString(), Qt::ISODate);
        // Created but not yet approved, so the load of its month, which lists approved visits
        // only, still comes back empty.
        const QString id = test::await(manager.api()->createBooking(request));
        // The date may be any day of the month to load; the request itself goes out by month key,
        // as checked below.
        c->_loadMonth(day);
        QTRY_VERIFY_WITH_TIMEOUT(!c->loading(), 10000);
        QCOMPARE(c->lastRequestedMonth(), agenda::monthKey(day));
        QVERIFY(c->empty());
        QTRY_VERIFY(manager.item(QStringLiteral("agendaEmpty"))->isVisible());
        QVERIFY(
            test::saveScreenshot(manager.view, test::screenshotPath(QStringLiteral("agenda-empty-dark-1280")), 300));
        // The approval is announced over this connection. Approving before it stands could lose
        // the event, and no reload would follow to bring the visit in.
        QTRY_VERIFY_WITH_TIMEOUT(RealtimeService::forRoot(manager.app())->isConnected(), 10000);
        // Taken after the month has loaded and before the approval, so any reload caused by the
        // approval would show in the later comparison.
        const int loads = c->loadsSent();
        test::await(manager.api()->approveBooking(id));
        // The list was empty, so the approved visit must be its only entry.
        QTRY_COMPARE_WITH_TIMEOUT(agendaIdsOf(c->bookings()), QStringList {id}, 10000);
        QCOMPARE(c->loadsSent(), loads); // in place, no reload
        QTRY_VERIFY(manager.item(QStringLiteral("agendaTimeline"))->isVisible());
        // The visit must also reach the screen as a card, not just the controller's list; the view
        // may need a moment to make the row.
        QTRY_VERIFY(agendaCardOf(manager.item(QStringLiteral("agendaTimeline")), id));
    }
};

// The class with Q_OBJECT lives in a .cpp, so its moc output is included right after the main
// function.
NIMBREL_TEST_MAIN(TestAgendaScreen)
#include "tst_agenda_screen.moc"
