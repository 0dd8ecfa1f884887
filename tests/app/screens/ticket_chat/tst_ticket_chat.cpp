// The live conversation against a loopback server that answers with exact
// bytes, with channel events handed in as the channel delivers them: the
// first page, paging and read receipts; live messages (duplicates and other
// tickets ignored), read marks, typing and recording; a sent message pending
// until its real form arrives; a refused message given back to the
// composer; an archived ticket sending nothing; the typing indicator on a
// hand-driven clock. Then the panel in a window: the view follows new
// messages only from the bottom and stays put when older ones page in, the
// keyboard (Enter sends, Shift+Enter breaks the line, Escape goes back), and
// the panel drawn in both themes, wide and narrow.

#include "find_item.h"
#include "providers/auth_provider.h"
#include "screens/ticket_chat/ticket_chat_controller.h"
#include "screenshot.h"
#include "scripted_http_server.h"
#include "services/ticket_events.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

// Everything here stays inside its own namespace: the test programs are
// compiled in batches of files, whose local helpers must not meet.
namespace ticket_chat_panel_tests {

namespace {

QJsonObject userJson(const char* id, const char* name, const char* role)
{
    return {{QStringLiteral("id"), QString::fromLatin1(id)},
        {QStringLiteral("email"), QString(QString::fromLatin1(id) + QStringLiteral("@zelvan.test"))},
        {QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("role"), QString::fromLatin1(role)},
        {QStringLiteral("createdAt"), QStringLiteral("2026-01-05T09:00:00.000Z")}};
}
// Ana is the user each Client signs in, so messages written by her count as one's own and those by
// Max as the other side's. Swapping the two would turn round the receipt and ownership checks
// below.
const QJsonObject kAna = userJson("u1", "Ana Souza", "USER");
const QJsonObject kMax = userJson("a1", "Max Admin", "ADMIN");

// Gives the time `minute` minutes after 09:00 UTC on a fixed day, so no test depends on the real
// date. Values over 59 run on into the next hours: at(30) ends in T09:30:00.000Z and at(200) in
// T12:20:00.000Z.
QString at(int minute)
{
    return QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC).addSecs(60 * minute).toString(Qt::ISODateWithMs);
}

// A read message carries a readAt one minute after its creation, an unread one a JSON null, which
// keeps the key present in both cases. Passing another `ticketId` makes a message that does not
// belong to the conversation under test.
QJsonObject messageJson(const QString& id, const QJsonObject& author, int minute, const QString& content,
    bool read = false, const QJsonArray& attachments = {}, const char* ticketId = "t1")
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("content"), content}, {QStringLiteral("isInternal"), false},
        {QStringLiteral("ticketId"), QString::fromLatin1(ticketId)}, {QStringLiteral("author"), author},
        {QStringLiteral("attachments"), attachments},
        {QStringLiteral("readAt"), read ? QJsonValue(at(minute + 1)) : QJsonValue()},
        {QStringLiteral("createdAt"), at(minute)}, {QStringLiteral("updatedAt"), at(minute)}};
}

// The id is made from the file name ("f-error-dialog.png"), so two attachments in one conversation
// need different names to have different ids. The url goes in unchanged and may be absolute or a
// path on the server.
QJsonObject attachmentJson(const char* fileName, const QString& url, qint64 size, const char* mime)
{
    return {{QStringLiteral("id"), QString(QStringLiteral("f-") + QString::fromLatin1(fileName))},
        {QStringLiteral("fileName"), QString::fromLatin1(fileName)}, {QStringLiteral("fileUrl"), url},
        {QStringLiteral("fileSize"), size}, {QStringLiteral("mimeType"), QString::fromLatin1(mime)},
        {QStringLiteral("uploadedById"), QStringLiteral("u1")}, {QStringLiteral("createdAt"), at(0)}};
}

// Gives the body of a ticket answer as compact JSON. The status goes in unchecked, which is how a
// test can serve one that the app cannot read. The id is fixed to "t1", the one that the
// controllers and the request filter use.
QByteArray ticketJson(const char* status, const QJsonArray& messages, const char* title = "The app crashes on start")
{
    const QJsonObject ticket {{QStringLiteral("id"), QStringLiteral("t1")},
        {QStringLiteral("title"), QString::fromUtf8(title)},
        {QStringLiteral("description"), QStringLiteral("Since the last update it closes at once.")},
        {QStringLiteral("status"), QString::fromLatin1(status)}, {QStringLiteral("priority"), QStringLiteral("HIGH")},
        {QStringLiteral("category"), QStringLiteral("BUG")}, {QStringLiteral("createdBy"), kAna},
        {QStringLiteral("messages"), messages}, {QStringLiteral("createdAt"), at(0)},
        {QStringLiteral("updatedAt"), at(0)}};
    return QJsonDocument(ticket).toJson(QJsonDocument::Compact);
}

// `count` messages m1..mN, Ana and Max taking turns; Max's unread from `unreadFrom` on.
QJsonArray numbered(int count, int unreadFrom = 1 << 30)
{
    QJsonArray out;
    for (int n = 1; n <= count; ++n) {
        // Even numbers are Max's, odd ones Ana's. Ana's are marked read whatever `unreadFrom`
        // says, so only Max's can call for a receipt: numbered(120, 110) leaves m110, m112, m114,
        // m116, m118 and m120 unread. The default limit lies far above the counts used here, so
        // everything is read.
        const bool max = n % 2 == 0;
        out.append(messageJson(QStringLiteral("m%1").arg(n), max ? kMax : kAna, n,
            QStringLiteral("Message number %1").arg(n), !max || n < unreadFrom));
    }
    return out;
}

