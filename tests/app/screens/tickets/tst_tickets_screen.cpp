// The support inbox against a loopback server that answers with exact
// bytes: the user's and the administrator's lists (order, separator, unread
// pills, previews), search on Enter, the administrator's silent refresh and
// its failure, live messages, read receipts and reloads, the selection
// following a changed ticket; and the page drawn in both themes, wide with
// the conversation beside the list and narrow with it over the page.

#include "await.h"
#include "demo_accounts.h"
#include "find_item.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "routed_client.h"
#include "screens/tickets/tickets_screen_controller.h"
#include "screenshot.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/navigation_service.h"
#include "services/ticket_events.h"
#include "services/websocket_service.h"
#include "utils/session_network.h"

#include "test_main.h"
#include "test_root.h"
#include <QtNetwork/QNetworkReply>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

QJsonObject userJson(const char* id, const char* name, const char* role)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
        {QStringLiteral("email"), QString(QString::fromLatin1(id) + QStringLiteral("@zelvan.test"))},
        {QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("role"), QString::fromLatin1(role)},
        {QStringLiteral("createdAt"), QStringLiteral("2026-01-05T09:00:00.000Z")}};
}

QString minutesAgo(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODateWithMs);
}

QJsonObject messageJson(const char* id, const char* ticketId, const QJsonObject& author, int minutes,
    const char* content, bool read = false)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("content"), QString::fromUtf8(content)},
        {QStringLiteral("isInternal"), false}, {QStringLiteral("ticketId"), QString::fromLatin1(ticketId)},
        {QStringLiteral("author"), author}, {QStringLiteral("attachments"), QJsonArray()},
        {QStringLiteral("readAt"), read ? QJsonValue(minutesAgo(minutes - 1)) : QJsonValue()},
        {QStringLiteral("createdAt"), minutesAgo(minutes)}, {QStringLiteral("updatedAt"), minutesAgo(minutes)}};
}

QJsonObject ticketJson(const char* id, const char* title, const char* status, int minutes, QJsonArray messages = {},
    const QJsonObject& creator = userJson("u1", "Ana Souza", "USER"))
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("title"), QString::fromUtf8(title)},
        {QStringLiteral("description"), QString(QStringLiteral("Described: ") + QString::fromUtf8(title))},
        {QStringLiteral("status"), QString::fromLatin1(status)}, {QStringLiteral("priority"), QStringLiteral("HIGH")},
        {QStringLiteral("category"), QStringLiteral("BUG")}, {QStringLiteral("createdBy"), creator},
        {QStringLiteral("messages"), messages}, {QStringLiteral("createdAt"), minutesAgo(minutes)},
        {QStringLiteral("updatedAt"), minutesAgo(minutes)}};
}

// Ana's inbox: two active tickets (one with two unread answers), two archived.
QByteArray inbox()
{
    const QJsonObject ana = userJson("u1", "Ana Souza", "USER");
    const QJsonObject max = userJson("a1", "Max Admin", "ADMIN");
    const QJsonArray tickets {
        ticketJson("t-closed", "Old invoice question", "CLOSED", 5000),
        ticketJson("t-crash", "The app crashes on start", "WAITING_USER", 300,
            {messageJson("m1", "t-crash", ana, 290, "It crashes when I open it", true),
                messageJson("m2", "t-crash", max, 20, "Which version do you run?"),
                messageJson("m3", "t-crash", max, 10, "And on which system?")}),
        ticketJson("t-resolved", "Printer badge is cut", "RESOLVED", 2), // newest, still below the separator
        ticketJson("t-new", "Add dark mode to the badge", "OPEN", 60),
    };
    return QJsonDocument(tickets).toJson(QJsonDocument::Compact);
}

struct Client {
    explicit Client(const char* role, bool dark = false)
    {
        root = std::make_unique<test::TestRoot>(
            test::TestRoot::Options {dark, 0, {QStringLiteral("--server-url"), server.baseUrl()}, nullptr, nullptr});
        (void)QTest::qWaitFor([this] { return !app()->authProvider()->isLoading(); }, 10000);
        const bool admin = QByteArray(role) == "ADMIN";
        app()->authProvider()->updateUser(
            admin ? userJson("a1", "Max Admin", "ADMIN") : userJson("u1", "Ana Souza", "USER"));
    }
    MyApp* app() const { return root->root(); }

