// The ticket channel: its address rule, the handshake with the stored token,
// the message stream, the heartbeat and the bounded reconnection, against the
// real reference server and, where a situation must be staged, scripted servers.

#include "await.h"
#include "live_channel_support.h"
#include "providers/auth_provider.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "services/websocket_service.h"
#include "test_main.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <stdexcept>

using namespace nimbrel;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Everything one client needs, with its own preference file, so tokens from one test are not seen
// by another. The null secure store leaves that file as the only store passed in.
struct SocketClient {
    explicit SocketClient(const QString& baseUrl)
        : prefs(QDir(dir.path()).filePath(u"prefs.ini"_s))
        , tokens(nullptr, &prefs)
        , api(baseUrl, &tokens)
        , tickets(&tokens, baseUrl)
    {
        // Ten retries at 20 ms wait about 200 ms in total, well inside the 15 s limits used below,
        // and a 30 s heartbeat keeps pings out of the short tests.
        tickets.setTiming({.heartbeat = 30000ms, .reconnect = 20ms, .handshake = 10000ms});
    }
    // Replaces whatever token is stored, including one left by signIn(); call it before connect,
    // which needs a token to do anything.
    void setToken(const QString& token) { test::await(tokens.saveToken(token)); }

    // Members are built in this order and destroyed in reverse. The preference file needs the
    // folder, the token storage needs the preferences, and the API and the channel need the token
    // storage, so reordering these lines would hand out objects not yet built.
    QTemporaryDir dir;
    PreferenceStore prefs;
    TokenStorage tokens;
    ApiService api;
    WebSocketService tickets;
};

// Lists the type of each recorded message in order of arrival. A message without a type adds an
// empty string, so it still counts when lists are compared.
QStringList typesOf(const QSignalSpy& spy)
{
    QStringList types;
    for (const auto& args : spy)
        types << args.at(0).toJsonObject().value(u"type"_s).toString();
    return types;
}

} // namespace

// The cases against the real server share one process, started once; the scripted cases each make
// their own server. The retry case stops the shared server and starts it again on the same port,
// so cases after it depend on that restart having worked.
class TestWebSocketService : public QObject {
    Q_OBJECT

private:
    test::ServerProcess m_server;
    // Both are set once in initTestCase and used for every later sign-in, also after the server
    // has been restarted.
    QString m_email;
    QString m_password;

    QString serverBaseUrl() const { return m_server.baseUrl().toString(); }

    // Signs the client in as the demo user; returns the account's id.
    QString signIn(SocketClient& client)
    {
        // The provider lives only for this call. What outlasts it is the token that login leaves
        // in the client's storage, which connect then reads.
        AuthProvider auth(&client.api, &client.tokens, nullptr);
        // The provider starts out loading, and login waits until that is over. On a timeout the id
        // comes back empty, which callers check before going on.
        if (!QTest::qWaitFor([&] { return !auth.isLoading(); }, 15000))
            return {};
        test::await(auth.login(m_email, m_password));
        return auth.user() ? auth.user()->id : QString();
    }

private Q_SLOTS:
    // Runs before the other cases; if it fails, QtTest does not run them.
    void initTestCase()
    {
        QVERIFY2(m_server.start({u"--seed-demo"_s}), m_server.log().constData());
        m_email = u"user"_s;
        // Looked up after the start, in the data folder of the running server.
        m_password = test::demoPassword(m_server.dataDir(), m_email);
        QVERIFY(!m_password.isEmpty());
    }

