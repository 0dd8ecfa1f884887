// The ticket channel's events read into records: every type the ticket
// screens act on, what makes a message unreadable (and so ignored), and the
// typed signals fed by a real ticket channel from a scripted /ws server.

#include "await.h"
#include "live_channel_support.h"
#include "services/preference_store.h"
#include "services/ticket_events.h"
#include "services/token_storage.h"
#include "services/websocket_service.h"
#include "test_main.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace nimbrel;
using namespace std::chrono_literals;

namespace {

// The one author and creator in both JSON builders below. Its name ends up in expected lines such
// as "message m2 in t1 by Max", so changing it here means changing those too.
const QByteArray kEventUser = R"({"id":"a1","email":"max@zelvan.test","name":"Max","role":"ADMIN",)"
                              R"("createdAt":"2026-01-02T09:00:00.000Z"})";

// Builds a full message object around the given id. The id is pasted in without JSON escaping, so
// it must not contain quotes or backslashes; ticketId is fixed at t1.
QByteArray eventMessageData(const QByteArray& id)
{
    return R"({"id":")" + id + R"(","content":"On it","ticketId":"t1","author":)" + kEventUser
        + R"(,"createdAt":"2026-03-01T10:00:00Z","updatedAt":"2026-03-01T10:00:00Z"})";
}

// Builds a full ticket holding one message, m1. The count of that list and the WAITING_USER status
// both show in the expected line for "ticket read", and another row replaces the status text to
// make the ticket unreadable.
QByteArray eventTicketData()
{
    return R"({"id":"t1","title":"Crash","description":"","status":"WAITING_USER","priority":"LOW",)"
           R"("category":"BUG","createdBy":)"
        + kEventUser + R"(,"messages":[)" + eventMessageData("m1")
        + R"(],"createdAt":"2026-03-01T09:00:00Z","updatedAt":"2026-03-01T10:00:00Z"})";
}

// Stops the whole run on a syntax error. Without that, a typo in a row would give an empty object,
// and a row expecting "ignored" would pass for the wrong reason.
QJsonObject eventObjectOf(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    return doc.object();
}

// An event as one line of text: its kind and the values it carries.
QString describe(const std::optional<TicketEvent>& event)
{
    // An empty optional is the parser's way of refusing a message; giving it a word lets accepted
    // and refused rows share one text column.
    if (!event)
        return QStringLiteral("ignored");
    // One overload for each kind of event. std::visit needs a match for every alternative, so
    // adding a kind to TicketEvent without a line here stops the build.
    struct Describe {
        QString operator()(const TicketMessageEvent& e) const
        {
            // The three values go in through a single arg() call, which replaces the markers in
            // one pass; a value that itself held "%2" would be left as it is.
            return QStringLiteral("message %1 in %2 by %3")
                .arg(e.message.id, e.message.ticketId, e.message.author.name);
        }
        QString operator()(const TicketCreatedEvent&) const { return QStringLiteral("created"); }
        QString operator()(const TicketUpdatedEvent&) const { return QStringLiteral("updated"); }
        QString operator()(const MessageReadEvent& e) const
        {
            // ISODateWithMs writes the milliseconds even when they are zero and keeps the offset,
            // so the text shows whether the parser converted the time to another zone.
            return QStringLiteral("read %1 in %2 at %3")
                .arg(e.messageId, e.ticketId, e.readAt.toString(Qt::ISODateWithMs));
        }
        QString operator()(const TicketReadEvent& e) const
        {
            // The multi-value arg() takes strings only, so the number needs a second call. After
            // the first one the text is "ticket read t1 WAITING_USER with %3 messages", and the
            // second fills in the remaining marker.
            return QStringLiteral("ticket read %1 %2 with %3 messages")
                .arg(e.ticket.id, e.ticket.statusName())
                .arg(e.ticket.messages.size());
        }
        QString operator()(const UserTypingEvent& e) const
        {
            return QStringLiteral("typing %1 %2")
                .arg(e.ticketId, e.isTyping ? QStringLiteral("on") : QStringLiteral("off"));
        }
        QString operator()(const UserRecordingEvent& e) const
        {
            return QStringLiteral("recording %1 %2")
                .arg(e.ticketId, e.isRecording ? QStringLiteral("on") : QStringLiteral("off"));
        }
    };
    return std::visit(Describe {}, *event);
}

// Records the typed signals in the order they come, as describe() writes them.
struct EventLog {
    // The lambdas keep this log's address, so it must not be copied or moved and has to live as
    // long as signals can come. Passing events as the context object ends the connections when the
    // events object is destroyed.
    explicit EventLog(TicketEvents* events)
    {
        // Signal arguments are packed back into the event type so that describe() words them
        // exactly as in the parsing table.
        QObject::connect(events, &TicketEvents::ticketMessage, events,
            [this](const TicketMessage& m) { lines << describe(TicketEvent(TicketMessageEvent {m})); });
        QObject::connect(events, &TicketEvents::ticketCreated, events,
            [this] { lines << describe(TicketEvent(TicketCreatedEvent {})); });
        QObject::connect(events, &TicketEvents::ticketUpdated, events,
            [this] { lines << describe(TicketEvent(TicketUpdatedEvent {})); });
        // This signal passes the ticket id before the message id, while the text prints the
        // message first. Mixing up the two would show as "read t1 in m2".
        QObject::connect(events, &TicketEvents::messageRead, events,
            [this](const QString& t, const QString& m, const QDateTime& at) {
                lines << describe(TicketEvent(MessageReadEvent {t, m, at}));
            });
        QObject::connect(events, &TicketEvents::ticketRead, events,
            [this](const Ticket& t) { lines << describe(TicketEvent(TicketReadEvent {t})); });
        QObject::connect(events, &TicketEvents::userTyping, events, [this](const QString& t, bool on) {
            lines << describe(TicketEvent(UserTypingEvent {t, on}));
        });
        QObject::connect(events, &TicketEvents::userRecording, events, [this](const QString& t, bool on) {
            lines << describe(TicketEvent(UserRecordingEvent {t, on}));
        });
    }
    QStringList lines;
};

} // namespace