    std::unique_ptr<TicketsScreenController> controller(const QByteArray& answer)
    {
        server.respond(200, answer);
        auto c = std::make_unique<TicketsScreenController>();
        c->setRoot(app());
        if (!QTest::qWaitFor([&] { return !c->loading(); }, 10000))
            return nullptr;
        return c;
    }
    // The requests for the ticket list (the channel's attempts left out).
    QList<QByteArray> listTargets() const
    {
        QList<QByteArray> out;
        for (const auto& r : server.requests()) {
            if (r.target.startsWith("/api/tickets"))
                out << r.target;
        }
        return out;
    }

    bool show(int w, int h)
    {
        const QByteArray qml = R"(
import QtQuick
import Nimbrel.App
Rectangle {
    color: Theme.current.pageBackground
    TicketsScreen { anchors.fill: parent }
}
)";
        if (!root->loadQml(view, qml, {}))
            return false;
        view.resize(w, h);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
    QQuickItem* item(const QString& name) const { return test::findItem(view.contentItem(), name); }
    TicketsScreenController* shown() const
    {
        QQuickItem* page = item(QStringLiteral("ticketsScreen"));
        return page ? page->findChild<TicketsScreenController*>() : nullptr;
    }

    test::ScriptedHttpServer server;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;
};

QStringList rowKeys(TicketsScreenController* c)
{
    QStringList out;
    for (const auto& r : c->rows()->rows())
        out << r.key;
    return out;
}

const TicketRowView& rowOf(TicketsScreenController* c, const QString& key)
{
    for (const auto& r : c->rows()->rows()) {
        if (r.key == key)
            return r;
    }
    static const TicketRowView none;
    return none;
}

TicketMessage liveMessage(const char* id, const char* ticketId, int minutes)
{
    return TicketMessage::fromJson(
        messageJson(id, ticketId, userJson("a1", "Max Admin", "ADMIN"), minutes, "Live answer"));
}

} // namespace

class TestTicketsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void userInbox()
    {
        Client c("USER");
        auto list = c.controller(inbox());
        QVERIFY(list);
        QVERIFY(!list->admin());
        QCOMPARE(rowKeys(list.get()),
            (QStringList {QStringLiteral("t-crash"), QStringLiteral("t-new"), QStringLiteral("archived"),
                QStringLiteral("t-resolved"), QStringLiteral("t-closed")}));
        const TicketRowView& crash = rowOf(list.get(), QStringLiteral("t-crash"));
        QCOMPARE(crash.unread, 2);
        QCOMPARE(crash.preview, QStringLiteral("And on which system?"));
        QCOMPARE(crash.time, QStringLiteral("10m"));
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-new")).preview,
            QStringLiteral("Described: Add dark mode to the badge"));
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-new")).unread, 0);
        // The user's rows show who answers, or themselves while nobody is assigned.
        QCOMPARE(crash.person, QStringLiteral("Ana Souza"));
        QCOMPARE(rowOf(list.get(), QStringLiteral("archived")).title, QStringLiteral("Archived Conversations"));
    }

    // Enter in the search field loads with the text, percent-encoded.
    void searchOnEnter()
    {
        Client c("USER");
        auto list = c.controller(inbox());
        QVERIFY(list);
        list->setSearchText(QStringLiteral("crash"));
        QTest::qWait(50);
        QCOMPARE(c.listTargets().size(), 1); // typing alone loads nothing
        list->submitSearch(QStringLiteral("badge & print"));
        QTRY_COMPARE(c.listTargets().size(), 2);
        QCOMPARE(c.listTargets().last(), QByteArray("/api/tickets?search=badge%20%26%20print"));
    }

    // The administrator's filled list refreshes without its spinner; a failed
    // refresh puts the server's words in its place, the next good one the list.
    void adminRefresh()
    {
        Client c("ADMIN");
        auto list = c.controller(inbox());
        QVERIFY(list);
        QVERIFY(list->admin());
        // The administrator sees who asked.
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-crash")).person, QStringLiteral("Ana Souza"));
        list->reload();
        QVERIFY(list->loading());
        QVERIFY(!list->showSpinner());
        QTRY_VERIFY(!list->loading());
        c.server.respond(503, R"({"message":"Support is being updated."})");
        list->reload();
        QTRY_VERIFY(!list->loading());
        QCOMPARE(list->errorText(), QStringLiteral("Support is being updated."));
        QCOMPARE(list->rows()->rowCount(), 0);
        c.server.respond(200, inbox());
        list->reload();
        QTRY_COMPARE(list->rows()->rowCount(), 5);
        QCOMPARE(list->errorText(), QString());
    }

    // Live: a new message is appended once and moves its ticket up; a read
    // receipt marks the message; created or changed tickets reload.
    void liveEvents()
    {
        Client c("USER");
        auto list = c.controller(inbox());
        QVERIFY(list);
        list->_onMessage(liveMessage("m9", "t-new", 0));
        QCOMPARE(rowKeys(list.get()).first(), QStringLiteral("t-new"));
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-new")).preview, QStringLiteral("Live answer"));
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-new")).unread, 1);
        list->_onMessage(liveMessage("m9", "t-new", 0)); // again: nothing
        QCOMPARE(list->tickets().first().messages.size(), 1);
        list->_onMessage(liveMessage("m10", "t-unknown", 0)); // a ticket not listed: nothing
        QCOMPARE(list->rows()->rowCount(), 5);

        list->_onMessageRead(QStringLiteral("t-crash"), QStringLiteral("m2"), QDateTime::currentDateTimeUtc());
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-crash")).unread, 1);
        list->_onMessageRead(QStringLiteral("t-crash"), QString(), QDateTime::currentDateTimeUtc()); // incomplete
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-crash")).unread, 1);

        const int loads = int(c.listTargets().size());
        list->_onTicketsChanged();
        QTRY_COMPARE(int(c.listTargets().size()), loads + 1);
        QTRY_VERIFY(!list->loading());
        list->_onUnreadableMessage();
        QTRY_COMPARE(int(c.listTargets().size()), loads + 2);
    }

    // A load's answer may have been read on the server before live changes
    // that reach the list while it runs: they are applied to it again.
    void liveChangesDuringALoadSurviveItsAnswer()
    {
        Client c("USER");
        auto list = c.controller(inbox());
        QVERIFY(list);
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-crash")).unread, 2);
        list->_onTicketsChanged();
        QVERIFY(list->loading());
        list->_onMessageRead(QStringLiteral("t-crash"), QStringLiteral("m2"), QDateTime::currentDateTimeUtc());
        list->_onMessage(liveMessage("m9", "t-new", 0));
        QTRY_VERIFY(!list->loading());
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-crash")).unread, 1);
        QCOMPARE(rowKeys(list.get()).first(), QStringLiteral("t-new"));
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-new")).preview, QStringLiteral("Live answer"));
        // The next load starts afresh.
        list->_onTicketsChanged();
        QTRY_VERIFY(!list->loading());
        QCOMPARE(rowOf(list.get(), QStringLiteral("t-crash")).unread, 2);
    }

    // The selection follows the conversation's changed record; back clears it.
    void selectionFollowsTheTicket()
    {
        Client c("USER");
        auto list = c.controller(inbox());
        QVERIFY(list);
        list->select(QStringLiteral("t-crash"));
        QCOMPARE(list->selectedId(), QStringLiteral("t-crash"));
        Ticket changed = list->selectedTicketValue();
        changed.status = TicketStatus::RESOLVED;
        list->ticketUpdated(changed);
        QCOMPARE(list->selectedTicketValue().status, TicketStatus::RESOLVED);
        // Now archived: below the separator.
        QVERIFY(rowKeys(list.get()).indexOf(QStringLiteral("t-crash"))
            > rowKeys(list.get()).indexOf(QStringLiteral("archived")));
        list->selectRow(int(rowKeys(list.get()).indexOf(QStringLiteral("archived")))); // the separator: nothing
        QCOMPARE(list->selectedId(), QStringLiteral("t-crash"));
        list->clearSelection();
        QCOMPARE(list->selectedId(), QString());
    }

    // Against the demo server: the user's own tickets, the administrator's
    // all of them; an administrator's answer reaches the user's open inbox
    // live, at the top with one more unread message.
    void againstTheDemoServer()
    {
        test::ServerProcess server;
        QVERIFY2(
            server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            server.log().constData());
        const auto accounts = test::demoAccountsOf(server.dataDir());
        test::RoutedClient user(server.baseUrl(), false, QStringLiteral("MyApp.qml"));
        user.view.resize(1280, 720);
        QVERIFY(user.signIn(accounts[QStringLiteral("user")]));
        NavigationService::forRoot(user.app())->navigateTo(QStringLiteral("/app/support"));
        TicketsScreenController* inboxOfUser = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (inboxOfUser = user.view.rootObject()->findChild<TicketsScreenController*>()) && !inboxOfUser->loading(),
            10000);
        QVERIFY2(inboxOfUser->errorText().isEmpty(), qPrintable(inboxOfUser->errorText()));
        QVERIFY(!inboxOfUser->tickets().isEmpty());
        const QString me = user.app()->authProvider()->user()->id;
        for (const Ticket& t : inboxOfUser->tickets())
            QCOMPARE(t.createdBy.id, me);

        test::RoutedClient admin(server.baseUrl(), true);
        QVERIFY(admin.signIn(accounts[QStringLiteral("admin")]));
        const QList<Ticket> all = test::await(admin.api()->getTickets());
        QVERIFY(all.size() > inboxOfUser->tickets().size());

        // An active ticket of the user's that is not at the top yet.
        QString target;
        for (const Ticket& t : inboxOfUser->tickets()) {
            if (!t.isArchived() && t.id != inboxOfUser->tickets().first().id)
                target = t.id;
        }
        QVERIFY(!target.isEmpty());
        const int unreadBefore = rowOf(inboxOfUser, target).unread;
        test::await(admin.api()->postTicketMessage(target, QStringLiteral("We found the cause; a fix ships today.")));
        QTRY_COMPARE_WITH_TIMEOUT(rowKeys(inboxOfUser).first(), target, 10000);
        QCOMPARE(rowOf(inboxOfUser, target).preview, QStringLiteral("We found the cause; a fix ships today."));
        QCOMPARE(rowOf(inboxOfUser, target).unread, unreadBefore + 1);
        QTest::qWait(300);
        QVERIFY(test::saveScreenshot(user.view, test::screenshotPath(QStringLiteral("tickets-demo-user-light-1280"))));
    }

    // Another signed-in person (the manager, who sees only their own
    // tickets) asks for the user's ticket, its file and its live events:
    // the ticket answers 404 with the server's words, the file 404 even with
    // the session, and the channel carries nothing of it, while the user's
    // own channel does.
    void anotherUserIsRefused()
    {
        test::ServerProcess server;
        QVERIFY2(
            server.start({QStringLiteral("--seed-demo"), QStringLiteral("--address"), QStringLiteral("127.0.0.2")}),
            server.log().constData());
        const auto accounts = test::demoAccountsOf(server.dataDir());
        test::RoutedClient user(server.baseUrl(), false);
        QVERIFY(user.signIn(accounts[QStringLiteral("user")]));
        test::RoutedClient other(server.baseUrl(), false);
        QVERIFY(other.signIn(accounts[QStringLiteral("manager")]));
        test::RoutedClient admin(server.baseUrl(), false);
        QVERIFY(admin.signIn(accounts[QStringLiteral("admin")]));

        // The user's ticket with a file.
        QString id;
        QString file;
        for (const Ticket& listed : test::await(user.api()->getTickets())) {
            const Ticket t = test::await(user.api()->getTicket(listed.id));
            for (const TicketMessage& m : t.messages) {
                if (!m.attachments.isEmpty() && file.isEmpty() && !t.isArchived()) {
                    id = t.id;
                    file = m.attachments.first().absoluteFileUrl(server.baseUrl().toString());
                }
            }
        }
        QVERIFY2(!file.isEmpty(), "the demo user has an active ticket with a file");

        QString refusal;
        try {
            test::await(other.api()->getTicket(id));
        } catch (const ApiException& e) {
            refusal = e.text();
        }
        // The same words as for a ticket that does not exist: nothing is told of it.
        QCOMPARE(refusal, QStringLiteral("This ticket does not exist."));
        for (const Ticket& t : test::await(other.api()->getTickets()))
            QVERIFY(t.id != id);

        // The file through the views' own network access, with each one's session.
        const auto fetchStatus = [&](test::RoutedClient& who) {
            SessionNetworkAccessManager network(who.api()->cookieShare());
            QNetworkReply* reply = network.get(QNetworkRequest(QUrl(file)));
            if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
                return -1; // no answer at all
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            return status;
        };
        QCOMPARE(fetchStatus(user), 200);
        QCOMPARE(fetchStatus(other), 404);

        // The channel: the user hears the answer, the other person nothing.
        QList<QString> heardByUser;
        QList<QString> heardByOther;
        for (auto [who, heard] : {std::pair {&user, &heardByUser}, std::pair {&other, &heardByOther}}) {
            auto* events = TicketEvents::follow(who->app(), who->app());
            QVERIFY(events);
            QList<QString>* sink = heard;
            connect(events, &TicketEvents::ticketMessage, this,
                [sink](const TicketMessage& m) { sink->append(m.ticketId); });
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            WebSocketService::forRoot(user.app())->isOpen() && WebSocketService::forRoot(other.app())->isOpen(), 10000);
        test::await(admin.api()->postTicketMessage(id, QStringLiteral("Only the ticket's people hear this.")));
        QTRY_COMPARE_WITH_TIMEOUT(heardByUser, QList<QString> {id}, 10000);
        QTest::qWait(500);
        QVERIFY(heardByOther.isEmpty());
    }

    void drawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::newRow("user light") << false << "USER";
        QTest::newRow("user dark") << true << "USER";
        QTest::newRow("admin light") << false << "ADMIN";
        QTest::newRow("admin dark") << true << "ADMIN";
    }
    void drawn()
    {
        QFETCH(bool, dark);
        QFETCH(QString, role);
        Client c(qPrintable(role), dark);
        c.server.respond(200, inbox());
        QVERIFY(c.show(1280, 720));
        QTRY_VERIFY(c.shown());
        QTRY_VERIFY(!c.shown()->loading());
        const QString name
            = QStringLiteral("tickets-") + role.toLower() + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
        QVERIFY(test::saveScreenshot(c.view, test::screenshotPath(name + QStringLiteral("-1280")), 300));
        // The keyboard: Tab to the list, Down, Enter opens the conversation
        // beside it, whose loaded ticket (now with answers) updates its row.
        const QJsonObject ana = userJson("u1", "Ana Souza", "USER");
        const QJsonObject max = userJson("a1", "Max Admin", "ADMIN");
        c.server.respond(200,
            QJsonDocument(ticketJson("t-new", "Add dark mode to the badge", "OPEN", 60,
                              {messageJson("n1", "t-new", ana, 50, "The badge is hard to read at night.", true),
                                  messageJson("n2", "t-new", max, 40, "Thanks, we are looking into a dark badge.")}))
                .toJson(QJsonDocument::Compact));
        c.item(QStringLiteral("ticketList"))->forceActiveFocus();
        QTest::keyClick(&c.view, Qt::Key_Down);
        QTest::keyClick(&c.view, Qt::Key_Return);
        QTRY_COMPARE(c.shown()->selectedId(), QStringLiteral("t-new"));
        QTRY_COMPARE(rowOf(c.shown(), QStringLiteral("t-new")).preview,
            QStringLiteral("Thanks, we are looking into a dark badge."));
        QVERIFY(c.item(QStringLiteral("ticketListPane"))->isVisible());
        QVERIFY(test::saveScreenshot(c.view, test::screenshotPath(name + QStringLiteral("-selected-1280")), 300));
        // Narrow: the conversation over the whole page, back to the list.
        c.view.resize(500, 720);
        QTRY_VERIFY(!c.item(QStringLiteral("ticketListPane"))->isVisible());
        QVERIFY(test::saveScreenshot(c.view, test::screenshotPath(name + QStringLiteral("-selected-500")), 300));
        c.shown()->clearSelection();
        QTRY_VERIFY(c.item(QStringLiteral("ticketListPane"))->isVisible());
        QCOMPARE(c.item(QStringLiteral("newTicketFloatingButton"))->isVisible(), role == QLatin1String("USER"));
        QVERIFY(test::saveScreenshot(c.view, test::screenshotPath(name + QStringLiteral("-500")), 300));
    }
};

NIMBREL_TEST_MAIN(TestTicketsScreen)
#include "tst_tickets_screen.moc"
