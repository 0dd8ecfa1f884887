// ApiService against a loopback server that sends exactly the bytes of each case.

#include "await.h"
#include "models/booking.h"
#include "scripted_client.h"
#include "scripted_http_server.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/api_service_records.h"
#include "services/conditional_cache.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "test_main.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <QCoro/QCoroTask>

#include <functional>

using namespace nimbrel;
using test::ScriptedHttpServer;

namespace {

using Client = test::ScriptedClient;

// A caller as the app's own are written: waits for a request and, when it
// fails, forgets the session the way a failed sign-in check does.
struct Caller {
    // Set after the try block, so it turns true on success and after a caught NetworkException
    // alike. An exception of another kind would skip it, and the waiting test would see false.
    bool done = false;
    // Stays empty when the call succeeds, so a test can tell a normal end from a caught failure.
    QString failure;
};
// Keeps raw pointers across a suspension, so the Caller must outlive the coroutine and the service
// must still exist when the catch block runs. That is why a service being destroyed has to resume
// its callers before its members are gone.
QCoro::Task<> callAndForgetOnFailure(ApiService* api, Caller* caller)
{
    try {
        // A QCoro task starts running when it is created, so the request is under way before the
        // co_await below. Holding the task in a local keeps it alive while this coroutine is
        // suspended.
        auto me = api->get(QStringLiteral("/api/auth/me"));
        co_await std::move(me);
    } catch (const NetworkException& e) {
        caller->failure = e.text();
        // This is the reaction that could wipe the stored session during a shutdown;
        // shutdownEndsRequestsInFlight checks at its end that the stored cookie outlives it.
        api->clearSessionCookie();
    }
    caller->done = true;
}

// The exception's kind and text, or ("ok", "") when the call succeeded.
template <class T> std::pair<QString, QString> outcome(QCoro::Task<T> task)
{
    // Handlers are tried from top to bottom and the first match wins, so a type derived from
    // another has to stand above it; moving one could change the kind a test sees. An exception
    // that matches none of them leaves the function and fails the test.
    try {
        test::await(std::move(task));
        return {QStringLiteral("ok"), QString()};
    } catch (const UnauthorizedException& e) {
        return {QStringLiteral("unauthorized"), e.text()};
    } catch (const ApiException& e) {
        return {QStringLiteral("api"), e.text()};
    } catch (const TimeoutException& e) {
        return {QStringLiteral("timeout"), e.text()};
    } catch (const NetworkException& e) {
        return {QStringLiteral("network"), e.text()};
    } catch (const JsonFormatException& e) {
        return {QStringLiteral("json"), e.text()};
    }
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row when a slot of the same name
// ending in _data exists. The slots share no members: each builds its own client, service or
// cache, so cookies and kept answers cannot leak from one case to the next.
class TestApiService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void setCookieRule_data()
    {
        // The input is several Set-Cookie values joined by commas, and the hard part is telling a
        // joining comma from one inside a date. In the first row the text after "Wed," is " 21 Oct
        // 2026 07:28:00 GMT", which has no name and equals sign, so it starts no cookie, while
        // ",b=2" does. Attributes after a semicolon are dropped, and the pairs are joined again
        // with "; " as a Cookie header needs.
        QTest::addColumn<QString>("joined");
        QTest::addColumn<QString>("expected"); // empty: no cookie taken
        QTest::newRow("two cookies, comma in a date")
            << "a=1; Path=/; HttpOnly,b=2; Expires=Wed, 21 Oct 2026 07:28:00 GMT"
            << "a=1; b=2";
        QTest::newRow("blank after the comma") << "a=1, b=2; Max-Age=10"
                                               << "a=1; b=2";
        QTest::newRow("one cookie") << "sid=abc; SameSite=Lax"
                                    << "sid=abc";
        // The part before the first semicolon is empty, so there is no name to take.
        QTest::newRow("attributes only") << ";Path=/"
                                         << "";
        // An empty value still counts as a cookie, which differs from the row above, where there
        // is no pair at all.
        QTest::newRow("empty value kept") << "a=; Path=/"
                                          << "a=";
        // Names hold any token character, not only letters, digits and "_".
        QTest::newRow("hyphenated name after a cookie without attributes") << "auth_session=abc,XSRF-TOKEN=t1; Path=/"
                                                                           << "auth_session=abc; XSRF-TOKEN=t1";
        // The blank before d'e! is skipped, while quotes, dots and exclamation marks remain part
        // of the name.
        QTest::newRow("names with dots, quotes and prefixes") << "a=1,__Host-b.c=2, d'e!=3"
                                                              << "a=1; __Host-b.c=2; d'e!=3";
    }
    void setCookieRule()
    {
        QFETCH(QString, joined);
        QFETCH(QString, expected);
        // value_or turns "no cookie" into an empty string, so a row that expects an empty string
        // passes for nullopt.
        QCOMPARE(ApiService::parseSetCookie(joined).value_or(QString()), expected);
    }

    // A GET answered with a strong ETag is asked again with If-None-Match,
    // and a 304 gives the kept answer; a changed answer replaces it; another
    // session, a weak tag and other verbs never use it.
    void conditionalGets()
    {
        Client c;
        // Header names are looked up in lower case. An absent header reads as an empty array, so
        // comparing with QByteArray() checks that no tag was offered.
        const auto ifNoneMatch = [&c] { return c.server.lastRequest().headers.value("if-none-match"); };
        // toInt gives 0 for a missing key, and no case here expects 0, so a lost body cannot pass
        // as a right answer.
        const auto a = [](const QJsonObject& o) { return o.value(QStringLiteral("a")).toInt(); };
        const QString list = QStringLiteral("/api/bookings?month=2026-12");
        test::await(c.api.setSessionCookie(QStringLiteral("auth_session=one")));

        c.server.respond(200, R"({"a":1})", {"ETag: \"v1\""});
        QCOMPARE(a(test::await(c.api.get(list))), 1);
        QCOMPARE(ifNoneMatch(), QByteArray());
        c.server.respond(304, "", {"ETag: \"v1\""});
        // The 304 has no body, so the 1 can come only from the answer kept by the first call.
        QCOMPARE(a(test::await(c.api.get(list))), 1);
        QCOMPARE(ifNoneMatch(), QByteArray("\"v1\""));
        // Another path has its own answer.
        c.server.respond(200, R"({"a":7})");
        // The two paths differ only in the month, so the empty tag shows that the query string is
        // part of what tells kept answers apart.
        QCOMPARE(a(test::await(c.api.get(QStringLiteral("/api/bookings?month=2027-01")))), 7);
        QCOMPARE(ifNoneMatch(), QByteArray());
        c.server.respond(200, R"({"a":2})", {"ETag: \"v2\""});
        // The old tag is still offered here, since the client cannot know yet that the list
        // changed. The 200 then replaces both the body and the tag, as the next request shows by
        // sending v2.
        QCOMPARE(a(test::await(c.api.get(list))), 2);
        QCOMPARE(ifNoneMatch(), QByteArray("\"v1\""));
        // This 304 carries no ETag, and the kept answer must serve all the same.
        c.server.respond(304, "");
        QCOMPARE(a(test::await(c.api.get(list))), 2);
        QCOMPARE(ifNoneMatch(), QByteArray("\"v2\""));
        // Not for writes.
        c.server.respond(200, "{}");
        // Uses the same path as the kept GET answer, so the missing header is due to the verb and
        // not to an unknown path.
        test::await(c.api.post(list, {}));
        QCOMPARE(ifNoneMatch(), QByteArray());

        // Another session: nothing kept is offered.
        test::await(c.api.setSessionCookie(QStringLiteral("auth_session=two")));
        c.server.respond(200, R"({"a":3})", {"ETag: W/\"weak\""});
        // The path still had a v2 answer under the first session, so the empty tag shows that
        // changing the cookie put it out of use.
        QCOMPARE(a(test::await(c.api.get(list))), 3);
        QCOMPARE(ifNoneMatch(), QByteArray());
        // A weak tag is not kept.
        c.server.respond(200, R"({"a":4})");
        // This request would offer the weak tag if the answer before it had been kept.
        QCOMPARE(a(test::await(c.api.get(list))), 4);
        QCOMPARE(ifNoneMatch(), QByteArray());
    }

    // An unchanged booking list (a 304, or a 200 with the kept tag) gives the
    // records read from it before instead of reading the bytes again; a new
    // tag or another session reads the new answer.
    void unchangedBookingListsAreNotReadAgain()
    {
        Client c;
        test::await(c.api.setSessionCookie(QStringLiteral("auth_session=one")));
        const auto month = QStringLiteral("2026-12");
        // A list of bookings with these ids.
        const auto list = [](std::initializer_list<const char*> ids) {
            // The ids are the only part that varies, so a test can tell from them which answer the
            // records were read from.
            QByteArrayList items;
            for (const char* id : ids)
                items << "{\"id\":\"" + QByteArray(id)
                        + "\",\"date\":\"2026-12-10T00:00:00.000Z\",\"startTime\":\"14:00\",\"duration\":\"TWO_HOURS\","
                          "\"status\":\"CREATED\",\"createdAt\":\"2026-12-01T12:30:00.000Z\","
                          "\"updatedAt\":\"2026-12-02T08:00:00Z\"}";
            return QByteArray("{\"bookings\":[" + items.join(',') + "]}");
        };
        c.server.respond(200, list({"b1"}), {"ETag: \"v1\""});
        // QList shares its data between copies, so equal constData pointers mean the same records.
        // Holding this list to the end of the test matters: if it were freed, a new reading could
        // land at the same address and pass by chance. constData is used because it never
        // detaches, while data() could make a private copy.
        const QList<Booking> first = test::await(c.api.getBookings(month));
        QCOMPARE(first.size(), 1);
        c.server.respond(304, "", {"ETag: \"v1\""});
        const QList<Booking> again = test::await(c.api.getBookings(month));
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.constData(), first.constData()); // the same records, not a new reading
        // The server sends the full body again, but the tag is the one already kept, so the
        // records read earlier are returned.
        c.server.respond(200, list({"b1"}), {"ETag: \"v1\""});
        QCOMPARE(test::await(c.api.getBookings(month)).constData(), first.constData());

        c.server.respond(200, list({"b2", "b3"}), {"ETag: \"v2\""});
        const QList<Booking> changed = test::await(c.api.getBookings(month));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.first().id, QStringLiteral("b2"));
        c.server.respond(304, "");
        // Again a 304 without a tag: the records now kept belong to v2, not to the first list.
        QCOMPARE(test::await(c.api.getBookings(month)).constData(), changed.constData());