// The parsing table feeds JSON straight to parseTicketEvent and compares the described result. The
// channel test sends frames through a server, a WebSocketService and TicketEvents, and compares
// what EventLog collected, so it also covers order and dropped frames.
class TestTicketEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsing_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("event");
        QTest::newRow("new message") << R"({"type":"ticket_message","data":)" + eventMessageData("m2") + "}"
                                     << "message m2 in t1 by Max";
        // A bare literal streamed into a row is stored as a QString, so the message column needs
        // the explicit QByteArray; the event column takes the literal as it stands.
        QTest::newRow("created, data not read") << QByteArray(R"({"type":"ticket_created"})") << "created";
        QTest::newRow("updated, data not read")
            << QByteArray(R"({"type":"ticket_updated","data":"anything"})") << "updated";
        QTest::newRow("message read") << QByteArray(
            R"({"type":"message_read","data":{"ticketId":"t1","messageId":"m1",)"
            R"("readAt":"2026-03-01T10:02:00.000Z"}})")
                                      << "read m1 in t1 at 2026-03-01T10:02:00.000Z";
        // 12:02+02:00 is the same instant as 10:02Z in the row above. Comparing text rather than
        // QDateTime values makes a lost offset visible.
        QTest::newRow("message read, zone kept")
            << QByteArray(R"({"type":"message_read","data":{"ticketId":"t1","messageId":"m1",)"
                          R"("readAt":"2026-03-01T12:02:00+02:00"}})")
            << "read m1 in t1 at 2026-03-01T12:02:00.000+02:00";
        QTest::newRow("ticket read") << R"({"type":"ticket_read","data":)" + eventTicketData() + "}"
                                     << "ticket read t1 WAITING_USER with 1 messages";
        QTest::newRow("typing") << QByteArray(R"({"type":"user_typing","data":{"ticketId":"t1","isTyping":true}})")
                                << "typing t1 on";
        QTest::newRow("recording ends") << QByteArray(
            R"({"type":"user_recording","data":{"ticketId":"t9","isRecording":false}})")
                                        << "recording t9 off";

        // Ignored: other types, and data the client cannot read.
        QTest::newRow("mark_as_read_success")
            << QByteArray(R"({"type":"mark_as_read_success","data":{}})") << "ignored";
        QTest::newRow("booking event") << QByteArray(R"({"type":"booking_created","data":{"booking":{}}})")
                                       << "ignored";
        QTest::newRow("no type") << QByteArray(R"({"data":{"ticketId":"t1"}})") << "ignored";
        // Type names are matched with their case; the same name in lower case gives "created"
        // above.
        QTest::newRow("type in capitals") << QByteArray(R"({"type":"TICKET_CREATED"})") << "ignored";
        QTest::newRow("message without data") << QByteArray(R"({"type":"ticket_message"})") << "ignored";
        QTest::newRow("unreadable message")
            << QByteArray(R"({"type":"ticket_message","data":{"id":"m2","content":"x"}})") << "ignored";
        // The replacement acts on the temporary returned by the builder, so other rows keep the
        // valid status. One unknown status makes the whole ticket unreadable.
        QTest::newRow("ticket read with an unknown status")
            << R"({"type":"ticket_read","data":)" + eventTicketData().replace("WAITING_USER", "waiting") + "}"
            << "ignored";
        QTest::newRow("read without its date")
            << QByteArray(R"({"type":"message_read","data":{"ticketId":"t1","messageId":"m1"}})") << "ignored";
        QTest::newRow("read with an unreadable date")
            << QByteArray(R"({"type":"message_read","data":{"ticketId":"t1","messageId":"m1","readAt":"soon"}})")
            << "ignored";
        // The text "true" is not converted to a boolean; the whole event is refused.
        QTest::newRow("typing as text") << QByteArray(
            R"({"type":"user_typing","data":{"ticketId":"t1","isTyping":"true"}})")
                                        << "ignored";
        QTest::newRow("recording without ticket")
            << QByteArray(R"({"type":"user_recording","data":{"isRecording":true}})") << "ignored";
    }
    void parsing()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, event);
        QCOMPARE(describe(parseTicketEvent(eventObjectOf(message))), event);
    }

    // Frames from the channel reach the typed signals in order; pongs,
    // unreadable frames and other events are dropped and the channel stays open.
    void signalsFromTheChannel()
    {
        // Declaration order matters here: each object is used by ones declared after it, and
        // destruction runs in reverse, so the channel goes before its token storage and the
        // server.
        test::ScriptedWsServer server;
        QTemporaryDir dir;
        PreferenceStore prefs(QDir(dir.path()).filePath(QStringLiteral("prefs.ini")));
        TokenStorage tokens(nullptr, &prefs);
        // The token has to be stored before connect, because a channel without a token stays idle
        // and opens nothing.
        test::await(tokens.saveToken(QStringLiteral("T")));
        WebSocketService channel(&tokens, server.baseUrl());
        // A 30 s heartbeat keeps pings out of this short test.
        channel.setTiming({.heartbeat = 30000ms, .reconnect = 20ms, .handshake = 10000ms});
        // Not awaited yet on purpose. messages() needs a connect to have started, and attaching
        // the events and the log before the handshake ends means that no early frame can be
        // missed.
        auto opening = channel.connect(QStringLiteral("u1"));
        TicketEvents events(channel.messages());
        EventLog log(&events);
        test::await(std::move(opening));
        // Waits for both ends to report the connection, so the frames below have an open socket to
        // go to.
        QTRY_VERIFY(channel.isOpen() && server.openCount() == 1);

        // Nine frames, of which four must leave no line: the pong, the broken JSON, the message
        // with only an id, and mark_as_read_success. The other five match the expected list.
        const QList<QByteArray> frames {
            R"({"type":"pong"})",
            R"({"type":"user_typing","data":{"ticketId":"t1","isTyping":true}})",
            "{not json",
            R"({"type":"ticket_message","data":)" + eventMessageData("m2") + "}",
            R"({"type":"ticket_message","data":{"id":"broken"}})",
            R"({"type":"user_typing","data":{"ticketId":"t1","isTyping":false}})",
            R"({"type":"message_read","data":{"ticketId":"t1","messageId":"m2","readAt":"2026-03-01T10:03:00Z"}})",
            R"({"type":"mark_as_read_success"})",
            R"({"type":"ticket_updated","data":{}})",
        };
        for (const QByteArray& frame : frames)
            server.send(QString::fromUtf8(frame));
        const QStringList expected {
            QStringLiteral("typing t1 on"),
            QStringLiteral("message m2 in t1 by Max"),
            QStringLiteral("typing t1 off"),
            QStringLiteral("read m2 in t1 at 2026-03-01T10:03:00.000Z"),
            QStringLiteral("updated"),
        };
        // Frames arrive through the event loop, so the comparison is repeated until it holds. The
        // last frame sent produces the last line, so a match means that the dropped frames before
        // it have been handled as well.
        QTRY_COMPARE(log.lines, expected);
        QVERIFY(channel.isOpen());
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestTicketEvents)
#include "tst_ticket_events.moc"