// Wraps a payload in the type and data envelope that TicketEvents::dispatch takes. Handing events
// in this way keeps the tests independent of a real channel connection and of its timing.
QJsonObject channelEvent(const char* type, const QJsonObject& data)
{
    return {{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("data"), data}};
}

// Sends one key click for each character. A character outside Latin-1 turns into 0, so this is for
// plain text only; the callers send Enter and its Shift form as separate key clicks.
void typeText(QWindow* window, const QString& text)
{
    for (const QChar ch : text)
        QTest::keyClick(window, ch.toLatin1());
}

// A body that is not a JSON object gives an empty object, so looking up a key in it yields an
// undefined value and the comparison fails or falls back to a default without a crash.
QJsonObject bodyOf(const test::ScriptedHttpServer::Request& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// The fixture for one test: a scripted server, the app root that talks to it, and a window that
// only show() fills. Members are destroyed in reverse order, so the view and its items go first,
// then the app root, and the server last; keep the declarations in this order.
struct Client {
    explicit Client(bool dark = false)
    {
        // The root is made in the body because its options need the server's address, which is
        // passed to the app as a command line argument.
        root = std::make_unique<test::TestRoot>(
            test::TestRoot::Options {dark, 0, {QStringLiteral("--server-url"), server.baseUrl()}, nullptr, nullptr});
        (void)QTest::qWaitFor([this] { return !app()->authProvider()->isLoading(); }, 10000);
        // Ana is set only once the provider has stopped loading, so that the outcome of its
        // start-up cannot replace her afterwards. The wait lasts at most ten seconds and its
        // result is dropped.
        app()->authProvider()->updateUser(kAna);
    }
    MyApp* app() const { return root->root(); }

    // Makes a controller without a window and waits until its ticket load has ended. The answer is
    // scripted first, so that the load meets it. A load that fails ends the wait too; null means
    // that it was still running after ten seconds, which is why the callers check the pointer
    // before they use it.
    std::unique_ptr<TicketChatController> controller(const QByteArray& answer)
    {
        server.respond(200, answer);
        auto c = std::make_unique<TicketChatController>();
        c->setTicketId(QStringLiteral("t1"));
        c->setRoot(app());
        if (!QTest::qWaitFor([&] { return !c->loading(); }, 10000))
            return nullptr;
        return c;
    }
    // The ticket requests whose path ends in `tail` ("" for the ticket itself).
    QList<test::ScriptedHttpServer::Request> requests(const char* method, const char* tail) const
    {
        QList<test::ScriptedHttpServer::Request> out;
        // The whole request target must match, so "" finds loads of the ticket itself and not its
        // "/read", "/typing" or "/messages" posts, and a target with a query string would not be
        // found. The result is a copy, so a test that waits must call this again for each look.
        const QByteArray path = QByteArray("/api/tickets/t1") + tail;
        for (const auto& r : server.requests()) {
            if (r.method == method && r.target == path)
                out << r;
        }
        return out;
    }

    // Loads the panel inside a small host and waits for the window to be exposed. The host counts
    // the panel's back signals and keeps the title from its last update, so that a test can read
    // both from the root object. `hostExtras` lands inside the panel element, so "hasBack: true"
    // sets a property of the panel. The ticket answer must be scripted before the call.
    bool show(int w, int h, const char* hostExtras = "")
    {
        const QByteArray qml = QByteArray(R"(
import QtQuick
import Nimbrel.App
Rectangle {
    color: Theme.current.pageBackground
    property int backs: 0
    property var lastUpdated: null
    TicketChatPanel {
        objectName: "panelUnderTest"
        anchors.fill: parent
        focus: true
        ticketId: "t1"
        onBack: parent.backs++
        onUpdated: ticket => parent.lastUpdated = ticket.title
        )") + hostExtras
            + R"(
    }
}
)";
        if (!root->loadQml(view, qml, {}))
            return false;
        view.resize(w, h);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
    QQuickItem* item(const QString& name) const { return test::findItem(view.contentItem(), name); }
    // Finds the controller by its type among the panel's children. It is null while there is no
    // panel or controller yet, so the waits test the pointer first and then what it says.
    TicketChatController* shown() const
    {
        QQuickItem* panel = item(QStringLiteral("panelUnderTest"));
        return panel ? panel->findChild<TicketChatController*>() : nullptr;
    }
    QQuickItem* list() const { return item(QStringLiteral("ticketChatMessages")); }
    // The delegate of the line `key`, when it is made.
    QQuickItem* rowItem(const QString& key) const
    {
        // The index is looked up on each call because the newest row is number 0, so each arriving
        // message moves the others up by one. The list makes delegates only for rows in or near
        // the view; for the rest the result is null.
        const int index = shown()->messages()->indexOfKey(key);
        QQuickItem* result = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, result), Q_ARG(int, index));
        return result;
    }
    // The top edge of a row in window coordinates. A row without a delegate gives a huge negative
    // number, which fails the position and range checks of the tests where a null pointer would
    // crash them.
    qreal sceneY(const QString& key) const
    {
        QQuickItem* row = rowItem(key);
        return row ? row->mapToScene(QPointF(0, 0)).y() : -1e9;
    }

    test::ScriptedHttpServer server;
    std::unique_ptr<test::TestRoot> root;
    QQuickView view;
};