        // Nothing read for one session stands for another's answer.
        test::await(c.api.setSessionCookie(QStringLiteral("auth_session=two")));
        // The tag is the same as the one kept for the first session, but the body differs.
        // Matching records by tag alone would give b2 and b3 here instead of b4.
        c.server.respond(200, list({"b4"}), {"ETag: \"v2\""});
        const QList<Booking> theirs = test::await(c.api.getBookings(month));
        QCOMPARE(theirs.size(), 1);
        QCOMPARE(theirs.first().id, QStringLiteral("b4"));
    }

    // The kept answers: the least recently used goes first, by count and by
    // bytes; weak or missing tags and bodies over the budget are not kept.
    void conditionalCacheBounds()
    {
        // Room for two entries and 100 bytes. An entry costs its body and its tag, quotes
        // included, as the sums further down show: 10 bytes of body and a 3 byte tag make 13.
        ConditionalCache cache(2, 100);
        cache.store(QStringLiteral("a"), {"\"1\"", "application/json", QByteArray(10, 'a')});
        cache.store(QStringLiteral("b"), {"\"2\"", "application/json", QByteArray(10, 'b')});
        // A lookup counts as use. Without this call a would be the oldest entry, and storing c
        // would push it out instead of b.
        QVERIFY(cache.find(QStringLiteral("a"))); // a is now the most recent
        cache.store(QStringLiteral("c"), {"\"3\"", "application/json", QByteArray(10, 'c')});
        QVERIFY(cache.find(QStringLiteral("a")));
        QVERIFY(!cache.find(QStringLiteral("b")));
        QCOMPARE(cache.size(), 2);
        // This entry costs 90 + 3 = 93 bytes. Even one earlier entry of at least 13 would bring
        // the total to 106, over the limit of 100, so both have to go.
        cache.store(QStringLiteral("d"), {"\"4\"", "", QByteArray(90, 'd')});
        QCOMPARE(cache.size(), 1); // the bytes budget pushed both others out
        QVERIFY(cache.bytes() <= 100);
        // The body alone is larger than the whole budget, so no eviction could make room for it.
        cache.store(QStringLiteral("e"), {"\"5\"", "", QByteArray(200, 'e')});
        QVERIFY(!cache.find(QStringLiteral("e")));
        // The new answer cannot be kept, but the one stored under d is out of date by now, so it
        // must not stay either.
        cache.store(QStringLiteral("d"), {"W/\"4\"", "", QByteArray(5, 'd')});
        QVERIFY(!cache.find(QStringLiteral("d"))); // a weak tag also drops the old answer
        cache.store(QStringLiteral("f"), {"", "", QByteArray(5, 'f')});
        QVERIFY(!cache.find(QStringLiteral("f")));
        QCOMPARE(cache.size(), 0);
        // The byte count has to return to zero along with the entries; a leftover would shrink the
        // room for later answers.
        QCOMPARE(cache.bytes(), 0);

        // Records read from an answer go with it and count in the budget.
        cache.store(QStringLiteral("g"), {"\"7\"", "", QByteArray(10, 'g')});
        cache.store(QStringLiteral("h"), {"\"8\"", "", QByteArray(10, 'h')});
        // The tag names the answer the records were read from. When it is not the tag kept under
        // that key, the records are ignored, so a slow reading of an old answer cannot attach
        // itself to a newer one.
        cache.keepRecords(QStringLiteral("g"), "\"other\"", 1, 10); // not for that answer
        QVERIFY(!cache.records(QStringLiteral("g"), "\"7\"").has_value());
        // The last argument is the cost of the records in bytes, given by the caller, since the
        // cache cannot measure what a std::any holds.
        cache.keepRecords(QStringLiteral("g"), "\"7\"", 42, 30);
        // any_cast throws when the value is empty or of another type, so this line also checks
        // that the records came back as stored.
        QCOMPARE(std::any_cast<int>(cache.records(QStringLiteral("g"), "\"7\"")), 42);
        QVERIFY(!cache.records(QStringLiteral("g"), "\"8\"").has_value());
        // g costs 10 + 3 plus 30 for its records, and h costs 10 + 3, which makes 56.
        QCOMPARE(cache.bytes(), 10 + 3 + 30 + 10 + 3);
        // 56 + 60 = 116 is over 100. Dropping g frees 43 and leaves 73, so h keeps both its answer
        // and its records.
        cache.keepRecords(QStringLiteral("h"), "\"8\"", 43, 60); // over the budget: the older entry goes
        QVERIFY(!cache.find(QStringLiteral("g")));
        QCOMPARE(std::any_cast<int>(cache.records(QStringLiteral("h"), "\"8\"")), 43);
        // Replacing the answer drops the records read from the old one together with their 60
        // bytes, so the total falls from 73 to 13.
        cache.store(QStringLiteral("h"), {"\"9\"", "", QByteArray(10, 'h')});
        QVERIFY(!cache.records(QStringLiteral("h"), "\"9\"").has_value()); // a new answer has none yet
        QCOMPARE(cache.bytes(), 13);
    }

    // Real headers: two Set-Cookie lines become one cookie, stored too.
    void cookiesFromResponsesReplaceEarlierOnes()
    {
        Client c;
        c.server.respond(
            200, "{}", {"Set-Cookie: a=1; Path=/; HttpOnly", "Set-Cookie: b=2; Expires=Wed, 21 Oct 2026 07:28:00 GMT"});
        QCOMPARE(outcome(c.api.get(QStringLiteral("/api/x"))).first, QStringLiteral("ok"));
        QCOMPARE(c.api.sessionCookie().value_or(QString()), QStringLiteral("a=1; b=2"));
        // Compared at once, without waiting: for a GET the cookie is already in the store when the
        // call returns. patchAndDeleteStoreWithoutWaiting shows the other case.
        QCOMPARE(c.prefs.readString(TokenStorage::kSessionCookieKey).value_or(QString()), QStringLiteral("a=1; b=2"));

        c.server.respond(200, "{}", {"Set-Cookie: a=1"});
        // Starts from two cookies so that the answer's single one shows the rule: the new header
        // replaces the whole session value, and nothing is merged by name.
        test::await(c.api.setSessionCookie(QStringLiteral("a=0; b=2")));
        QCOMPARE(outcome(c.api.post(QStringLiteral("/api/x"), {})).first, QStringLiteral("ok"));
        QCOMPARE(c.api.sessionCookie().value_or(QString()), QStringLiteral("a=1")); // b is gone

        c.server.respond(200, "{}");
        QCOMPARE(outcome(c.api.get(QStringLiteral("/api/x"))).first, QStringLiteral("ok"));
        QCOMPARE(c.api.sessionCookie().value_or(QString()), QStringLiteral("a=1")); // no set-cookie: unchanged
        QCOMPARE(c.server.lastRequest().headers.value("cookie"), QByteArray("a=1"));
    }

    void cookieTakenFromFailuresToo()
    {
        Client c;
        c.server.respond(401, "{}", {"Set-Cookie: sid=gone; Max-Age=0"});
        QCOMPARE(outcome(c.api.get(QStringLiteral("/api/auth/me"))).first, QStringLiteral("unauthorized"));
        // The call threw, yet the cookie was taken, so reading Set-Cookie does not depend on the
        // status. Max-Age is dropped like other attributes and does not remove the value.
        QCOMPARE(c.api.sessionCookie().value_or(QString()), QStringLiteral("sid=gone"));
    }

    void patchAndDeleteStoreWithoutWaiting()
    {
        Client c;
        c.server.respond(200, "{}", {"Set-Cookie: p=1"});
        QCOMPARE(outcome(c.api.patch(QStringLiteral("/api/x"), {})).first, QStringLiteral("ok"));
        QCOMPARE(c.api.sessionCookie().value_or(QString()), QStringLiteral("p=1")); // memory at once
        // QTRY_COMPARE runs the event loop until the value appears or its time is up. A plain
        // compare could look before the write, which this call does not wait for, has finished.
        QTRY_COMPARE(c.prefs.readString(TokenStorage::kSessionCookieKey).value_or(QString()), QStringLiteral("p=1"));
        c.server.respond(200, "", {"Set-Cookie: d=1"});
        QCOMPARE(outcome(c.api.deleteRequest(QStringLiteral("/api/x/1"))).first, QStringLiteral("ok"));
        QCOMPARE(c.server.lastRequest().method, QByteArray("DELETE"));
        QTRY_COMPARE(c.prefs.readString(TokenStorage::kSessionCookieKey).value_or(QString()), QStringLiteral("d=1"));
    }

    void requestShape()
    {
        Client c;
        // Written straight to the store before the first request, because the service loads the
        // cookie when it first needs it. Writing it after that request would have no effect, as
        // the later part of this test checks.
        c.prefs.writeString(TokenStorage::kSessionCookieKey, QStringLiteral("sid=stored"));
        test::await(c.api.post(
            QStringLiteral("/api/bookings?month=2026-12&status=CREATED"), QJsonObject {{QStringLiteral("k"), 1}}));
        const auto r = c.server.lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, QByteArray("/api/bookings?month=2026-12&status=CREATED"));
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(r.headers.value("cookie"), QByteArray("sid=stored")); // loaded by initialize
        QVERIFY(!r.headers.contains("authorization"));
        // Compared as parsed objects, so spacing and key order in the sent text do not matter.
        QCOMPARE(QJsonDocument::fromJson(r.body).object(), (QJsonObject {{QStringLiteral("k"), 1}}));
        QVERIFY(c.api.isInitialized());

        // The store is read once: a value written there later does not reach the header.
        c.prefs.writeString(TokenStorage::kSessionCookieKey, QStringLiteral("sid=later"));
        test::await(c.api.get(QStringLiteral("/api/x")));
        QCOMPARE(c.server.lastRequest().headers.value("cookie"), QByteArray("sid=stored"));

        // Clearing has to work in both places: the key is removed from the store, and the next
        // request has no Cookie header at all rather than an empty one.
        test::await(c.api.setSessionCookie(std::nullopt));
        QVERIFY(!c.prefs.readString(TokenStorage::kSessionCookieKey));
        test::await(c.api.get(QStringLiteral("/api/x")));
        QVERIFY(!c.server.lastRequest().headers.contains("cookie"));
    }

    void responses_data()
    {
        // Each row is one answer and the way a GET must report it: the kind is a name given by
        // outcome, and the text is the message. An empty text on a failing row means that only the
        // kind is checked.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text"); // for "ok": the returned object as compact JSON
        const QByteArray json = "application/json";
        QTest::newRow("object") << 200 << json << QByteArray(R"({"a":1})") << "ok"
                                << R"({"a":1})";
        // The call returns a QJsonObject, so a top-level array is wrapped under "data"; a bare
        // number, as in the scalar row below, is refused instead.
        QTest::newRow("array under data") << 200 << json << QByteArray("[1,2]") << "ok"
                                          << R"({"data":[1,2]})";
        QTest::newRow("empty body") << 204 << json << QByteArray() << "ok"
                                    << "{}";
        QTest::newRow("scalar body") << 200 << json << QByteArray("3") << "json"
                                     << "";
        QTest::newRow("not json") << 200 << json << QByteArray("<html>") << "json"
                                  << "";
        QTest::newRow("error text") << 400 << json << QByteArray(R"({"error":"Date is in the past"})") << "api"
                                    << "Date is in the past";
        QTest::newRow("error object with message")
            << 409 << json << QByteArray(R"({"error":{"message":"Already approved"}})") << "api"
            << "Already approved";
        // With no message to show, the error object itself becomes the text as compact JSON, so
        // its code is not lost.
        QTest::newRow("error object without message") << 500 << json << QByteArray(R"({"error":{"code":7}})") << "api"
                                                      << R"({"code":7})";
        QTest::newRow("error number") << 400 << json << QByteArray(R"({"error":42})") << "api"
                                      << "42";
        QTest::newRow("message only") << 403 << json << QByteArray(R"({"message":"Only managers"})") << "api"
                                      << "Only managers";
        // A null error counts as absent, and the lookup goes on to "message".
        QTest::newRow("null error, message") << 400 << json << QByteArray(R"({"error":null,"message":"m"})") << "api"
                                             << "m";
        QTest::newRow("empty object") << 400 << json << QByteArray("{}") << "api"
                                      << "Unknown error";
        // An empty body and an empty object give different texts: "Request failed" when nothing
        // came, "Unknown error" when JSON came without an error or message.
        QTest::newRow("empty error body") << 502 << json << QByteArray() << "api"
                                          << "Request failed";
        // The body is parsed before the status is turned into an ApiException, so a proxy's HTML
        // page is reported as a JSON failure even with a 502.
        QTest::newRow("error body not json")
            << 502 << QByteArray("text/html") << QByteArray("<h1>Bad gateway</h1>") << "json"
            << "";
        QTest::newRow("error array") << 400 << json << QByteArray("[1]") << "api"
                                     << "Unknown error";
        // The server's own message is not used for a 401; the text is fixed, with or without a
        // body.
        QTest::newRow("401 with a message")
            << 401 << json << QByteArray(R"({"error":"Session expired"})") << "unauthorized"
            << "Unauthorized";
        QTest::newRow("401 empty") << 401 << json << QByteArray() << "unauthorized"
                                   << "Unauthorized";
        QTest::newRow("json without charset is UTF-8")
            << 400 << json << QByteArray("{\"error\":\"S\xc3\xa3o\"}") << "api" << QString::fromUtf8("S\xc3\xa3o");
        // The same letter as in the row above, here as the single byte E3. Read as UTF-8 it would
        // be malformed, so the row passes only if the charset in the header is used.
        QTest::newRow("named charset") << 400 << QByteArray("application/json; charset=iso-8859-1")
                                       << QByteArray("{\"error\":\"S\xe3o\"}") << "api"
                                       << QString::fromUtf8("S\xc3\xa3o");
        // C3 A9 is one letter in UTF-8 but two in Latin-1, and the expected text holds those two.
        // The row also shows that a text/plain body is still parsed as JSON.
        QTest::newRow("other type without charset is Latin-1")
            << 400 << QByteArray("text/plain") << QByteArray("{\"error\":\"\xc3\xa9\"}") << "api"
            << QString::fromUtf8("\xc3\x83\xc2\xa9");
    }
    void responses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        Client c;
        c.server.respond(status, body, {"Content-Type: " + contentType});
        // Successful rows call get directly, because outcome throws the returned object away. An
        // unexpected exception here leaves the slot and fails the row.
        if (kind == QLatin1String("ok")) {
            const QJsonObject result = test::await(c.api.get(QStringLiteral("/api/x")));
            QCOMPARE(QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)), text);
            return;
        }
        const auto [gotKind, gotText] = outcome(c.api.get(QStringLiteral("/api/x")));
        QCOMPARE(gotKind, kind);
        if (!text.isEmpty())
            QCOMPARE(gotText, text);
    }

    // A list answer comes back the same, and a faulty record fails with the
    // same text, whether it is read at once or (when large) on a worker thread.
    void bookingListsOfEverySize_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("faultyLast");
        QTest::newRow("small, read at once") << 3 << false;
        QTest::newRow("large, read on a worker") << 2500 << false;
        QTest::newRow("small, a faulty record") << 3 << true;
        QTest::newRow("large, a faulty record") << 2500 << true;
    }
    void bookingListsOfEverySize()
    {
        QFETCH(int, count);
        QFETCH(bool, faultyLast);
        QByteArray body = "{\"bookings\":[";
        for (int i = 0; i < count; ++i) {
            // Only the last record is bad, so the reader has to get through the others first.
            const bool faulty = faultyLast && i == count - 1;
            // The day runs from 10 to 27 (i = 17 gives 27, i = 18 gives 10 again), so it has two
            // digits and is valid in March for any count. The fault is the hour 25 in createdAt.
            body += (i ? "," : "")
                + QStringLiteral(R"({"id":"b%1","date":"2026-03-%2T00:00:00.000Z","startTime":"14:00",)"
                                 R"("duration":"TWO_HOURS","status":"APPROVED","companyName":"Company %1 of the list",)"
                                 R"("createdAt":"2026-03-01T%3:30:00.000Z","updatedAt":"2026-03-02T08:00:00Z"})")
                      .arg(i)
                      .arg(10 + i % 18)
                      .arg(faulty ? 25 : 12)
                      .toUtf8();
        }
        body += "]}";
        // Guards the row names: the body has to be under the threshold for 3 records and at or
        // over it for 2500. If the threshold moves past either size, this fails instead of letting
        // both rows test the same path.
        QCOMPARE(body.size() >= kReadOffThreadFrom, count > 100);

        // Turns a reading into a pair of list and error text, so that the direct and the networked
        // reading can be compared the same way whether they succeed or throw.
        const auto read = [](const std::function<QList<Booking>()>& reading) -> std::pair<QList<Booking>, QString> {
            try {
                return {reading(), QString()};
            } catch (const ClientException& e) {
                return {{}, e.text()};
            }
        };
        // The reference result: the same bytes read directly on this thread, with no request and
        // no worker.
        const auto expected
            = read([&] { return ApiService::readBookingList(QByteArrayLiteral("application/json"), body); });
        // Checks the reference itself first. If it failed on good data, the comparisons below
        // could pass with two equal errors.
        QCOMPARE(expected.second.isEmpty(), !faultyLast);
        Client c;
        c.server.respond(200, body, {"Content-Type: application/json"});
        const auto got = read([&] { return test::await(c.api.getBookings()); });
        QCOMPARE(got.second, expected.second);
        // One faulty record fails the whole list; no partial result comes back.
        QCOMPARE(got.first.size(), faultyLast ? 0 : count);
        QVERIFY(got.first == expected.first);
    }

    void silentServerTimesOut()
    {
        Client c;
        // Short limits for each of the three timeouts, so the test ends soon whichever of them
        // covers the wait for an answer.
        c.api.setTimeouts(
            {std::chrono::milliseconds(300), std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
        c.server.neverAnswer();
        const auto [kind, text] = outcome(c.api.get(QStringLiteral("/api/x")));
        QCOMPARE(kind, QStringLiteral("timeout"));
        QVERIFY(text.startsWith(QStringLiteral("TimeoutException")));
    }

    void refusedConnectionIsANetworkFailure()
    {
        QTemporaryDir dir;
        // Built by hand, since no server is wanted. The service points to the token storage, which
        // points to the preferences, and locals are destroyed in reverse order, so each object
        // outlives the one that uses it.
        PreferenceStore prefs(dir.filePath(QStringLiteral("p.ini")));
        TokenStorage tokens(nullptr, &prefs);
        // Relies on nothing listening on port 9 of this machine, so the connection is refused at
        // once instead of timing out.
        ApiService api(QStringLiteral("http://127.0.0.1:9"), &tokens);
        const auto [kind, text] = outcome(api.get(QStringLiteral("/api/auth/me")));
        QCOMPARE(kind, QStringLiteral("network"));
        QVERIFY(text.contains(QStringLiteral("refused"), Qt::CaseInsensitive));
    }

    void uploadsAreOneFilePart_data()
    {
        QTest::addColumn<bool>("avatar");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("partType");
        // The extension is matched without regard to case.
        QTest::newRow("avatar png") << true << "me.PNG" << QByteArray("image/png");
        // The fallback depends on the kind of upload: an unknown avatar type is sent as JPEG, an
        // unknown attachment as plain bytes.
        QTest::newRow("avatar unknown") << true << "me.tiff" << QByteArray("image/jpeg");
        QTest::newRow("attachment docx")
            << false << "plan.docx"
            << QByteArray("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
        // A name without a dot is taken as the extension itself, so "pdf" still gets the PDF type.
        QTest::newRow("attachment no dot") << false << "pdf" << QByteArray("application/pdf");
        QTest::newRow("attachment unknown") << false << "notes.md" << QByteArray("application/octet-stream");
        QTest::newRow("quote in name") << false << "a\"b\r\n.txt" << QByteArray("text/plain");
    }
    void uploadsAreOneFilePart()
    {
        QFETCH(bool, avatar);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, partType);
        Client c;
        test::await(c.api.setSessionCookie(QStringLiteral("sid=1")));
        c.server.respond(200, R"({"url":"/uploads/x"})", {"Set-Cookie: ignored=1"});
        // The length is given because the data is raw bytes: 89 and the nine characters after it
        // make 10. The first byte is not valid UTF-8 on its own, so a body passed through a string
        // would be changed.
        const QByteArray bytes("\x89PNG-bytes", 10);
        const QJsonObject r
            = test::await(avatar ? c.api.uploadAvatar(bytes, fileName) : c.api.uploadAttachment(bytes, fileName));
        QCOMPARE(r.value(QStringLiteral("url")).toString(), QStringLiteral("/uploads/x"));
        const auto req = c.server.lastRequest();
        QCOMPARE(req.target, avatar ? QByteArray("/api/upload/avatar") : QByteArray("/api/upload/attachment"));
        QVERIFY(req.headers.value("content-type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(req.headers.value("accept"), QByteArray("application/json"));
        QCOMPARE(req.headers.value("cookie"), QByteArray("sid=1"));
        QVERIFY(req.body.contains("name=\"file\""));
        // The line break is part of the search, so a longer type that merely begins with the
        // expected one does not match.
        QVERIFY(req.body.contains(QByteArray("Content-Type: " + partType + "\r\n")));
        QVERIFY(req.body.contains(bytes));
        // Counts the parts: one Content-Disposition line means the file is the only one.
        QCOMPARE(req.body.count("Content-Disposition"), 1);
        QVERIFY(!req.body.contains("b\r\n.txt")); // no header injection through the name
        QCOMPARE(c.api.sessionCookie().value_or(QString()), QStringLiteral("sid=1")); // uploads take no cookie
    }

    // Shutting down with a request in flight ends its caller at once, with a
    // cancellation it can tell from other failures, before the service is
    // gone; the stored session survives the caller's reaction; nothing new is
    // sent afterwards. (A wait that listened only through the reply never
    // resumed once the reply was destroyed with the service, leaking every
    // suspended caller up the chain.)
    void shutdownEndsRequestsInFlight_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("service destroyed") << true;
        QTest::newRow("cancelAll by its owner") << false;
    }
    void shutdownEndsRequestsInFlight()
    {
        QFETCH(bool, destroy);
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath(QStringLiteral("p.ini")));
        TokenStorage tokens(nullptr, &prefs);
        // Saved through the token storage, not the service, so the service under test has to load
        // it on its own and the last check reads the same place.
        test::await(tokens.saveSessionCookie(QStringLiteral("sid=kept")));
        ScriptedHttpServer server;
        server.neverAnswer();
        // On the heap because one row has to destroy it in the middle of the test, while its
        // callers are still suspended.
        auto* api = new ApiService(server.baseUrl(), &tokens);

        // Declared before the coroutines that write to them, so they are destroyed after the
        // tasks.
        Caller first;
        Caller second;
        auto a = callAndForgetOnFailure(api, &first);
        auto b = callAndForgetOnFailure(api, &second);
        // Waits until the server has seen both requests; otherwise the shutdown could come before
        // they were sent and would not test requests in flight.
        QTRY_COMPARE(server.requests().size(), 2);
        QVERIFY(!first.done && !second.done);

        if (destroy) {
            // The destructor resumes both callers, and their catch blocks call clearSessionCookie
            // on this same object, so the service must still be usable at that point.
            delete api;
            api = nullptr;
        } else {
            api->cancelAll();
        }
        // Ended synchronously: no event loop has run since.
        QVERIFY(first.done && second.done);
        // The exact text matters, since it is what tells a cancellation from a refused or lost
        // connection, which are NetworkExceptions too.
        QCOMPARE(first.failure, QStringLiteral("NetworkException: the request was cancelled"));
        QCOMPARE(second.failure, first.failure);

        // After cancelAll the object still exists, so a late call is possible. It must fail with
        // the same cancellation text and not reach the server.
        if (api) {
            Caller late;
            auto c = callAndForgetOnFailure(api, &late);
            QTRY_VERIFY(late.done);
            QCOMPARE(late.failure, first.failure);
            // Gives a wrongly sent request time to arrive. Checking the count at once would prove
            // little, as the server needs the event loop to receive anything.
            QTest::qWait(50);
            QCOMPARE(server.requests().size(), 2);
            delete api;
        }
        // Each caller reacted by clearing the session, yet the stored cookie is still there: once
        // shut down, the service does not pass that on to the store. Otherwise closing the app
        // during a request would sign the user out.
        QCOMPARE(test::await(tokens.readSessionCookie()).value_or(QString()), QStringLiteral("sid=kept"));
    }

    void absoluteUrls()
    {
        Client c;
        // A path is joined to the base URL as it is, with no slash added, while an address that
        // already has a scheme comes back unchanged.
        QCOMPARE(
            c.api.absoluteUrl(QStringLiteral("/uploads/a.png")), c.server.baseUrl() + QStringLiteral("/uploads/a.png"));
        QCOMPARE(c.api.absoluteUrl(QStringLiteral("https://cdn.example/a.png")),
            QStringLiteral("https://cdn.example/a.png"));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file; without
// it the class's meta-object code is not compiled in and the test does not link.
NIMBREL_TEST_GUILESS_MAIN(TestApiService)
#include "tst_api_service.moc"