    void channelAddress_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << u"https://api.example.com"_s << u"wss://api.example.com/ws?userId=u1"_s;
        QTest::newRow("http keeps its port") << u"http://localhost:3000"_s << u"ws://localhost:3000/ws?userId=u1"_s;
        QTest::newRow("path stays") << u"https://api.example.com/base"_s
                                    << u"wss://api.example.com/base/ws?userId=u1"_s;
        // Only http and https are turned into ws and wss; with another scheme the address just
        // gets the path and the query added.
        QTest::newRow("other scheme unchanged")
            << u"ftp://files.example.com"_s << u"ftp://files.example.com/ws?userId=u1"_s;
        QTest::newRow("only a leading scheme")
            << u"api.example.com/http://x"_s << u"api.example.com/http://x/ws?userId=u1"_s;
        QTest::newRow("upper case is not replaced")
            << u"HTTPS://api.example.com"_s << u"HTTPS://api.example.com/ws?userId=u1"_s;
    }
    void channelAddress()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, expected);
        QCOMPARE(WebSocketService::_getWebSocketUrl(baseUrl, u"u1"_s), expected);
    }

    void streamExistsAfterTheFirstConnect()
    {
        // Nothing has to listen at this address: without a token, connect returns before trying to
        // reach it.
        SocketClient client(u"http://127.0.0.1:1"_s);
        // Asking for the stream before any connect is a usage error and throws, so subscribers
        // must come after the first call to connect.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, client.tickets.messages());
        test::await(client.tickets.connect(u"u1"_s)); // no token: stays idle
        QVERIFY(client.tickets.messages() != nullptr);
    }

    void withoutTokenStaysIdle()
    {
        test::ScriptedWsServer server;
        SocketClient client(server.baseUrl());
        test::await(client.tickets.connect(u"u1"_s));
        QVERIFY(!client.tickets.isConnecting());
        QVERIFY(!client.tickets.isOpen());
        // A missing token is not treated as a failed attempt: nothing is counted, no retry is
        // planned and the server sees no connection.
        QVERIFY(!client.tickets.isReconnectPending());
        QCOMPARE(client.tickets.reconnectAttempts(), 0);
        QCOMPARE(server.connectionCount(), 0);
    }

    // --- against the real server ------------------------------------------------

    void opensWithTheStoredToken()
    {
        SocketClient client(serverBaseUrl());
        const QString userId = signIn(client);
        QVERIFY(!userId.isEmpty());
        // The stream exists as soon as connect starts: subscribe before the handshake ends.
        auto opening = client.tickets.connect(userId);
        QSignalSpy stream(client.tickets.messages(), &TicketMessageStream::message);
        test::await(std::move(opening));
        QVERIFY(client.tickets.isOpen());
        QVERIFY(!client.tickets.isConnecting());
        QVERIFY(client.tickets.isHeartbeatRunning());
        // The greeting may arrive after the channel has opened, hence the repeated check.
        // Comparing the whole list also rules out any extra message before it.
        QTRY_COMPARE(typesOf(stream), QStringList {u"connected"_s});
    }

    void boundedRetriesAndTheCountStartingAgain()
    {
        SocketClient client(serverBaseUrl());
        const QString userId = signIn(client);
        QVERIFY(!userId.isEmpty());
        // Kept before the server stops, because the client's address is fixed and the restarted
        // server must answer on the same port.
        const quint16 port = m_server.port();
        QCOMPARE(m_server.stop(), 0);

        // A connect that fails does not throw; it finishes, and the timer takes over with the
        // retries.
        test::await(client.tickets.connect(userId));
        // The first attempt and ten timed retries fail; then the timer gives up.
        QTRY_VERIFY_WITH_TIMEOUT(client.tickets.reconnectAttempts() == WebSocketService::kMaxReconnectAttempts
                && !client.tickets.isReconnectPending() && !client.tickets.isConnecting(),
            15000);
        QVERIFY(!client.tickets.isOpen());
        // A screen's connect makes one more attempt; its failure schedules nothing.
        test::await(client.tickets.connect(userId));
        QVERIFY(!client.tickets.isReconnectPending());
        QCOMPARE(client.tickets.reconnectAttempts(), WebSocketService::kMaxReconnectAttempts);

        QVERIFY2(m_server.start({u"--seed-demo"_s, u"--port"_s, QString::number(port)}), m_server.log().constData());
        test::await(client.tickets.connect(userId));
        // Opening alone does not reset the count, which is why the next check waits for a message.
        QVERIFY(client.tickets.isOpen());
        // The server's first message is well formed: the count starts again.
        QTRY_COMPARE(client.tickets.reconnectAttempts(), 0);
    }

    void refusedHandshakesAreRetriedTenTimes_data()
    {
        // Each row spoils one half of a valid pair, the token or the user id, so a refusal can be
        // traced to that half.
        QTest::addColumn<bool>("validToken");
        QTest::addColumn<bool>("ownId");
        QTest::newRow("token of no session") << false << true;
        QTest::newRow("another account's id") << true << false;
    }
    void refusedHandshakesAreRetriedTenTimes()
    {
        QFETCH(bool, validToken);
        QFETCH(bool, ownId);
        SocketClient client(serverBaseUrl());
        const QString userId = signIn(client);
        QVERIFY(!userId.isEmpty());
        // Overwrites the token that signIn() stored, while the user id stays a real one.
        if (!validToken)
            client.setToken(u"not-a-session"_s);
        test::await(client.tickets.connect(ownId ? userId : userId + u"-other"_s));
        QVERIFY(!client.tickets.isOpen());
        // All three conditions are needed: the count can already be at its limit while the last
        // attempt is still running.
        QTRY_VERIFY_WITH_TIMEOUT(client.tickets.reconnectAttempts() == WebSocketService::kMaxReconnectAttempts
                && !client.tickets.isReconnectPending() && !client.tickets.isConnecting(),
            15000);
        QVERIFY(!client.tickets.isOpen());
    }

    // --- staged by scripted servers ---------------------------------------------

    void handshakeCarriesTokenUserAndSubprotocol()
    {
        test::ScriptedWsServer server;
        SocketClient client(server.baseUrl());
        client.setToken(u"TOKEN123"_s);
        test::await(client.tickets.connect(u"user-7"_s));
        QVERIFY(client.tickets.isOpen());
        QCOMPARE(server.connectionCount(), 1);
        const test::Handshake handshake = server.handshakes().first();
        QCOMPARE(handshake.url.path(), u"/ws"_s);
        QCOMPARE(handshake.url.query(), u"userId=user-7"_s);
        // The same token goes out twice, as a bearer header and as the auth_session cookie, and a
        // server may read either.
        QCOMPARE(handshake.authorization, QByteArray("Bearer TOKEN123"));
        QCOMPARE(handshake.cookie, QByteArray("auth_session=TOKEN123"));
        QCOMPARE(handshake.protocols, QByteArray("websocket"));
    }

    void failedHandshakesStopAfterTenRetries()
    {
        test::HangUpServer server;
        SocketClient client(server.baseUrl());
        client.setToken(u"T"_s);
        test::await(client.tickets.connect(u"u1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!client.tickets.isReconnectPending() && !client.tickets.isConnecting()
                && client.tickets.reconnectAttempts() == WebSocketService::kMaxReconnectAttempts,
            15000);
        // One first attempt plus ten retries gives 11 as seen by the server. The explicit connect
        // below raises it to 12 and starts no new series.
        QTRY_COMPARE(server.attempts(), 1 + WebSocketService::kMaxReconnectAttempts);

        test::await(client.tickets.connect(u"u1"_s));
        QTRY_COMPARE(server.attempts(), 2 + WebSocketService::kMaxReconnectAttempts);
        QVERIFY(!client.tickets.isReconnectPending());
    }

    void countStartsAgainOnlyOnWellFormedMessages()
    {
        test::ScriptedWsServer server;
        // Connections 1-3 end at once; 4 sends two malformed frames and ends;
        // 5 stays open and quiet until the test speaks.
        server.onConnection = [](QWebSocket* socket, int n) {
            // Connections are numbered from 1. The fourth passes through both conditions: it sends
            // its two frames first and is then closed like the three before it.
            if (n == 4) {
                socket->sendTextMessage(u"{not json"_s);
                socket->sendTextMessage(u"[1,2]"_s);
            }
            if (n <= 4)
                socket->close();
        };
        SocketClient client(server.baseUrl());
        client.setToken(u"T"_s);
        test::await(client.tickets.connect(u"u1"_s));
        // One spy is enough for the whole test: the stream object stays the same across
        // reconnects, so messages on the fifth connection still reach it.
        QSignalSpy stream(client.tickets.messages(), &TicketMessageStream::message);
        QTRY_VERIFY(server.connectionCount() == 5 && client.tickets.isOpen());
        // Four ends counted; the malformed frames did not start the count again.
        QCOMPARE(client.tickets.reconnectAttempts(), 4);

        // A pong is well formed and so resets the count from 4 to 0, but it is not passed on. The
        // empty stream also shows that the malformed frames were dropped.
        server.send(u"{\"type\":\"pong\"}"_s);
        QTRY_COMPARE(client.tickets.reconnectAttempts(), 0);
        QCOMPARE(stream.count(), 0);

        // Unknown fields, nested values and null must come through unchanged, since the stream
        // hands on the whole object.
        const QString ticketMessage
            = u"{\"type\":\"ticket_message\",\"data\":{\"ticketId\":\"t1\",\"content\":\"hi\",\"extra\":[1,{\"a\":null}]}}"_s;
        server.send(ticketMessage);
        // An object without a type is still delivered; judging the content is left to whoever
        // reads the stream.
        server.send(u"{\"data\":{}}"_s);
        QTRY_COMPARE(stream.count(), 2);
        QCOMPARE(stream.at(0).at(0).toJsonObject(), QJsonDocument::fromJson(ticketMessage.toUtf8()).object());
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        QCOMPARE(stream.at(1).at(0).toJsonObject(), (QJsonObject {{u"data"_s, QJsonObject {}}}));
        QVERIFY(client.tickets.isOpen());
        QCOMPARE(server.connectionCount(), 5);
    }

    void heartbeatSendsThePing()
    {
        test::ScriptedWsServer server;
        SocketClient client(server.baseUrl());
        client.setToken(u"T"_s);
        // Replaces the 30 s heartbeat from the constructor, which is longer than QTRY_VERIFY waits
        // by default.
        client.tickets.setTiming({.heartbeat = 30ms, .reconnect = 20ms, .handshake = 10000ms});
        test::await(client.tickets.connect(u"u1"_s));
        // Two frames rather than one, to show that the ping repeats.
        QTRY_VERIFY(server.received().size() >= 2);
        for (const QString& frame : server.received())
            QCOMPARE(frame, u"{\"type\":\"ping\"}"_s);
        // Messages from callers go out as compact JSON. The check below uses contains(), because
        // pings keep arriving in between.
        client.tickets.sendMessage(QJsonObject {{u"type"_s, u"user_typing"_s}});
        QTRY_VERIFY(server.received().contains(u"{\"type\":\"user_typing\"}"_s));
    }

    void overlappingConnectsOpenOneChannel()
    {
        test::ScriptedWsServer server;
        SocketClient client(server.baseUrl());
        client.setToken(u"T"_s);
        // Neither call is awaited before the other starts, so the second finds the first still in
        // progress. It must not open a second connection, yet its id, u2, is the one remembered.
        auto first = client.tickets.connect(u"u1"_s);
        auto second = client.tickets.connect(u"u2"_s);
        test::await(std::move(first));
        test::await(std::move(second));
        QVERIFY(client.tickets.isOpen());
        QCOMPARE(server.connectionCount(), 1);
        QCOMPARE(client.tickets.userId().value_or(QString()), u"u2"_s);

        // A connect while open only replaces the id used by later reconnects.
        test::await(client.tickets.connect(u"u3"_s));
        QCOMPARE(server.connectionCount(), 1);
        // Dropping the connection from the server's side triggers the timed reconnect, the first
        // handshake that can show the new id.
        server.closeAll();
        QTRY_VERIFY(server.connectionCount() == 2 && client.tickets.isOpen());
        QCOMPARE(server.handshakes().last().url.query(), u"userId=u3"_s);
        // Two connections were made in total, but just one may still be open.
        QCOMPARE(server.openCount(), 1);
    }

    void sendWithoutChannelDoesNothing()
    {
        SocketClient client(u"http://127.0.0.1:1"_s);
        // No connect has been made, so the message is dropped: it is neither a reason to open the
        // channel nor to plan a retry.
        client.tickets.sendMessage(QJsonObject {{u"type"_s, u"ping"_s}});
        QVERIFY(!client.tickets.isOpen());
        QVERIFY(!client.tickets.isReconnectPending());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
NIMBREL_TEST_GUILESS_MAIN(TestWebSocketService)
#include "tst_websocket_service.moc"