// The row keys from the newest to the oldest. This is the reverse of the controller's shown(),
// whose first entry is the oldest message on display.
QStringList keys(TicketChatController* c)
{
    QStringList out;
    for (const auto& r : c->messages()->rows())
        out << r.key;
    return out;
}

} // namespace

// Each test makes a Client of its own, so no answers, requests or toasts pass from one test to the
// next and they can run alone or in any order.
class TestTicketChat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The last 50 of 120, one receipt for Max's unread ones among them, the
    // updated callback with the ticket; paging 21-70 then 1-20, no request.
    void loadPageAndReceipt()
    {
        Client c;
        // With 120 messages and a page of 50, the first 70 are held back and the display starts at
        // m71. The unread ones begin at m110, so they all lie inside that first page.
        c.server.respond(200, ticketJson("WAITING_USER", numbered(120, 110)));
        auto chat = std::make_unique<TicketChatController>();
        // The spy is attached before the root is set, so that the signal from the first load is
        // counted.
        QSignalSpy updated(chat.get(), &TicketChatController::updated);
        chat->setTicketId(QStringLiteral("t1"));
        chat->setRoot(c.app());
        QTRY_VERIFY(!chat->loading());
        QCOMPARE(chat->errorText(), QString());
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated.first().first().value<Ticket>().title, QStringLiteral("The app crashes on start"));
        QCOMPARE(chat->shown().size(), 50);
        QCOMPARE(chat->shown().first().id, QStringLiteral("m71"));
        QVERIFY(chat->hasMore());
        QCOMPARE(chat->statusLabel(), QStringLiteral("Waiting User"));
        QCOMPARE(chat->composerHint(), QStringLiteral("Message"));
        // The newest first, from the bottom of the view.
        QCOMPARE(keys(chat.get()).first(), QStringLiteral("m120"));
        // The receipt goes out on its own after the load, so it is waited for. All six ids must be
        // in one request: six requests with one id each would fail the count.
        QTRY_COMPARE(c.requests("POST", "/read").size(), 1);
        QCOMPARE(bodyOf(c.requests("POST", "/read").first()).value(QStringLiteral("messageIds")).toArray(),
            (QJsonArray {QStringLiteral("m110"), QStringLiteral("m112"), QStringLiteral("m114"), QStringLiteral("m116"),
                QStringLiteral("m118"), QStringLiteral("m120")}));
        // The local marks change only through the channel.
        QVERIFY(!chat->messages()->rows().first().read);

        // The number of ticket loads before paging. It must be the same at the end, since the
        // whole conversation came with the first answer and paging only uncovers more of it.
        const int gets = int(c.requests("GET", "").size());
        // Each call uncovers up to 50 more: 50 become 100, starting at m21, then the remaining 20
        // make 120. A further call with nothing left changes nothing.
        chat->loadMore();
        QCOMPARE(chat->shown().size(), 100);
        QCOMPARE(chat->shown().first().id, QStringLiteral("m21"));
        QVERIFY(chat->hasMore());
        chat->loadMore();
        QCOMPARE(chat->shown().size(), 120);
        QVERIFY(!chat->hasMore());
        QCOMPARE(chat->messages()->rowCount(), 120); // no spinner line remains
        QCOMPARE(keys(chat.get()).last(), QStringLiteral("m1"));
        chat->loadMore();
        QCOMPARE(chat->shown().size(), 120);
        QCOMPARE(int(c.requests("GET", "").size()), gets);
    }

    void loadStates_data()
    {
        // An empty `error` means that the row fixes no exact wording.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << 404 << QByteArray(R"({"message":"Ticket not found."})")
                                 << QStringLiteral("Ticket not found.");
        // The answer is a 200 with a lower-case status, so the failure has to come from reading
        // the record and not from the HTTP code.
        QTest::newRow("unreadable status") << 200 << ticketJson("open", {}) << QString();
        // The edge of the page size: 50 messages fill one page exactly and leave nothing behind
        // it, so hasMore() must be false.
        QTest::newRow("exactly fifty") << 200 << ticketJson("OPEN", numbered(50)) << QString();
    }
    // A refusal shows the server's words; an unreadable record fails the
    // load; exactly 50 messages never page.
    void loadStates()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Client c;
        c.server.respond(status, body);
        auto chat = std::make_unique<TicketChatController>();
        chat->setTicketId(QStringLiteral("t1"));
        chat->setRoot(c.app());
        QTRY_VERIFY(!chat->loading());
        // This row loads well, so it takes its own checks and leaves before those for a failed
        // load.
        if (QByteArray(QTest::currentDataTag()) == "exactly fifty") {
            QCOMPARE(chat->shown().size(), 50);
            QVERIFY(!chat->hasMore());
            return;
        }
        QVERIFY(!chat->hasTicket());
        QVERIFY(!chat->errorText().isEmpty());
        if (!error.isEmpty())
            QCOMPARE(chat->errorText(), error);
    }

    // Channel events as delivered: a new message from Max (one receipt),
    // again (nothing), for another ticket (nothing), Ana's own (no receipt);
    // a read mark; typing and recording; a changed ticket reloads.
    void liveEvents()
    {
        Client c;
        auto chat = c.controller(ticketJson("OPEN", numbered(4)));
        QVERIFY(chat);
        QVERIFY(chat->events());
        QTRY_VERIFY(!chat->loading());
        // Receipts are counted from here on, so the checks below hold whatever the load itself
        // sent.
        const int receipts = int(c.requests("POST", "/read").size());
        TicketEvents* events = chat->events();

        // The message is unread and comes from the other side, so it goes to the front of the rows
        // and is reported as read with a request that names it alone.
        events->dispatch(
            channelEvent("ticket_message", messageJson(QStringLiteral("m5"), kMax, 30, QStringLiteral("Hi"))));
        QCOMPARE(keys(chat.get()).first(), QStringLiteral("m5"));
        QTRY_COMPARE(int(c.requests("POST", "/read").size()), receipts + 1);
        QCOMPARE(bodyOf(c.requests("POST", "/read").last()).value(QStringLiteral("messageIds")).toArray(),
            QJsonArray {QStringLiteral("m5")});
        events->dispatch(
            channelEvent("ticket_message", messageJson(QStringLiteral("m5"), kMax, 30, QStringLiteral("Hi"))));
        events->dispatch(channelEvent("ticket_message",
            messageJson(QStringLiteral("x1"), kMax, 31, QStringLiteral("Elsewhere"), false, {}, "t2")));
        events->dispatch(
            channelEvent("ticket_message", messageJson(QStringLiteral("m6"), kAna, 32, QStringLiteral("Me"))));
        // Four loaded messages plus m5 and m6 make six. The repeated m5 and the message of ticket
        // t2 add nothing.
        QCOMPARE(chat->shown().size(), 6);
        QCOMPARE(keys(chat.get()).mid(0, 2), (QStringList {QStringLiteral("m6"), QStringLiteral("m5")}));
        // A superfluous receipt would arrive a little later, and a check that retries would pass
        // at once on the right count. The fixed pause gives a wrong request time to show up.
        QTest::qWait(100);
        QCOMPARE(int(c.requests("POST", "/read").size()), receipts + 1);
        // An unreadable message is ignored.
        events->dispatch(channelEvent("ticket_message", QJsonObject {{QStringLiteral("id"), QStringLiteral("m7")}}));
        QCOMPARE(chat->shown().size(), 6);

        // Ana's m6 came in unread. The mark from the channel changes the existing row, which is
        // still the newest.
        events->dispatch(channelEvent("message_read",
            {{QStringLiteral("ticketId"), QStringLiteral("t1")}, {QStringLiteral("messageId"), QStringLiteral("m6")},
                {QStringLiteral("readAt"), at(40)}}));
        QVERIFY(chat->messages()->rows().first().read);

        QCOMPARE(chat->indicatorText(), QString());
        const QJsonObject typing {
            {QStringLiteral("ticketId"), QStringLiteral("t1")}, {QStringLiteral("isTyping"), true}};
        events->dispatch(channelEvent("user_typing", typing));
        QCOMPARE(chat->indicatorText(), QStringLiteral("Typing..."));
        // Typing is still on here, and recording takes the place of its text. Once recording stops
        // the typing text has to return, so the two states are held apart.
        events->dispatch(channelEvent("user_recording",
            {{QStringLiteral("ticketId"), QStringLiteral("t1")}, {QStringLiteral("isRecording"), true}}));
        QCOMPARE(chat->indicatorText(), QStringLiteral("Recording audio..."));
        events->dispatch(channelEvent("user_recording",
            {{QStringLiteral("ticketId"), QStringLiteral("t1")}, {QStringLiteral("isRecording"), false}}));
        // Typing ends on another ticket, which must not clear the indicator of this one.
        events->dispatch(channelEvent(
            "user_typing", {{QStringLiteral("ticketId"), QStringLiteral("t2")}, {QStringLiteral("isTyping"), false}}));
        QCOMPARE(chat->indicatorText(), QStringLiteral("Typing..."));
        events->dispatch(channelEvent(
            "user_typing", {{QStringLiteral("ticketId"), QStringLiteral("t1")}, {QStringLiteral("isTyping"), false}}));
        QCOMPARE(chat->indicatorText(), QString());

        // An update loads the ticket again behind the conversation on
        // screen: no spinner, the rows stay, and the new record is taken.
        const int gets = int(c.requests("GET", "").size());
        const auto rowsBefore = chat->messages()->rows().size();
        // Made only now, so that it counts the reload and not the first load.
        QSignalSpy updated(chat.get(), &TicketChatController::updated);
        events->dispatch(channelEvent("ticket_updated", {}));
        // Checked directly after the dispatch, while the reload has yet to finish: the controller
        // must not report that it is loading, or the spinner would take the place of the
        // conversation.
        QVERIFY(!chat->loading());
        QCOMPARE(chat->messages()->rows().size(), rowsBefore);
        // First the request reaches the server, then the answer is taken in and announced. Only
        // after the second wait do the rows reflect the new record.
        QTRY_COMPARE(int(c.requests("GET", "").size()), gets + 1);
        QTRY_COMPARE(updated.size(), 1);
        QVERIFY(!chat->loading());
        // The server's conversation replaces the one on screen.
        QCOMPARE(chat->messages()->rows().size(), chat->ticketValue().messages.size());
    }

    // A sent text: typing goes off, the entry is pending (one check) until
    // the post ends (two), then its real form on the channel replaces it.
    void pendingUntilTheRealMessage()
    {
        Client c;
        auto chat = c.controller(ticketJson("WAITING_ADMIN", numbered(3)));
        QVERIFY(chat);
        QSignalSpy replaced(chat.get(), &TicketChatController::composerReplaced);
        // The spaces at both ends must be gone from the pending entry and from the posted text.
        chat->setComposerText(QStringLiteral("  It still crashes  "));
        QVERIFY(chat->hasText());
        chat->send();
        // These checks run before the event loop has handled any answer, so they show what send()
        // does at once: it adds the entry with a temporary id, clears the text and marks the
        // message as uploading.
        QCOMPARE(chat->pending().size(), 1);
        QVERIFY(chat->pending().first().id.startsWith(QStringLiteral("temp_")));
        QCOMPARE(chat->pending().first().content, QStringLiteral("It still crashes"));
        QCOMPARE(chat->pending().first().authorName, QStringLiteral("Ana Souza"));
        QVERIFY(chat->sending());
        QVERIFY(!chat->hasText());
        // The signal with an empty string is how the text field learns that it has to clear
        // itself.
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(replaced.first().first().toString(), QString());
        QCOMPARE(chat->messages()->rows().first().kind, ChatRowView::Kind::Pending);
        QVERIFY(chat->messages()->rows().first().uploading);
        // A second send while one is in flight does nothing.
        chat->setComposerText(QStringLiteral("again"));
        chat->send();
        QCOMPARE(chat->pending().size(), 1);

        // The end of the post does not remove the entry. It only stops uploading and then waits
        // for the channel, so the message does not vanish in between.
        QTRY_VERIFY(!chat->sending());
        QCOMPARE(c.requests("POST", "/messages").size(), 1);
        QCOMPARE(bodyOf(c.requests("POST", "/messages").first()).value(QStringLiteral("content")).toString(),
            QStringLiteral("It still crashes"));
        const auto typing = c.requests("POST", "/typing");
        // Setting the text posts true and sending posts false, in that order. The text "again" may
        // start typing anew, so more requests than these two are allowed.
        QVERIFY(typing.size() >= 2);
        QCOMPARE(bodyOf(typing.at(0)).value(QStringLiteral("isTyping")).toBool(), true);
        QCOMPARE(bodyOf(typing.at(1)).value(QStringLiteral("isTyping")).toBool(), false);
        QCOMPARE(chat->pending().size(), 1);
        QVERIFY(!chat->pending().first().isUploading);

        // The event knows nothing of the temporary id, so the pending entry has to be recognised
        // by what the message itself carries. The author and the trimmed content are the same
        // here, and one row takes the place of the other.
        chat->events()->dispatch(channelEvent(
            "ticket_message", messageJson(QStringLiteral("m4"), kAna, 50, QStringLiteral("It still crashes"))));
        QVERIFY(chat->pending().isEmpty());
        QCOMPARE(keys(chat.get()).first(), QStringLiteral("m4"));
        QCOMPARE(chat->messages()->rows().first().kind, ChatRowView::Kind::Message);
        QVERIFY(chat->messages()->rows().first().own);
    }

    // The server refuses a message (the ticket was closed meanwhile): its
    // words in a toast, the entry gone, the text back in the composer. On a
    // ticket already archived nothing is posted at all.
    void refusedAndArchived()
    {
        Client c;
        auto chat = c.controller(ticketJson("OPEN", numbered(2)));
        QVERIFY(chat);
        // Scripted after the ticket has loaded, so the load succeeds and the refusal meets what is
        // sent later.
        c.server.respond(409, R"({"message":"This ticket is closed and takes no new messages."})");
        QSignalSpy replaced(chat.get(), &TicketChatController::composerReplaced);
        chat->setComposerText(QStringLiteral("One more thing"));
        chat->send();
        QTRY_VERIFY(!chat->sending());
        QVERIFY(chat->pending().isEmpty());
        QCOMPARE(chat->composerText(), QStringLiteral("One more thing"));
        QVERIFY(chat->hasText());
        // The composer is replaced twice: emptied by send(), then filled again after the refusal.
        // The last signal is the one that counts.
        QCOMPARE(replaced.last().first().toString(), QStringLiteral("One more thing"));
        ToastNotification* toasts = ToastNotification::forRoot(c.app());
        QVERIFY(toasts->count() >= 1);
        // Only the newest toast is compared, since others may have come before it. It holds a
        // fixed lead-in followed by the server's own message.
        QCOMPARE(toasts->messageAt(toasts->count() - 1),
            QStringLiteral("Error sending message: This ticket is closed and takes no new messages."));

        // A second controller on the same server. The new answer takes the place of the refusal,
        // so this ticket loads normally, with a status that counts as archived.
        auto closed = c.controller(ticketJson("RESOLVED", numbered(2)));
        QVERIFY(closed);
        QVERIFY(closed->archived());
        QCOMPARE(closed->composerHint(), QStringLiteral("Ticket closed"));
        // The refused message was posted as well, so the count is taken here and has to stay as it
        // is.
        const int posts = int(c.requests("POST", "/messages").size());
        closed->setComposerText(QStringLiteral("Hello?"));
        closed->send();
        QVERIFY(closed->pending().isEmpty());
        QTest::qWait(100);
        QCOMPARE(int(c.requests("POST", "/messages").size()), posts);
    }

    // One character and then nothing: typing true once, false once 4 s
    // later; the clock is moved by hand.
    void typingTimeout()
    {
        Client c;
        auto chat = c.controller(ticketJson("OPEN", numbered(2)));
        QVERIFY(chat);
        qint64 now = 1000000;
        // The clock is replaced before any text is set, so that the moment of the last keystroke
        // is taken from it and not from real time.
        chat->setClock([&now] { return now; });
        chat->setComposerText(QStringLiteral("h"));
        QTRY_COMPARE(c.requests("POST", "/typing").size(), 1);
        // The ticks come 3000, 3999 and 4000 ms after the keystroke. The first two must post
        // nothing; the third reaches the limit and posts that typing has ended.
        now += 3000;
        chat->_typingTick();
        now += 999;
        chat->_typingTick();
        QTest::qWait(100);
        QCOMPARE(c.requests("POST", "/typing").size(), 1);
        now += 1;
        chat->_typingTick();
        QTRY_COMPARE(c.requests("POST", "/typing").size(), 2);
        QCOMPARE(bodyOf(c.requests("POST", "/typing").last()).value(QStringLiteral("isTyping")).toBool(), false);
        // With typing off nothing is due any more, so no further tick has work to do.
        QVERIFY(!chat->typing().nextDue());
    }

    // In a window: at the bottom a new message follows; scrolled up it stays
    // put, and so does what is on screen when older messages page in.
    void scrolling()
    {
        Client c;
        // More than one page, so that the list can be scrolled well away from the bottom and still
        // has older messages to bring in.
        c.server.respond(200, ticketJson("OPEN", numbered(120)));
        QVERIFY(c.show(500, 720));
        // Positions mean something only once the ticket is there and the controller reports its
        // first frame, so nothing is measured before that.
        QTRY_VERIFY(c.shown() && c.shown()->hasTicket() && c.shown()->firstFrame());
        QQuickItem* list = c.list();
        QVERIFY(list && list->isVisible());
        QTRY_VERIFY(list->property("atBottom").toBool());
        TicketEvents* events = c.shown()->events();

        events->dispatch(
            channelEvent("ticket_message", messageJson(QStringLiteral("n1"), kMax, 200, QStringLiteral("New"))));
        QTRY_VERIFY(c.rowItem(QStringLiteral("n1")));
        QTRY_VERIFY(list->property("atBottom").toBool());
        // The list's area in window coordinates, the same system that sceneY() uses. It is
        // measured once and serves the rest of the test, because the window is not resized here.
        const QRectF listRect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QVERIFY(c.sceneY(QStringLiteral("n1")) < listRect.bottom());
        QVERIFY(c.sceneY(QStringLiteral("n1")) > listRect.top());

        // Up by 600: away from the bottom; a new message leaves the view alone.
        list->setProperty("contentY", list->property("contentY").toReal() - 600);
        QTRY_VERIFY(!list->property("atBottom").toBool());
        QTest::qWait(50);
        const qreal before = c.sceneY(QStringLiteral("m110"));
        QVERIFY(before > listRect.top() - 200 && before < listRect.bottom());
        events->dispatch(
            channelEvent("ticket_message", messageJson(QStringLiteral("n2"), kMax, 201, QStringLiteral("Newer"))));
        QTest::qWait(50);
        // The new message must really be in the model at the front, or an unmoved view would prove
        // nothing.
        QCOMPARE(c.shown()->messages()->indexOfKey(QStringLiteral("n2")), 0);
        QVERIFY(!list->property("atBottom").toBool());
        QVERIFY(qAbs(c.sceneY(QStringLiteral("m110")) - before) < 1.0);
        // Nor does one's own message, pending and then replaced by its real form.
        c.shown()->setComposerText(QStringLiteral("Sent from above"));
        // Sending changes the rows below the view twice: a pending line is added, then the real
        // message takes its place. Neither may shift m110 by a pixel or more.
        c.shown()->send();
        QTRY_VERIFY(!c.shown()->sending());
        events->dispatch(channelEvent(
            "ticket_message", messageJson(QStringLiteral("n3"), kAna, 202, QStringLiteral("Sent from above"))));
        QVERIFY(c.shown()->pending().isEmpty());
        QCOMPARE(c.shown()->messages()->indexOfKey(QStringLiteral("n3")), 0);
        QTest::qWait(50);
        QVERIFY(qAbs(c.sceneY(QStringLiteral("m110")) - before) < 1.0);

        // Near the oldest end: the next page comes in above, the lines on screen stay.
        const qreal originY = list->property("originY").toReal();
        list->setProperty("contentY", originY + 250);
        QTest::qWait(50);
        // The oldest line wholly on screen.
        QString anchor;
        // The rows run from the newest to the oldest and each hit overwrites the one before, so
        // the last row whose top edge lies inside the view remains as the anchor.
        for (const auto& row : c.shown()->messages()->rows()) {
            const qreal y = c.sceneY(row.key);
            if (y >= listRect.top() && y < listRect.bottom())
                anchor = row.key;
        }
        QVERIFY(!anchor.isEmpty());
        const qreal anchorBefore = c.sceneY(anchor);
        const int rowsBefore = c.shown()->messages()->rowCount();
        // Moving the view up by 100 moves the lines down by 100 and comes close enough to the end
        // to bring in the next page. An anchor at 150 must therefore end up at 250, however many
        // rows were added above it.
        list->setProperty("contentY", list->property("contentY").toReal() - 100);
        QTRY_VERIFY(c.shown()->messages()->rowCount() > rowsBefore);
        QTest::qWait(50);
        QVERIFY2(qAbs(c.sceneY(anchor) - (anchorBefore + 100)) < 1.0,
            qPrintable(
                QStringLiteral("%1 moved from %2 to %3").arg(anchor).arg(anchorBefore + 100).arg(c.sceneY(anchor))));
    }

    // Enter sends and is consumed; Shift+Enter breaks the line; Escape runs
    // the host's back.
    void keyboard()
    {
        Client c;
        c.server.respond(200, ticketJson("OPEN", numbered(3)));
        // The host offers a way back here, which is what Escape is meant to trigger.
        QVERIFY(c.show(500, 720, "hasBack: true"));
        QTRY_VERIFY(c.shown() && c.shown()->hasTicket() && c.shown()->firstFrame());
        QQuickItem* composer = c.item(QStringLiteral("ticketChatComposer"));
        QVERIFY(composer);
        composer->forceActiveFocus();
        typeText(&c.view, QStringLiteral("Line one"));
        QTest::keyClick(&c.view, Qt::Key_Return, Qt::ShiftModifier);
        typeText(&c.view, QStringLiteral("line two"));
        // The text field and the controller are compared separately, since send() takes its text
        // from the controller while the user sees the field.
        QCOMPARE(composer->property("text").toString(), QStringLiteral("Line one\nline two"));
        QCOMPARE(c.shown()->composerText(), QStringLiteral("Line one\nline two"));
        QTest::keyClick(&c.view, Qt::Key_Return);
        // The field must be empty at once, without waiting for the post. A line break left in it
        // would mean that the key press had also reached the text field.
        QCOMPARE(composer->property("text").toString(), QString());
        QCOMPARE(c.shown()->pending().size(), 1);
        QCOMPARE(c.shown()->pending().first().content, QStringLiteral("Line one\nline two"));
        QTRY_COMPARE(c.requests("POST", "/messages").size(), 1);
        // Enter on an empty composer inserts nothing and sends nothing.
        QTest::keyClick(&c.view, Qt::Key_Return);
        QCOMPARE(composer->property("text").toString(), QString());
        QTest::keyClick(&c.view, Qt::Key_Escape);
        QCOMPARE(c.view.rootObject()->property("backs").toInt(), 1);
        QCOMPARE(c.view.rootObject()->property("lastUpdated").toString(), QStringLiteral("The app crashes on start"));

        // The emoji button opens the picker; a pick replaces the selection
        // and leaves the caret after it.
        composer->setProperty("text", QStringLiteral("Works great"));
        // "Works " takes up positions 0 to 5, so the range from 6 to 11 is the word "great".
        QMetaObject::invokeMethod(composer, "select", Q_ARG(int, 6), Q_ARG(int, 11));
        QQuickItem* emojiButton = c.item(QStringLiteral("ticketChatEmojiButton"));
        QMetaObject::invokeMethod(emojiButton, "clicked");
        QTRY_VERIFY(c.item(QStringLiteral("ticketChatEmojiPanel"))->isVisible());
        QCOMPARE(c.item(QStringLiteral("ticketChatEmojiPanel"))->height(), 250.0);
        QVERIFY(test::saveScreenshot(c.view, test::screenshotPath(QStringLiteral("ticket-chat-emoji-light-500")), 100));
        QQuickItem* grid = c.item(QStringLiteral("ticketChatEmojiGrid"));
        grid->forceActiveFocus();
        grid->setProperty("currentIndex", 24); // thumbs up
        QTest::keyClick(&c.view, Qt::Key_Return);
        QCOMPARE(composer->property("text").toString(), QStringLiteral("Works ") + QString::fromUtf8("\U0001F44D"));
        // The emoji lies outside the basic plane and takes two UTF-16 units, so six characters
        // before it put the caret at 6 + 2 = 8.
        QCOMPARE(composer->property("cursorPosition").toInt(), 8);
        // With the picker open Escape only closes it. The count of backs stays at 1 from the
        // earlier press, so the key must not travel on to the host.
        QTest::keyClick(&c.view, Qt::Key_Escape);
        QTRY_VERIFY(!c.item(QStringLiteral("ticketChatEmojiPanel"))->isVisible());
        QCOMPARE(c.view.rootObject()->property("backs").toInt(), 1);
    }

    void drawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // A realistic conversation with a picture, a PDF, a message being sent
    // and the other side typing, wide and narrow; then archived.
    void drawn()
    {
        QFETCH(bool, dark);
        // Pictures come from a server of their own.
        test::ScriptedHttpServer pictures;
        QImage shot(400, 300, QImage::Format_RGB32);
        shot.fill(QColor(0x2B, 0x6C, 0xB0));
        {
            // The painter has its own block so that it has finished with the image before the
            // image is saved.
            QPainter p(&shot);
            p.fillRect(40, 40, 320, 60, QColor(0xF5, 0xF5, 0xF5));
            p.fillRect(40, 130, 200, 20, QColor(0xE5, 0x3E, 0x3E));
            p.fillRect(40, 170, 260, 20, QColor(0xF5, 0xF5, 0xF5));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        shot.save(&buffer, "PNG");
        // This server keeps answering after the ticket server has been told to stop, so the
        // picture can still arrive while the sent message hangs.
        pictures.respond(200, png, {QByteArrayLiteral("Content-Type: image/png")});

        // The lines cover the cases a row has to draw: text alone, text with a picture, a file
        // without any text, and a text with a line break. The picture has an absolute address, the
        // PDF a path on the ticket server.
        const QJsonArray conversation {
            messageJson(QStringLiteral("c1"), kAna, 0,
                QStringLiteral("Hi! Since this morning's update the app closes right after the splash screen."), true),
            messageJson(QStringLiteral("c2"), kMax, 12,
                QStringLiteral("Thanks for writing. Which version do you see under Settings → About?"), true),
            messageJson(QStringLiteral("c3"), kAna, 15, QStringLiteral("4.2.1, on Windows 11. Here is what I see:"),
                true,
                {attachmentJson(
                    "error-dialog.png", pictures.baseUrl() + QStringLiteral("/error.png"), 48213, "image/png")}),
            messageJson(QStringLiteral("c4"), kMax, 20, QString(), true,
                {attachmentJson(
                    "workaround-steps.pdf", QStringLiteral("/uploads/steps.pdf"), 1536000, "application/pdf")}),
            messageJson(QStringLiteral("c5"), kMax, 21,
                QStringLiteral("Could you try these steps and tell me whether it starts?"), true),
            messageJson(QStringLiteral("c6"), kAna, 40,
                QStringLiteral("That worked, thank you!\nWill the fix be in the next update?"), false),
        };
        Client c(dark);
        c.server.respond(200, ticketJson("WAITING_ADMIN", conversation));
        QVERIFY(c.show(1280, 720));
        QTRY_VERIFY(c.shown() && c.shown()->hasTicket() && c.shown()->firstFrame());
        // Called only after the ticket is on screen, because the load needs its answer.
        c.server.neverAnswer(); // the next message stays pending
        c.shown()->setComposerText(QStringLiteral("Also, the badge printer works again."));
        c.shown()->send();
        // The last message of the loaded conversation was unread, so the picture shows a mark that
        // came through the channel.
        c.shown()->events()->dispatch(channelEvent("message_read",
            {{QStringLiteral("ticketId"), QStringLiteral("t1")}, {QStringLiteral("messageId"), QStringLiteral("c6")},
                {QStringLiteral("readAt"), at(41)}}));
        c.shown()->events()->dispatch(channelEvent(
            "user_typing", {{QStringLiteral("ticketId"), QStringLiteral("t1")}, {QStringLiteral("isTyping"), true}}));
        c.shown()->setComposerText(QStringLiteral("Thanks again"));
        QQuickItem* composer = c.item(QStringLiteral("ticketChatComposer"));
        composer->setProperty("text", QStringLiteral("Thanks again"));
        // The row may have no delegate yet, so a missing one counts as not visible and the check
        // tries again.
        QTRY_COMPARE(c.rowItem(QStringLiteral("c3")) ? c.rowItem(QStringLiteral("c3"))->isVisible() : false, true);
        QTest::qWait(300); // the picture arrives
        // The typing row took room from the view, which still shows the newest line.
        QVERIFY(c.list()->property("atBottom").toBool());
        const QString name = QStringLiteral("ticket-chat-") + (dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QVERIFY(test::saveScreenshot(c.view, test::screenshotPath(name + QStringLiteral("-1280")), 200));
        // The host has not set hasBack, so the button depends on the width alone here: hidden at
        // 1280 and shown at 500.
        QVERIFY(!c.item(QStringLiteral("ticketChatBackButton"))->isVisible());
        c.view.resize(500, 720);
        QTRY_VERIFY(c.item(QStringLiteral("ticketChatBackButton"))->isVisible());
        QVERIFY(test::saveScreenshot(c.view, test::screenshotPath(name + QStringLiteral("-500")), 200));

        // The keyboard in the list: Enter on the message with the picture opens the viewer.
        QQuickItem* list = c.list();
        list->forceActiveFocus();
        // The index is asked for at this point because the pending line has moved the loaded
        // messages up by one.
        list->setProperty("currentIndex", c.shown()->messages()->indexOfKey(QStringLiteral("c3")));
        QTest::keyClick(&c.view, Qt::Key_Return);
        // The viewer is looked up as a plain object by its name, since item() can only return
        // visual items.
        QObject* viewer
            = c.item(QStringLiteral("panelUnderTest"))->findChild<QObject*>(QStringLiteral("attachmentImageViewer"));
        QVERIFY(viewer);
        QTRY_VERIFY(viewer->property("opened").toBool());
        // The viewer must receive the full address of the attachment, on the picture server and
        // not on the ticket server.
        QCOMPARE(
            viewer->property("urls").toList().value(0).toString(), pictures.baseUrl() + QStringLiteral("/error.png"));
    }

    void archivedDrawn()
    {
        Client c(true);
        // All six messages are read and the ticket is resolved, so what differs from an open
        // conversation is the blocked composer and the status.
        c.server.respond(200, ticketJson("RESOLVED", numbered(6), "Printer badge is cut"));
        QVERIFY(c.show(500, 720));
        QTRY_VERIFY(c.shown() && c.shown()->hasTicket() && c.shown()->firstFrame());
        QQuickItem* composer = c.item(QStringLiteral("ticketChatComposer"));
        // The field and the button are both disabled, so the window offers no way to start a
        // message; the controller's own refusal to send is tested without a window.
        QVERIFY(!composer->isEnabled());
        QVERIFY(!c.item(QStringLiteral("ticketChatSendButton"))->isEnabled());
        QCOMPARE(c.item(QStringLiteral("ticketChatStatus"))->property("text").toString(), QStringLiteral("Resolved"));
        QVERIFY(
            test::saveScreenshot(c.view, test::screenshotPath(QStringLiteral("ticket-chat-archived-dark-500")), 200));
    }
};

} // namespace ticket_chat_panel_tests
using ticket_chat_panel_tests::TestTicketChat;

// The class is brought out of its namespace just above so that its plain name works here. The moc
// output has to be included at the end because a class with Q_OBJECT is defined in this source
// file and not in a header; without it the program would not link.
NIMBREL_TEST_MAIN(TestTicketChat)
#include "tst_ticket_chat.moc"
