// The booking channel: its address and session rules, dispatch to listeners
// and hooks, keep-alive and reconnection against the real reference server,
// and the situations only a scripted /ws server can stage.

#include "await.h"
#include "live_channel_support.h"
#include "providers/auth_provider.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/realtime_service.h"
#include "services/token_storage.h"
#include "test_main.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <stdexcept>

using namespace nimbrel;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The loopback address the tests put servers on: not "127.0.0.1" or
// "localhost", so the channel keeps the server's own port.
const QHostAddress kLoopback2(QStringLiteral("127.0.0.2"));

// One client's worth of server access over its own preference file.
struct RealtimeClient {
    explicit RealtimeClient(const QString& baseUrl)
        : prefs(QDir(dir.path()).filePath(QStringLiteral("prefs.ini")))
        , tokens(nullptr, &prefs)
        , api(baseUrl, &tokens)
        , realtime(&api)
    {
        // The short retry lets a test see a reconnection within moments, while the 30 s ping stays
        // out of tests that finish sooner. Tests that need a retry to stay pending, or pings to
        // flow, call setTiming again before connect().
        realtime.setTiming({.ping = 30000ms, .reconnect = 50ms, .cookieRecheck = 20ms, .handshake = 10000ms});
    }
    // Waits for the store to finish, so a connect() on the next line already finds the cookie.
    void setCookie(const QString& cookie) { test::await(api.setSessionCookie(cookie)); }

    // Declaration order is construction order, and each member takes the one before it: the file
    // path needs dir, tokens needs prefs, api needs tokens, realtime needs api. Destruction runs
    // in reverse, so the channel goes first and the directory last. Reordering these lines would
    // hand out members that are not yet built.
    QTemporaryDir dir;
    PreferenceStore prefs;
    TokenStorage tokens;
    ApiService api;
    RealtimeService realtime;
};

// Builds the text of one frame as the server would send it. envelope("booking_deleted",
// {bookingId: "b1"}) gives {"data":{"bookingId":"b1"},"type":"booking_deleted"}; QJsonObject sorts
// its keys, so tests must not rely on "type" coming first.
QString envelope(const char* type, const QJsonObject& data)
{
    const QJsonObject message {{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// A missing or non-text type comes back as an empty string, so such a message simply matches no
// name in countOfType.
QString typeOf(const QVariant& envelopeArgument)
{
    return envelopeArgument.toJsonObject().value(QStringLiteral("type")).toString();
}

// Goes through the recorded messageReceived emissions, whose first argument is the parsed
// envelope. It counts from the creation of the spy, so the spy has to exist before the channel
// connects.
int countOfType(const QSignalSpy& spy, const QString& type)
{
    int n = 0;
    for (const auto& args : spy)
        if (typeOf(args.at(0)) == type)
            ++n;
    return n;
}

// Records every listener and hook call of a service as "what id".
struct Recorder {
    // Registers two listeners per event and then the hooks, so the log shows both who was called
    // and in what order. The callbacks capture this recorder, so it must not be destroyed while
    // frames are still being handled.
    explicit Recorder(RealtimeService& realtime)
    {
        // An object without a text id yields an empty string, which would leave a log line such as
        // "L1 created " and so still reveal the call.
        const auto id = [](const QJsonObject& o) { return o.value(QStringLiteral("id")).toString(); };
        // Two names are needed to check order: L1 is added before L2 for each event, and the
        // expected lists in dispatch_data rely on that.
        for (const char* name : {"L1", "L2"}) {
            const QString n = QString::fromLatin1(name);
            keep << makeBookingListener([this, n, id](const QJsonObject& b) { log << n + u" created " + id(b); });
            realtime.addBookingCreatedListener(keep.last());
            keep << makeBookingListener([this, n, id](const QJsonObject& b) { log << n + u" updated " + id(b); });
            realtime.addBookingUpdatedListener(keep.last());
            keep << makeBookingListener([this, n, id](const QJsonObject& b) { log << n + u" approved " + id(b); });
            realtime.addBookingApprovedListener(keep.last());
            keep << makeBookingListener([this, n, id](const QJsonObject& b) { log << n + u" room " + id(b); });
            realtime.addRoomBookingChangedListener(keep.last());
            keepIds << makeBookingIdListener(
                [this, n](const QString& bookingId) { log << n + u" deleted " + bookingId; });
            realtime.addBookingDeletedListener(keepIds.last());
        }
        // Room bookings get no hook here, which is why the room rows expect listener lines only.
        realtime.onBookingCreated = [this, id](const QJsonObject& b) { log << u"hook created " + id(b); };
        realtime.onBookingUpdated = [this, id](const QJsonObject& b) { log << u"hook updated " + id(b); };
        realtime.onBookingApproved = [this, id](const QJsonObject& b) { log << u"hook approved " + id(b); };
        realtime.onBookingDeleted = [this](const QString& b) { log << u"hook deleted " + b; };
        // Notifications have a hook but no listener list in this recorder, and they are told apart
        // by title instead of id.
        realtime.onNotification = [this](const QJsonObject& n) {
            log << u"hook notification " + n.value(QStringLiteral("title")).toString();
        };
    }
    QStringList log;
    // Holds the listener handles for as long as the recorder lives, since the add calls above are
    // given nothing else that names them.
    QList<BookingListener> keep;
    QList<BookingIdListener> keepIds;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase, and they
// share one server process. A slot that stops the server has to start it again, because later
// slots sign in to it. Each test builds its own client, so cookies, listeners and timers do not
// carry over.
class TestRealtimeService : public QObject {
    Q_OBJECT

private:
    test::ServerProcess m_server;

    // Read afresh by each test, so a client built after a restart gets the address of the process
    // now running.
    QString serverBaseUrl() const { return m_server.baseUrl().toString(); }

    // A client signed in to the real server, as the demo administrator unless named.
    void signIn(RealtimeClient& client, const QString& account = u"admin"_s)
    {
        // The provider lives only for this call. What outlasts it is the session cookie held by
        // client.api, which is all the channel needs afterwards.
        AuthProvider auth(&client.api, &client.tokens, nullptr);
        // The provider starts out loading, and login waits until that is over. A failed QVERIFY
        // returns from this helper only; the calling test goes on, already marked as failed.
        QVERIFY(QTest::qWaitFor([&] { return !auth.isLoading(); }, 15000));
        test::await(auth.login(account, test::demoPassword(m_server.dataDir(), account)));
        // value_or turns an absent cookie into an empty string, so a login that left no session
        // fails the check and does not dereference an empty optional.
        QVERIFY(client.api.sessionCookie().value_or(QString()).contains(QStringLiteral("auth_session=")));
    }

    // Port 0 leaves out --port and lets the server pick its own. The reconnection test passes the
    // previous port instead, because its client keeps the base URL it was built with.
    bool startServer(quint16 port = 0)
    {
        QStringList args {QStringLiteral("--seed-demo"), QStringLiteral("--address"), kLoopback2.toString()};
        if (port)
            args << QStringLiteral("--port") << QString::number(port);
        return m_server.start(args);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // On failure the message shows the server's own log, which is captured outside the test
        // output.
        QVERIFY2(startServer(), m_server.log().constData());
        // The passwords are read from the server's data directory, so an empty one means the demo
        // accounts were not seeded and each later sign-in would fail for a less obvious reason.
        QVERIFY(!test::demoPassword(m_server.dataDir(), u"admin"_s).isEmpty());
        QVERIFY(!test::demoPassword(m_server.dataDir(), u"user"_s).isEmpty());
    }

    // --- rules ----------------------------------------------------------------

    void channelAddress_data()
    {
        // Qt Test pairs a slot named X_data with X and runs X once per row, fetching the columns
        // by the names given here.
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https, no port") << u"https://api.example.com"_s << u"wss://api.example.com/ws"_s;
        QTest::newRow("https, path dropped") << u"https://api.example.com/base/v1"_s << u"wss://api.example.com/ws"_s;
        QTest::newRow("http, port 8080") << u"http://api.example.com:8080"_s << u"ws://api.example.com:8080/ws"_s;
        QTest::newRow("http, no port") << u"http://api.example.com"_s << u"ws://api.example.com/ws"_s;
        QTest::newRow("explicit 80") << u"http://api.example.com:80"_s << u"ws://api.example.com/ws"_s;
        QTest::newRow("explicit 443 on http") << u"http://api.example.com:443"_s << u"ws://api.example.com/ws"_s;
        QTest::newRow("explicit 80 on https") << u"https://api.example.com:80"_s << u"wss://api.example.com/ws"_s;
        QTest::newRow("https, own port, path")
            << u"https://api.example.com:8443/x"_s << u"wss://api.example.com:8443/ws"_s;
        QTest::newRow("localhost 3000") << u"http://localhost:3000"_s << u"ws://localhost:7777/ws"_s;
        QTest::newRow("localhost, no port") << u"http://localhost"_s << u"ws://localhost:7777/ws"_s;
        QTest::newRow("127.0.0.1 https") << u"https://127.0.0.1:8443"_s << u"wss://127.0.0.1:7777/ws"_s;
        QTest::newRow("other loopback keeps its port") << u"http://127.0.0.2:5000"_s << u"ws://127.0.0.2:5000/ws"_s;
        // Only https leads to wss. Other schemes, even wss itself, give ws, so base URLs are
        // expected to be http or https.
        QTest::newRow("ws scheme is not secure") << u"wss://api.example.com"_s << u"ws://api.example.com/ws"_s;
    }
    void channelAddress()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, expected);
        // A static call on the text alone, so this needs no client, cookie or server.
        QCOMPARE(RealtimeService::_getWebSocketUrl(baseUrl), expected);
    }

    void sessionIdFromCookie_data()
    {
        // The separate found column tells a cookie with an empty value (found, "") from no cookie
        // at all (not found).
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("sessionId");
        QTest::newRow("second of three") << u"theme=dark; auth_session=XYZ; lang=en"_s << true << u"XYZ"_s;
        QTest::newRow("alone") << u"auth_session=XYZ"_s << true << u"XYZ"_s;
        // Pairs are split at the semicolon and blanks around them are dropped, so
        // "a=1;auth_session=XYZ" and "  auth_session=abc  ; c=3" both work.
        QTest::newRow("no blank after ;") << u"a=1;auth_session=XYZ"_s << true << u"XYZ"_s;
        QTest::newRow("blanks around") << u"  auth_session=abc  ; c=3"_s << true << u"abc"_s;
        QTest::newRow("first of two wins") << u"auth_session=first; auth_session=second"_s << true << u"first"_s;
        QTest::newRow("empty value") << u"auth_session="_s << true << u""_s;
        // The name has to match in full. A plain search for "auth_session=" would find it inside
        // "my_auth_session=1" and return 1 where 2 is expected.
        QTest::newRow("longer name first") << u"my_auth_session=1; auth_session=2"_s << true << u"2"_s;
        // Only the first equals sign separates name from value; the later one belongs to the
        // value, giving "a-b_c=d".
        QTest::newRow("value kept as is") << u"auth_session=a-b_c=d"_s << true << u"a-b_c=d"_s;
        QTest::newRow("other cookies only") << u"theme=dark; lang=en"_s << false << u""_s;
        QTest::newRow("name only inside another") << u"xauth_session=1; b=2"_s << false << u""_s;
        QTest::newRow("empty text") << u""_s << false << u""_s;
    }
    void sessionIdFromCookie()
    {
        QFETCH(QString, cookie);
        QFETCH(bool, found);
        QFETCH(QString, sessionId);
        const auto id = RealtimeService::sessionIdFromCookie(cookie);
        QCOMPARE(id.has_value(), found);
        // Reading an empty optional is undefined behaviour, so the value is compared only when one
        // was found.
        if (found)
            QCOMPARE(*id, sessionId);
    }

    // --- dispatch ---------------------------------------------------------------

    void dispatch_data()
    {
        // Each row holds one raw frame and the complete list of calls it must cause, in order. An
        // empty list means the frame has to be ignored without any listener or hook running.
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QStringList>("calls");
        const QJsonObject b1 {{QStringLiteral("id"), QStringLiteral("b1")}};
        const QJsonObject r1 {{QStringLiteral("id"), QStringLiteral("r1")}};
        // Wraps one value under one key, to make the data part of an envelope.
        const auto with = [](const char* key, const QJsonValue& value) {
            return QJsonObject {{QString::fromLatin1(key), value}};
        };
        QTest::newRow("booking_created") << envelope("booking_created", with("booking", b1))
                                         << QStringList {u"L1 created b1"_s, u"L2 created b1"_s, u"hook created b1"_s};
        QTest::newRow("booking_updated") << envelope("booking_updated", with("booking", b1))
                                         << QStringList {u"L1 updated b1"_s, u"L2 updated b1"_s, u"hook updated b1"_s};
        QTest::newRow("booking_approved") << envelope("booking_approved",
            with("booking", b1)) << QStringList {u"L1 approved b1"_s, u"L2 approved b1"_s, u"hook approved b1"_s};
        // A deletion carries just the id text under bookingId, not a booking object, and so uses
        // its own listener type.
        QTest::newRow("booking_deleted") << envelope("booking_deleted", with("bookingId", QStringLiteral("b1")))
                                         << QStringList {u"L1 deleted b1"_s, u"L2 deleted b1"_s, u"hook deleted b1"_s};
        // Creation and update of a room booking go to the same listener list, so both rows expect
        // identical calls.
        QTest::newRow("room_booking_created, no hook") << envelope("room_booking_created", with("roomBooking", r1))
                                                       << QStringList {u"L1 room r1"_s, u"L2 room r1"_s};
        QTest::newRow("room_booking_updated, no hook") << envelope("room_booking_updated", with("roomBooking", r1))
                                                       << QStringList {u"L1 room r1"_s, u"L2 room r1"_s};
        QTest::newRow("notification") << envelope(
            "notification", QJsonObject {{QStringLiteral("title"), QStringLiteral("T")}})
                                      << QStringList {u"hook notification T"_s};
        QTest::newRow("notification without data") << QStringLiteral(R"({"type":"notification"})") << QStringList {};
        // From here on the payload is missing or has the wrong kind. The envelope type is known in
        // these rows, so they show that the payload is checked before any listener is called.
        QTest::newRow("empty data") << envelope("booking_created", QJsonObject {}) << QStringList {};
        QTest::newRow("no data") << QStringLiteral(R"({"type":"booking_created"})") << QStringList {};
        QTest::newRow("data not an object")
            << QStringLiteral(R"({"type":"booking_created","data":"b1"})") << QStringList {};
        QTest::newRow("null booking") << QStringLiteral(R"({"type":"booking_updated","data":{"booking":null}})")
                                      << QStringList {};
        QTest::newRow("booking not an object")
            << envelope("booking_approved", with("booking", QStringLiteral("b1"))) << QStringList {};
        // A number is not converted to text: 7 must not reach the listeners as "7" or as an empty
        // id.
        QTest::newRow("numeric bookingId") << envelope("booking_deleted", with("bookingId", 7)) << QStringList {};
        QTest::newRow("null bookingId") << QStringLiteral(R"({"type":"booking_deleted","data":{"bookingId":null}})")
                                        << QStringList {};
        // Each event reads its own key. A room event looks for roomBooking, so a valid object
        // under booking does not count.
        QTest::newRow("room under the wrong key")
            << envelope("room_booking_created", with("booking", r1)) << QStringList {};
        QTest::newRow("no room deletion event")
            << envelope("room_booking_deleted", with("roomBooking", r1)) << QStringList {};
        // Both are normal traffic from the server. They appear in messageReceived, which other
        // tests count, but cause no listener or hook call.
        QTest::newRow("connected") << QStringLiteral(R"({"type":"connected","data":{}})") << QStringList {};
        QTest::newRow("pong") << QStringLiteral(R"({"type":"pong"})") << QStringList {};
        QTest::newRow("unknown type") << envelope("ticket_message", with("booking", b1)) << QStringList {};
        QTest::newRow("no type") << QStringLiteral(R"({"data":{"booking":{"id":"b1"}}})") << QStringList {};
        QTest::newRow("type not a text") << QStringLiteral(R"({"type":5,"data":{"booking":{"id":"b1"}}})")
                                         << QStringList {};
        // Text that does not parse and JSON whose top level is an array both have to be dropped
        // before any type is looked up.
        QTest::newRow("not JSON") << QStringLiteral("booking_created b1") << QStringList {};
        QTest::newRow("JSON array") << QStringLiteral(R"([{"type":"booking_created"}])") << QStringList {};
    }
    void dispatch()
    {
        QFETCH(QString, frame);
        QFETCH(QStringList, calls);
        // connect() is not called here, so the address is never used; frames are handed straight
        // to _handleMessage.
        RealtimeClient client(QStringLiteral("http://127.0.0.2:1"));
        Recorder recorder(client.realtime);
        client.realtime._handleMessage(frame);
        // Comparing the whole list checks three things at once: the right calls, their order with
        // hooks last, and that nothing extra ran.
        QCOMPARE(recorder.log, calls);
    }

    void failingListenerEndsOnlyThatMessage()
    {
        RealtimeClient client(QStringLiteral("http://127.0.0.2:1"));
        QStringList log;
        // Makes exactly one call throw. For b1 the test 1 > 0 holds and the count drops to 0; for
        // b2 the test 0 > 0 fails, so the same listener returns normally.
        int failuresLeft = 1;
        client.realtime.addBookingDeletedListener(
            makeBookingIdListener([&](const QString& id) { log << u"first " + id; }));
        client.realtime.addBookingDeletedListener(makeBookingIdListener([&](const QString& id) {
            log << u"second " + id;
            // The line is logged before the throw, so the log proves that the failing listener was
            // reached.
            if (failuresLeft-- > 0)
                throw std::runtime_error("listener failed");
        }));
        client.realtime.addBookingDeletedListener(
            makeBookingIdListener([&](const QString& id) { log << u"third " + id; }));
        client.realtime.onBookingDeleted = [&](const QString& id) { log << u"hook " + id; };

        client.realtime._handleMessage(
            envelope("booking_deleted", {{QStringLiteral("bookingId"), QStringLiteral("b1")}}));
        // The exception ends the round for b1: neither the third listener nor the hook sees it,
        // yet _handleMessage returns normally.
        QCOMPARE(log, (QStringList {u"first b1"_s, u"second b1"_s}));
        log.clear();
        // A second message reaches all four callbacks, so the failure neither removed the listener
        // nor stopped later dispatch.
        client.realtime._handleMessage(
            envelope("booking_deleted", {{QStringLiteral("bookingId"), QStringLiteral("b2")}}));
        QCOMPARE(log, (QStringList {u"first b2"_s, u"second b2"_s, u"third b2"_s, u"hook b2"_s}));

        // A failing hook ends quietly too.
        client.realtime.onBookingCreated = [](const QJsonObject&) { throw std::runtime_error("hook failed"); };
        // The check is that this line returns: an exception escaping _handleMessage would fail the
        // test. An empty booking object still counts as a booking, unlike a missing or null one.
        client.realtime._handleMessage(envelope("booking_created", {{QStringLiteral("booking"), QJsonObject {}}}));
    }

    void listenersWithoutDuplicates()
    {
        RealtimeClient client(QStringLiteral("http://127.0.0.2:1"));
        auto& realtime = client.realtime;
        int created = 0;
        int deleted = 0;
        // The handle is what identifies a listener for adding and removing, so it is kept in a
        // variable and reused below.
        const BookingListener onCreated = makeBookingListener([&](const QJsonObject&) { ++created; });
        const BookingIdListener onDeleted = makeBookingIdListener([&](const QString&) { ++deleted; });
        realtime.addBookingCreatedListener(onCreated);
        realtime.addBookingCreatedListener(onCreated);
        realtime.addBookingDeletedListener(onDeleted);
        realtime.addBookingDeletedListener(onDeleted);
        // Adding the same handle twice keeps one entry, so a screen that registers again is not
        // called twice per event.
        QCOMPARE(realtime.bookingCreatedListeners().size(), 1);
        QCOMPARE(realtime.bookingDeletedListeners().size(), 1);

        // Removing what was never added changes nothing, even an equal-looking callback.
        realtime.removeBookingCreatedListener(makeBookingListener([&](const QJsonObject&) { ++created; }));
        // The lists are separate per event: removing onCreated from the updated list leaves it in
        // the created list.
        realtime.removeBookingUpdatedListener(onCreated);
        QCOMPARE(realtime.bookingCreatedListeners().size(), 1);

        const QString createdFrame = envelope("booking_created", {{QStringLiteral("booking"), QJsonObject {}}});
        const QString deletedFrame = envelope("booking_deleted", {{QStringLiteral("bookingId"), QStringLiteral("b1")}});
        realtime._handleMessage(createdFrame);
        realtime._handleMessage(deletedFrame);
        // One frame, one call, although each handle was added twice.
        QCOMPARE(created, 1);
        QCOMPARE(deleted, 1);

        // One removal is enough after two adds, since adds are not counted. The frames sent
        // afterwards must leave both counters at 1.
        realtime.removeBookingCreatedListener(onCreated);
        realtime.removeBookingDeletedListener(onDeleted);
        realtime._handleMessage(createdFrame);
        realtime._handleMessage(deletedFrame);
        QCOMPARE(created, 1);
        QCOMPARE(deleted, 1);
        QCOMPARE(realtime.bookingCreatedListeners().size(), 0);
    }

    void ownerBoundListenersGoWithTheirOwner()
    {
        RealtimeClient client(QStringLiteral("http://127.0.0.2:1"));
        auto& realtime = client.realtime;
        QStringList log;
        // Allocated on the heap so that the test can end the owner's life in the middle, while the
        // service lives on.
        auto* screen = new QObject;
        realtime.addRoomBookingChangedListener(screen, [&](const QJsonObject&) { log << QStringLiteral("screen"); });
        // The overload taking an owner makes the handle itself and returns it, which is what
        // allows removal before the owner goes.
        const BookingListener early
            = realtime.addBookingUpdatedListener(screen, [&](const QJsonObject&) { log << QStringLiteral("early"); });
        realtime.removeBookingUpdatedListener(early); // an earlier removal by hand is fine
        const QString roomFrame = envelope("room_booking_updated", {{QStringLiteral("roomBooking"), QJsonObject {}}});
        realtime._handleMessage(roomFrame);
        realtime._handleMessage(envelope("booking_updated", {{QStringLiteral("booking"), QJsonObject {}}}));
        // Both frames were handled, so the absence of "early" shows that the manual removal worked
        // and left the owner's other listener in place.
        QCOMPARE(log, QStringList {u"screen"_s});

        // The list is checked right after the delete, with no event loop in between, so the
        // clean-up has to happen within the destructor. It also has to cope with the listener that
        // was already removed by hand.
        delete screen;
        QCOMPARE(realtime.roomBookingChangedListeners().size(), 0);
        realtime._handleMessage(roomFrame);
        // Were the listener still called here, the log would grow to 2.
        QCOMPARE(log.size(), 1);
    }

    void listenerRemovedDuringDispatchIsNotCalled()
    {
        RealtimeClient client(QStringLiteral("http://127.0.0.2:1"));
        auto& realtime = client.realtime;
        QStringList log;
        // Declared ahead of first, whose callback captures it by reference. It is assigned below,
        // before any frame is handled, so the callback sees the real handle when it runs.
        BookingListener second;
        const BookingListener first = makeBookingListener([&](const QJsonObject&) {
            log << QStringLiteral("first");
            realtime.removeBookingApprovedListener(second);
        });
        second = makeBookingListener([&](const QJsonObject&) { log << QStringLiteral("second"); });
        realtime.addBookingApprovedListener(first);
        realtime.addBookingApprovedListener(second);
        realtime._handleMessage(envelope("booking_approved", {{QStringLiteral("booking"), QJsonObject {}}}));
        // A removal takes effect within the round already under way. A screen torn down by an
        // earlier listener is therefore not called for that same message.
        QCOMPARE(log, QStringList {u"first"_s});
    }

    // --- the channel against the real server --------------------------------------

    void handshakeWithTheSession()
    {
        RealtimeClient client(serverBaseUrl());
        signIn(client);
        int connectedHook = 0;
        client.realtime.onConnected = [&] { ++connectedHook; };
        // Created before connect(), so that the server's first frame cannot slip past it.
        QSignalSpy messages(&client.realtime, &RealtimeService::messageReceived);
        test::await(client.realtime.connect());
        QVERIFY(client.realtime.isConnected());
        // Checked without waiting: onConnected has run by the time connect() completes.
        QCOMPARE(connectedHook, 1);
        QVERIFY(client.realtime.isPingRunning());
        QVERIFY(!client.realtime.isReconnectPending());
        // The greeting is a separate frame that may arrive after connect() has finished, hence the
        // waiting comparison.
        QTRY_COMPARE(countOfType(messages, QStringLiteral("connected")), 1);

        // Connecting again while connected does nothing.
        test::await(client.realtime.connect());
        // Still 1, so the second call neither opened a new channel nor announced the old one
        // again.
        QCOMPARE(connectedHook, 1);
    }

    void wrongSessionIsRefused()
    {
        RealtimeClient client(serverBaseUrl());
        // The cookie has the right name, so the client does try to connect; it is the server that
        // turns the unknown session down.
        client.setCookie(QStringLiteral("auth_session=not-a-session"));
        int connectedHook = 0;
        client.realtime.onConnected = [&] { ++connectedHook; };
        // With a 60 s retry the timer stays armed throughout the checks, so isReconnectPending()
        // cannot be caught in the middle of a new attempt.
        client.realtime.setTiming({.ping = 30000ms, .reconnect = 60000ms, .cookieRecheck = 20ms, .handshake = 10000ms});
        test::await(client.realtime.connect());
        QVERIFY(!client.realtime.isConnected());
        QCOMPARE(connectedHook, 0);
        QVERIFY(client.realtime.isReconnectPending());
    }

    void keepAliveIsAnswered()
    {
        RealtimeClient client(serverBaseUrl());
        signIn(client);
        // Set before connect(), so the channel starts out with the 40 ms interval.
        client.realtime.setTiming({.ping = 40ms, .reconnect = 50ms, .cookieRecheck = 20ms, .handshake = 10000ms});
        QSignalSpy messages(&client.realtime, &RealtimeService::messageReceived);
        test::await(client.realtime.connect());
        // Two answers are required because one would not show that the ping repeats.
        QTRY_VERIFY_WITH_TIMEOUT(countOfType(messages, QStringLiteral("pong")) >= 2, 10000);
        QVERIFY(client.realtime.isConnected());
    }

    void reconnectsAfterTheServerComesBack()
    {
        RealtimeClient client(serverBaseUrl());
        signIn(client);
        int connectedHook = 0;
        int disconnectedHook = 0;
        client.realtime.onConnected = [&] { ++connectedHook; };
        client.realtime.onDisconnected = [&] { ++disconnectedHook; };
        test::await(client.realtime.connect());
        QVERIFY(client.realtime.isConnected());

        // Noted before the stop, because the restarted server has to listen on the port the client
        // already uses.
        const quint16 port = m_server.port();
        QCOMPARE(m_server.stop(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!client.realtime.isConnected(), 10000);
        // Losing the server counts as one disconnection, stops the ping and arms the retry.
        QCOMPARE(disconnectedHook, 1);
        QVERIFY(!client.realtime.isPingRunning());
        QVERIFY(client.realtime.isReconnectPending());
        // Attempts against the stopped server keep failing and keep the timer armed.
        QTRY_VERIFY(!client.realtime.isConnected() && client.realtime.isReconnectPending());

        // The client does not sign in again, so reconnecting depends on the restarted server still
        // accepting the earlier session.
        QVERIFY2(startServer(port), m_server.log().constData());
        QTRY_VERIFY_WITH_TIMEOUT(client.realtime.isConnected(), 15000);
        // One call for the first connection and one for the return. The disconnected count stays
        // at 1, so failed attempts in between are not reported as further disconnections.
        QCOMPARE(connectedHook, 2);
        QCOMPARE(disconnectedHook, 1);
        QVERIFY(client.realtime.isPingRunning());
    }

    void signOutClosesTheChannel()
    {
        RealtimeClient client(serverBaseUrl());
        signIn(client);
        int disconnectedHook = 0;
        client.realtime.onDisconnected = [&] { ++disconnectedHook; };
        test::await(client.realtime.connect());
        QVERIFY(client.realtime.isConnected());

        // The cookie goes first. In the other order the 50 ms retry armed by the disconnection
        // could still find the session and open the channel again.
        client.api.clearSessionCookie();
        test::await(client.realtime.disconnect());
        QVERIFY(!client.realtime.isConnected());
        QVERIFY(!client.realtime.isPingRunning());
        QCOMPARE(disconnectedHook, 1);
        // The end of the stream arms the usual retry; without a cookie it opens nothing.
        QVERIFY(client.realtime.isReconnectPending());
        // With no cookie, connect() completes unconnected and leaves the retry armed. The hook
        // count stays at 1, since no open channel was lost.
        test::await(client.realtime.connect());
        QVERIFY(!client.realtime.isConnected());
        QVERIFY(client.realtime.isReconnectPending());
        QCOMPARE(disconnectedHook, 1);
    }

    void serverEventsReachListenersThenHooks()
    {
        // An administrator watches; the demo user books, the administrator
        // approves and deletes: every step arrives as its event.
        RealtimeClient admin(serverBaseUrl());
        signIn(admin);
        // A second client with its own preference file, so the two sessions do not overwrite each
        // other.
        RealtimeClient owner(serverBaseUrl());
        signIn(owner, u"user"_s);

        QStringList log;
        QList<QJsonObject> notifications;
        const auto id = [](const QJsonObject& booking) { return booking.value(u"id"_s).toString(); };
        // The service itself acts as owner, so the listener stays registered for as long as the
        // service exists and no handle has to be kept.
        admin.realtime.addBookingCreatedListener(
            &admin.realtime, [&](const QJsonObject& b) { log << u"created listener "_s + id(b); });
        admin.realtime.onBookingCreated = [&](const QJsonObject& b) { log << u"created hook "_s + id(b); };
        // The status is logged as well, to show that the event carries the booking as it stands
        // after the approval.
        admin.realtime.addBookingApprovedListener(&admin.realtime, [&](const QJsonObject& b) {
            log << u"approved listener "_s + id(b) + u' ' + b.value(u"status"_s).toString();
        });
        admin.realtime.onBookingApproved = [&](const QJsonObject& b) { log << u"approved hook "_s + id(b); };
        admin.realtime.addBookingDeletedListener(
            &admin.realtime, [&](const QString& b) { log << u"deleted listener "_s + b; });
        admin.realtime.onBookingDeleted = [&](const QString& b) { log << u"deleted hook "_s + b; };
        owner.realtime.onNotification = [&](const QJsonObject& n) { notifications << n; };
        test::await(admin.realtime.connect());
        test::await(owner.realtime.connect());
        // Both channels are open before the first request, so no event can be sent ahead of its
        // receiver.
        QVERIFY(admin.realtime.isConnected() && owner.realtime.isConnected());

        const QJsonObject body {
            {u"date"_s, u"2031-03-12"_s}, {u"startTime"_s, u"09:00"_s}, {u"duration"_s, u"ONE_HOUR"_s}};
        // The id comes from the HTTP reply, and the events are then matched against it. They
        // travel over the socket, independently of that reply, so the log is compared with
        // waiting.
        const QString bookingId = id(test::await(owner.api.post(u"/api/bookings"_s, body)));
        QVERIFY(!bookingId.isEmpty());
        QTRY_COMPARE(log, (QStringList {u"created listener "_s + bookingId, u"created hook "_s + bookingId}));

        // Each step compares the whole log, so the lines of the step before have to go first.
        log.clear();
        test::await(admin.api.post(u"/api/bookings/"_s + bookingId + u"/approve"_s, QJsonObject {}));
        QTRY_COMPARE(
            log, (QStringList {u"approved listener "_s + bookingId + u" APPROVED"_s, u"approved hook "_s + bookingId}));
        // The owner hears of the approval through a notification of its own.
        QTRY_VERIFY(!notifications.isEmpty());
        // The last notification is the one examined, since the list has been collecting since the
        // connection opened.
        QCOMPARE(notifications.last().value(u"bookingId"_s).toString(), bookingId);
        QVERIFY(notifications.last().value(u"metadata"_s).isObject());

        log.clear();
        test::await(admin.api.deleteRequest(u"/api/bookings/"_s + bookingId));
        QTRY_COMPARE(log, (QStringList {u"deleted listener "_s + bookingId, u"deleted hook "_s + bookingId}));
        // Neither channel dropped along the way.
        QVERIFY(admin.realtime.isConnected() && owner.realtime.isConnected());
    }

    // --- staged by a scripted /ws server ---------------------------------------

    void handshakeCarriesOnlyTheSessionId()
    {
        test::ScriptedWsServer server(kLoopback2);
        RealtimeClient client(server.baseUrl());
        client.setCookie(QStringLiteral("theme=dark; auth_session=XYZ; lang=en"));
        test::await(client.realtime.connect());
        QVERIFY(client.realtime.isConnected());
        QCOMPARE(server.connectionCount(), 1);
        const test::Handshake handshake = server.handshakes().first();
        QCOMPARE(handshake.url.path(), QStringLiteral("/ws"));
        // The whole query is compared, so neither the other cookies nor the cookie name may appear
        // in it: of the three pairs, only XYZ is sent.
        QCOMPARE(handshake.url.query(), QStringLiteral("sessionId=XYZ"));
        QCOMPARE(handshake.url.port(), server.port());
        // The session travels in the query alone, with no authorization header, cookie header or
        // subprotocol beside it.
        QVERIFY(handshake.authorization.isEmpty());
        QVERIFY(handshake.cookie.isEmpty());
        QVERIFY(handshake.protocols.isEmpty());
    }

    void withoutSessionNoSocketIsOpened_data()
    {
        QTest::addColumn<QString>("cookie");
        QTest::newRow("no cookie") << QString();
        QTest::newRow("cookie without auth_session") << QStringLiteral("theme=dark; lang=en");
    }
    void withoutSessionNoSocketIsOpened()
    {
        QFETCH(QString, cookie);
        test::ScriptedWsServer server(kLoopback2);
        RealtimeClient client(server.baseUrl());
        // For the empty row the cookie is never set, which keeps "no cookie stored" apart from "a
        // cookie without a session".
        if (!cookie.isEmpty())
            client.setCookie(cookie);
        client.realtime.setTiming({.ping = 30000ms, .reconnect = 60000ms, .cookieRecheck = 20ms, .handshake = 10000ms});
        test::await(client.realtime.connect());
        QVERIFY(!client.realtime.isConnected());
        QVERIFY(client.realtime.isReconnectPending());
        // No attempt reached the server, so the missing session was noticed before a socket was
        // opened. The retry is armed all the same, to pick up a later sign-in.
        QCOMPARE(server.connectionCount(), 0);
    }

    void cookieArrivingDuringTheSecondLookIsUsed()
    {
        test::ScriptedWsServer server(kLoopback2);
        RealtimeClient client(server.baseUrl());
        // The second look comes 200 ms after the first, which leaves time to store the cookie in
        // between. The 60 s retry rules out that a later attempt made the connection.
        client.realtime.setTiming(
            {.ping = 30000ms, .reconnect = 60000ms, .cookieRecheck = 200ms, .handshake = 10000ms});
        // Started but not awaited: the first look finds no cookie, and the call is then suspended
        // while the next line stores one.
        auto connecting = client.realtime.connect();
        client.setCookie(QStringLiteral("auth_session=LATE"));
        test::await(std::move(connecting));
        QVERIFY(client.realtime.isConnected());
        QCOMPARE(server.handshakes().first().url.query(), QStringLiteral("sessionId=LATE"));
    }

    void malformedFramesKeepTheChannel()
    {
        test::ScriptedWsServer server(kLoopback2);
        RealtimeClient client(server.baseUrl());
        client.setCookie(QStringLiteral("auth_session=S"));
        QStringList log;
        client.realtime.addBookingCreatedListener(makeBookingListener([&](const QJsonObject& booking) {
            // Logged before the throw, so that the failing message leaves a trace too.
            log << booking.value(QStringLiteral("id")).toString();
            if (booking.value(QStringLiteral("id")).toString() == QStringLiteral("fails"))
                throw std::runtime_error("listener failed");
        }));
        test::await(client.realtime.connect());
        QVERIFY(client.realtime.isConnected());
        // The first four frames must leave no log line: two are not envelopes, one lacks its
        // booking and one has a numeric id. A socket delivers in order, so when b1 shows up all
        // the frames before it have been handled.
        server.send(QStringLiteral("not json at all"));
        server.send(QStringLiteral("[1,2,3]"));
        server.send(QStringLiteral(R"({"type":"booking_created","data":{}})"));
        server.send(QStringLiteral(R"({"type":"booking_deleted","data":{"bookingId":42}})"));
        server.send(QStringLiteral(R"({"type":"booking_created","data":{"booking":{"id":"fails"}}})"));
        server.send(QStringLiteral(R"({"type":"booking_created","data":{"booking":{"id":"b1"}}})"));
        QTRY_COMPARE(log, (QStringList {u"fails"_s, u"b1"_s}));
        QVERIFY(client.realtime.isConnected());
        // isConnected() alone could hide a drop followed by the 50 ms retry. A connection count of
        // 1 shows that it is still the first socket.
        QCOMPARE(server.openCount(), 1);
        QCOMPARE(server.connectionCount(), 1);
    }

    void pingsWhileConnected()
    {
        test::ScriptedWsServer server(kLoopback2);
        RealtimeClient client(server.baseUrl());
        client.setCookie(QStringLiteral("auth_session=S"));
        client.realtime.setTiming({.ping = 30ms, .reconnect = 60000ms, .cookieRecheck = 20ms, .handshake = 10000ms});
        test::await(client.realtime.connect());
        // At least two frames show that the timer repeats; each is then compared as exact text.
        QTRY_VERIFY(server.received().size() >= 2);
        for (const QString& frame : server.received())
            QCOMPARE(frame, QStringLiteral(R"({"type":"ping"})"));
    }

    void overlappingConnectsLeaveOneSocket()
    {
        test::ScriptedWsServer server(kLoopback2);
        RealtimeClient client(server.baseUrl());
        client.setCookie(QStringLiteral("auth_session=S"));
        int connectedHook = 0;
        client.realtime.onConnected = [&] { ++connectedHook; };
        // Both calls are started before either is awaited, so the second begins while the first is
        // still unfinished.
        auto first = client.realtime.connect();
        auto second = client.realtime.connect();
        test::await(std::move(first));
        test::await(std::move(second));
        QVERIFY(client.realtime.isConnected());
        // Both calls complete, but the channel is announced only once.
        QCOMPARE(connectedHook, 1);
        // Waits for the number of open sockets to settle at 1, so a surplus socket may take a
        // moment to close.
        QTRY_COMPARE(server.openCount(), 1);
        // Nothing is left that could open another one.
        QVERIFY(!client.realtime.isReconnectPending());
        // A further call finds the channel open and adds no socket.
        test::await(client.realtime.connect());
        QCOMPARE(server.openCount(), 1);
    }

    void disconnectDuringTheHandshakeLeavesNoSocket()
    {
        test::ScriptedWsServer server(kLoopback2);
        RealtimeClient client(server.baseUrl());
        client.setCookie(QStringLiteral("auth_session=S"));
        int connectedHook = 0;
        client.realtime.onConnected = [&] { ++connectedHook; };
        auto connecting = client.realtime.connect();
        // The disconnect runs to its end while connect() is still unfinished. The pending call has
        // to notice this when it resumes; otherwise it would bring up a channel nobody wants.
        test::await(client.realtime.disconnect());
        test::await(std::move(connecting));
        QVERIFY(!client.realtime.isConnected());
        QCOMPARE(connectedHook, 0);
        // No stream was ever established, so no retry is armed, unlike when an open channel is
        // closed.
        QVERIFY(!client.realtime.isReconnectPending());
        QTRY_COMPARE(server.openCount(), 0);
    }

    void serverCloseRunsTheDisconnectionHandling()
    {
        test::ScriptedWsServer server(kLoopback2);
        RealtimeClient client(server.baseUrl());
        client.setCookie(QStringLiteral("auth_session=S"));
        int disconnectedHook = 0;
        client.realtime.onDisconnected = [&] { ++disconnectedHook; };
        test::await(client.realtime.connect());
        QVERIFY(client.realtime.isConnected());
        // The client did not ask for this close, so it must be handled as a loss: hook, then
        // retry.
        server.closeAll();
        // The 50 ms retry reconnects to the same server.
        QTRY_VERIFY(server.connectionCount() == 2 && client.realtime.isConnected());
        // One close, one call; the successful reconnection adds none.
        QCOMPARE(disconnectedHook, 1);
        // The server has seen two connections, of which only the new one is open.
        QTRY_COMPARE(server.openCount(), 1);
    }
};

// The test class is declared in this .cpp file, so its moc output has to be included after it;
// without that include the class lacks its meta-object code and the program does not link.
NIMBREL_TEST_GUILESS_MAIN(TestRealtimeService)
#include "tst_realtime_service.moc"
