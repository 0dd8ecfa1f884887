// The booking operations of ApiService against a loopback server that answers
// with exact bytes and records each request: method, path with its query,
// body, and what reaches the caller.

#include "await.h"
#include "models/app_notification.h"
#include "models/booking.h"
#include "scripted_client.h"
#include "scripted_http_server.h"
#include "services/api_exceptions.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"
#include "test_main.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <functional>

using namespace nimbrel;
using test::ScriptedHttpServer;

namespace {

using Client = test::ScriptedClient;

// A record with no optional fields, which the readers below accept. It must end directly with its
// closing brace: several helpers cut off the last byte to append more keys. It has no
// expectedAttendees, and the expected texts below show that this reads as 1.
const QByteArray kBooking
    = R"({"id":"b1","date":"2026-12-03T00:00:00.000Z","startTime":"14:00","duration":"TWO_HOURS",)"
      R"("status":"APPROVED","companyName":"Acme","createdAt":"2026-11-01T10:00:00.000Z",)"
      R"("updatedAt":"2026-11-02T10:00:00.000Z"})";

// One answer that every operation can read: a booking that also carries a list of bookings.
QByteArray answerForAll()
{
    // Works on a copy, drops the closing brace and adds the list before closing again. One answer
    // then serves single records, lists and plain objects, and gives nine top-level keys.
    QByteArray body = kBooking;
    body.chop(1);
    return body + R"(,"bookings":[)" + kBooking + "," + kBooking + "]}";
}

// Runs one operation by name; gives what the caller got, as text.
QString run(ApiService& api, const QString& op)
{
    // Reduces each booking to id and status, such as b1/APPROVED, joined by commas. An empty list
    // becomes an empty text.
    const auto names = [](const QList<Booking>& list) {
        QStringList ids;
        for (const Booking& b : list)
            ids << b.id + QLatin1Char('/') + wireName(b.status);
        return ids.join(QLatin1Char(','));
    };
    // QJsonObject returns its keys sorted, so the text does not depend on their order in the
    // answer.
    const auto keys = [](const QJsonObject& o) { return o.keys().join(QLatin1Char(',')); };
    const QString id = QStringLiteral("b1");
    if (op == QLatin1String("getBookings"))
        return names(test::await(api.getBookings()));
    if (op == QLatin1String("getBookings month"))
        return names(test::await(api.getBookings(QStringLiteral("2026-12"))));
    if (op == QLatin1String("getBookings status"))
        return names(test::await(api.getBookings(std::nullopt, BookingStatus::NEED_EDIT)));
    if (op == QLatin1String("getBookings month status"))
        return names(test::await(api.getBookings(QStringLiteral("2026-12"), BookingStatus::UNDER_REVIEW)));
    // Passes a month only. The approved status that the request table expects in the query is
    // added by the operation itself.
    if (op == QLatin1String("getConfirmedBookings"))
        return names(test::await(api.getConfirmedBookings(QStringLiteral("2027-01"))));
    if (op == QLatin1String("getBookingById"))
        return test::await(api.getBookingById(id)).companyName;
    // This operation gives a text, the new booking's id, so it is returned as it is.
    if (op == QLatin1String("createBooking"))
        return test::await(api.createBooking(QJsonObject {{QStringLiteral("date"), QStringLiteral("2026-12-03")},
            {QStringLiteral("visitType"), QStringLiteral("QUORIN_TOUR")}}));
    // An operation without a result returns an empty text here. The test then learns from the
    // recorded request what was sent, and from the absence of an exception that it succeeded.
    if (op == QLatin1String("updateBooking")) {
        test::await(api.updateBooking(id, QJsonObject {{QStringLiteral("status"), QStringLiteral("UNDER_REVIEW")}}));
        return {};
    }
    if (op == QLatin1String("approveBooking")) {
        test::await(api.approveBooking(id));
        return {};
    }
    if (op == QLatin1String("rejectBooking")) {
        // The spaces at both ends are deliberate: the request table expects them unchanged in the
        // body.
        test::await(api.rejectBooking(id, QStringLiteral(" Too late, sorry ")));
        return {};
    }
    if (op == QLatin1String("cancelBooking")) {
        test::await(api.cancelBooking(id, QStringLiteral("Venue closed")));
        return {};
    }
    if (op == QLatin1String("requestReschedule")) {
        test::await(api.requestReschedule(id, QStringLiteral("Next week?")));
        return {};
    }
    // Leaves the message out altogether, whereas the edit case below passes an empty one. The
    // table expects the same empty JSON object for both.
    if (op == QLatin1String("requestReschedule empty")) {
        test::await(api.requestReschedule(id));
        return {};
    }
    if (op == QLatin1String("requestEdit")) {
        test::await(api.requestEdit(id, QStringLiteral("Fix the company")));
        return {};
    }
    if (op == QLatin1String("requestEdit empty")) {
        test::await(api.requestEdit(id, QString()));
        return {};
    }
    if (op == QLatin1String("getBookingsAvailability"))
        return keys(test::await(api.getBookingsAvailability()));
    if (op == QLatin1String("getBookingsAvailabilityForAdmins"))
        return keys(test::await(api.getBookingsAvailabilityForAdmins()));
    if (op == QLatin1String("checkAvailability"))
        return keys(test::await(api.checkAvailability(QDate(2026, 12, 3))));
    // A day and a month below ten, so that the path shows whether they are padded: 2026-01-09 is
    // expected.
    if (op == QLatin1String("checkAvailability visitType"))
        return keys(test::await(api.checkAvailability(QDate(2026, 1, 9), VisitType::QUORIN_VISIT_FULLDAY)));
    if (op == QLatin1String("getQuestionnaire"))
        return keys(test::await(api.getQuestionnaire()));
    if (op == QLatin1String("getQuestionnaire eventType"))
        return keys(test::await(api.getQuestionnaire(QStringLiteral("HACKATHON"))));
    // A misspelt name in a data row stops the program at once instead of showing up as an odd
    // result. The call does not return, so the function needs no value after it.
    qFatal("unknown operation %s", qPrintable(op));
}

// The exception's kind and text, or ("ok", what `read` gave).
std::pair<QString, QString> outcomeOf(const std::function<QString()>& read)
{
    // Handlers are tried from top to bottom, so ClientException, standing last, gets only what the
    // ones before it did not match. An exception of none of these types leaves the function and
    // fails the test.
    try {
        return {QStringLiteral("ok"), read()};
    } catch (const UnauthorizedException& e) {
        return {QStringLiteral("unauthorized"), e.text()};
    } catch (const ApiException& e) {
        return {QStringLiteral("api"), e.text()};
    } catch (const RecordFormatException& e) {
        return {QStringLiteral("record"), e.text()};
    } catch (const JsonFormatException& e) {
        return {QStringLiteral("json"), e.text()};
    } catch (const ClientException& e) {
        return {QStringLiteral("other"), e.text()};
    }
}

// The operation runs inside the lambda, so whatever it throws is raised within the try block of
// outcomeOf().
std::pair<QString, QString> outcome(ApiService& api, const QString& op)
{
    return outcomeOf([&] { return run(api, op); });
}

// kBooking with `extra` (",\"key\":value…") added at its end.
QByteArray bookingWith(const QByteArray& extra)
{
    // The extra text must begin with a comma. It lands after the existing keys, so repeating one
    // of them makes a duplicate whose second value comes last: adding a status of CANCELLED
    // follows the original APPROVED.
    return kBooking.chopped(1) + extra + "}";
}

// What a record reading gave, as text: the records' telling fields.
QString shown(const Booking& b)
{
    // The plain record reads as "b1 APPROVED Acme 1". The fields are chosen for the awkward
    // answers below: an enumeration, a text, a number and, when present, a kept JSON object.
    QString text = b.id + QLatin1Char(' ') + wireName(b.status) + QLatin1Char(' ') + b.companyName + QLatin1Char(' ')
        + QString::number(b.expectedAttendees);
    // Left out entirely when the record has no answers. Compact form keeps the expected text on
    // one line, such as {"q":2}.
    if (b.questionnaireAnswers)
        text += QLatin1Char(' ')
            + QString::fromUtf8(QJsonDocument(*b.questionnaireAnswers).toJson(QJsonDocument::Compact));
    return text;
}

QString shown(const QList<Booking>& list)
{
    QStringList texts;
    for (const Booking& b : list)
        texts << shown(b);
    return texts.join(QLatin1Char(','));
}

QString shown(const NotificationPage& page)
{
    // The form is records/unread/total. One notification with a total of 1 and no unread count
    // gives "n1 Hi/none/1"; an empty page begins with the slash.
    QStringList texts;
    for (const AppNotification& n : page.notifications)
        texts << n.id + QLatin1Char(' ') + n.title;
    // Keeps an absent count apart from a count of zero, which an empty page can well have.
    const auto count = [](std::optional<int> c) { return c ? QString::number(*c) : QStringLiteral("none"); };
    return texts.join(QLatin1Char(',')) + QLatin1Char('/') + count(page.unreadCount) + QLatin1Char('/')
        + count(page.total);
}

// One record operation over HTTP, or the same answer read the way it was read
// before the byte reader: decoded to text, parsed by QJsonDocument, read from QJsonObject.
std::pair<QString, QString> readOverHttp(ApiService& api, const QString& op)
{
    // Any operation other than the two named ones is read as notifications, and readAsBefore()
    // branches the same way. A new operation needs a branch in both, or the two results are not
    // comparable.
    return outcomeOf([&] {
        if (op == QLatin1String("getBookings"))
            return shown(test::await(api.getBookings()));
        if (op == QLatin1String("getBookingById"))
            return shown(test::await(api.getBookingById(QStringLiteral("b1"))));
        return shown(test::await(api.getNotifications(20, 0)));
    });
}

std::pair<QString, QString> readAsBefore(const QString& op, const QByteArray& body)
{
    // The reference for the comparison: it needs no server and takes the body directly. Decoding
    // happens inside the lambda too, so a parse failure is sorted into the same kinds as one from
    // the HTTP path.
    return outcomeOf([&] {
        const QJsonObject answer = ApiService::_handleResponse(200, "application/json", body);
        // A missing key gives an undefined value rather than an error, so it is the list reader
        // that rejects it, with its own message.
        if (op == QLatin1String("getBookings"))
            return shown(Booking::listFromJson(answer.value(QLatin1StringView("bookings"))));
        if (op == QLatin1String("getBookingById"))
            return shown(Booking::fromJson(answer));
        return shown(NotificationPage::fromJson(answer));
    });
}

} // namespace

// Each test builds its own client with its own scripted server, so no cookie, answer or recorded
// request passes from one data row to the next.
class TestBookingApi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The operation name selects a branch of run(). The target column includes the query string,
    // so the order of the query parameters is checked along with their values.
    void requests_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body"); // exact bytes; empty: no body
        QTest::addColumn<QString>("result");
        // Follows from answerForAll(), whose list holds the same booking twice.
        const QString list = QStringLiteral("b1/APPROVED,b1/APPROVED");
        // Eight keys of the booking and the added list, in sorted order.
        const QString keys
            = QStringLiteral("bookings,companyName,createdAt,date,duration,id,startTime,status,updatedAt");
        // Qt Test stores a bare literal as QString. The byte columns therefore need an explicit
        // QByteArray, or the row would not fit the declared column types.
        QTest::newRow("list, no query") << "getBookings" << QByteArray("GET") << QByteArray("/api/bookings")
                                        << QByteArray() << list;
        QTest::newRow("list by month") << "getBookings month" << QByteArray("GET")
                                       << QByteArray("/api/bookings?month=2026-12") << QByteArray() << list;
        QTest::newRow("list by status") << "getBookings status" << QByteArray("GET")
                                        << QByteArray("/api/bookings?status=NEED_EDIT") << QByteArray() << list;
        QTest::newRow("list by month and status")
            << "getBookings month status" << QByteArray("GET")
            << QByteArray("/api/bookings?month=2026-12&status=UNDER_REVIEW") << QByteArray() << list;
        QTest::newRow("confirmed of a month")
            << "getConfirmedBookings" << QByteArray("GET") << QByteArray("/api/bookings?month=2027-01&status=APPROVED")
            << QByteArray() << list;
        QTest::newRow("one booking") << "getBookingById" << QByteArray("GET") << QByteArray("/api/bookings/b1")
                                     << QByteArray() << "Acme";
        QTest::newRow("create") << "createBooking" << QByteArray("POST") << QByteArray("/api/bookings")
                                << QByteArray(R"({"date":"2026-12-03","visitType":"QUORIN_TOUR"})") << "b1";
        QTest::newRow("update") << "updateBooking" << QByteArray("PATCH") << QByteArray("/api/bookings/b1")
                                << QByteArray(R"({"status":"UNDER_REVIEW"})") << "";
        // With nothing to say, the POST still carries an empty JSON object, not an empty body.
        QTest::newRow("approve") << "approveBooking" << QByteArray("POST") << QByteArray("/api/bookings/b1/approve")
                                 << QByteArray("{}") << "";
        QTest::newRow("reject, reason as typed")
            << "rejectBooking" << QByteArray("POST") << QByteArray("/api/bookings/b1/reject")
            << QByteArray(R"({"rejectionReason":" Too late, sorry "})") << "";
        QTest::newRow("cancel") << "cancelBooking" << QByteArray("POST") << QByteArray("/api/bookings/b1/cancel")
                                << QByteArray(R"({"cancellationReason":"Venue closed"})") << "";
        QTest::newRow("reschedule with a message")
            << "requestReschedule" << QByteArray("POST") << QByteArray("/api/bookings/b1/request-reschedule")
            << QByteArray(R"({"message":"Next week?"})") << "";
        QTest::newRow("reschedule without a message")
            << "requestReschedule empty" << QByteArray("POST") << QByteArray("/api/bookings/b1/request-reschedule")
            << QByteArray("{}") << "";
        QTest::newRow("edit with a message")
            << "requestEdit" << QByteArray("POST") << QByteArray("/api/bookings/b1/request-edit")
            << QByteArray(R"({"message":"Fix the company"})") << "";
        QTest::newRow("edit with an empty message")
            << "requestEdit empty" << QByteArray("POST") << QByteArray("/api/bookings/b1/request-edit")
            << QByteArray("{}") << "";
        QTest::newRow("availability") << "getBookingsAvailability" << QByteArray("GET")
                                      << QByteArray("/api/bookings/availability") << QByteArray() << keys;
        QTest::newRow("availability for admins")
            << "getBookingsAvailabilityForAdmins" << QByteArray("GET") << QByteArray("/api/bookings/availability-admin")
            << QByteArray() << keys;
        QTest::newRow("one day") << "checkAvailability" << QByteArray("GET")
                                 << QByteArray("/api/bookings/availability/2026-12-03") << QByteArray() << keys;
        QTest::newRow("one day for a visit type")
            << "checkAvailability visitType" << QByteArray("GET")
            << QByteArray("/api/bookings/availability/2026-01-09?visitType=QUORIN_VISIT_FULLDAY") << QByteArray()
            << keys;
        QTest::newRow("questionnaire") << "getQuestionnaire" << QByteArray("GET")
                                       << QByteArray("/api/bookings/questionnaire") << QByteArray() << keys;
        QTest::newRow("questionnaire of an event type")
            << "getQuestionnaire eventType" << QByteArray("GET")
            << QByteArray("/api/bookings/questionnaire?eventType=HACKATHON") << QByteArray() << keys;
    }
    void requests()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        Client c;
        // Puts the cookie in place before the request, so its presence in the headers below does
        // not depend on loading a stored one.
        test::await(c.api.setSessionCookie(QStringLiteral("sid=42")));
        c.server.respond(200, answerForAll());
        const auto [kind, got] = outcome(c.api, op);
        // Compared before the value: if the operation threw, the second element holds the
        // exception's text and not a result.
        QCOMPARE(kind, QStringLiteral("ok"));
        QCOMPARE(got, result);
        // Exactly one request also rules out a hidden retry or a second fetch after a change.
        QCOMPARE(c.server.requests().size(), 1);
        const auto r = c.server.lastRequest();
        QCOMPARE(r.method, method);
        QCOMPARE(r.target, target);
        QCOMPARE(r.body, body);
        // Expected on the GET rows too, although they have no body.
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(r.headers.value("cookie"), QByteArray("sid=42"));
    }

    // Create and update neither wait for the stored cookie to be loaded nor take one from the answer.
    void createAndUpdateSkipStartUpAndKeepTheCookie_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("create") << "createBooking";
        QTest::newRow("update") << "updateBooking";
    }
    void createAndUpdateSkipStartUpAndKeepTheCookie()
    {
        QFETCH(QString, op);
        Client c;
        // The cookie exists only in the preference file at this point; nothing has asked the
        // client to load it yet.
        c.prefs.writeString(TokenStorage::kSessionCookieKey, QStringLiteral("sid=stored"));
        // The answer offers a different cookie, so a wrongly accepted one could be told from the
        // stored one. An id alone is enough for creating, and updating gives the caller nothing.
        c.server.respond(200, R"({"id":"b9"})", {"Set-Cookie: sid=new; Path=/"});
        QCOMPARE(outcome(c.api, op).first, QStringLiteral("ok"));
        QVERIFY(!c.server.lastRequest().headers.contains("cookie")); // the store was not read first
        QVERIFY(!c.api.isInitialized());
        QVERIFY(!c.api.sessionCookie());
        // The stored value is checked as well as the one in memory, since taking the new cookie
        // could have replaced either.
        QCOMPARE(c.prefs.readString(TokenStorage::kSessionCookieKey).value_or(QString()), QStringLiteral("sid=stored"));

        // The shared POST does wait for it, and takes the new cookie.
        QCOMPARE(outcome(c.api, QStringLiteral("approveBooking")).first, QStringLiteral("ok"));
        // The scripted answer is still the one set above. The request goes out with sid=stored,
        // loaded from the file, and the answer then replaces it with sid=new.
        QCOMPARE(c.server.lastRequest().headers.value("cookie"), QByteArray("sid=stored"));
        QCOMPARE(c.api.sessionCookie().value_or(QString()), QStringLiteral("sid=new"));
    }

    void failuresReachTheCaller_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text"); // empty: not checked
        QTest::newRow("server refuses an approval")
            << "approveBooking" << 409 << QByteArray(R"({"error":"Booking already approved"})") << "api"
            << "Booking already approved";
        // The error may be a plain text or an object with a message inside; the caller gets the
        // inner text in both forms.
        QTest::newRow("error object on reject")
            << "rejectBooking" << 400 << QByteArray(R"({"error":{"message":"Reason required"}})") << "api"
            << "Reason required";
        // The server's own wording is dropped for a 401: the body says "Session expired", the
        // caller sees "Unauthorized".
        QTest::newRow("not signed in") << "getBookings" << 401 << QByteArray(R"({"error":"Session expired"})")
                                       << "unauthorized"
                                       << "Unauthorized";
        QTest::newRow("create refused") << "createBooking" << 400 << QByteArray(R"({"message":"Date is in the past"})")
                                        << "api"
                                        << "Date is in the past";
        QTest::newRow("update on a missing booking")
            << "updateBooking" << 404 << QByteArray(R"({"error":"Booking not found"})") << "api"
            << "Booking not found";
        // An empty error body and an empty JSON object have different fallback texts: "Request
        // failed" here, "Unknown error" in the next row.
        QTest::newRow("empty error body") << "cancelBooking" << 500 << QByteArray() << "api"
                                          << "Request failed";
        QTest::newRow("availability fails") << "checkAvailability" << 503 << QByteArray("{}") << "api"
                                            << "Unknown error";
        QTest::newRow("list without bookings") << "getBookings" << 200 << QByteArray(R"({"items":[]})") << "record"
                                               << "";
        // The first booking is valid, the second has only an id. The whole list fails; the
        // readable part is not handed over.
        QTest::newRow("list with an unreadable booking")
            << "getBookings month" << 200 << QByteArray(R"({"bookings":[)" + kBooking + R"(,{"id":"b2"}]})") << "record"
            << "";
        // The replacement edits in place, so it is made on a copy of the constant.
        QTest::newRow("list with an unknown status")
            << "getBookings status" << 200
            << QByteArray(R"({"bookings":[)" + QByteArray(kBooking).replace("APPROVED", "ARCHIVED") + "]}") << "record"
            << "";
        // The trailing comma goes with the field. What remains is valid JSON, so the failure is
        // about the record and not the syntax.
        QTest::newRow("booking without a duration")
            << "getBookingById" << 200 << QByteArray(kBooking).replace(R"("duration":"TWO_HOURS",)", "") << "record"
            << "";
        QTest::newRow("created without an id") << "createBooking" << 200 << QByteArray("{}") << "record"
                                               << "";
        QTest::newRow("not JSON") << "getBookingById" << 200 << QByteArray("<html>") << "json"
                                  << "";
    }
    void failuresReachTheCaller()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        Client c;
        c.server.respond(status, body);
        const auto [gotKind, gotText] = outcome(c.api, op);
        QCOMPARE(gotKind, kind);
        // Rows that leave the text empty fix only the kind of failure.
        if (!text.isEmpty())
            QCOMPARE(gotText, text);
    }

    // Awkward bytes in an answer: read from the bytes, the outcome and its text
    // are what the QJsonObject path gives (and gave before the byte reader).
    // A key given twice: the last one wins, as QJsonDocument keeps it.
    void awkwardAnswersReadAsBefore_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text"); // what the caller got, or the failure's text; "" for a JSON failure
        const QString byId = QStringLiteral("getBookingById");
        const QString list = QStringLiteral("getBookings");
        const QString page = QStringLiteral("getNotifications");
        // Short titles and a single record keep the expected texts readable. The rows replace "Hi"
        // to damage the title.
        const QByteArray notification = R"({"id":"n1","title":"Hi","message":"m","userId":"u","isRead":false,)"
                                        R"("createdAt":"2026-03-01T00:00:00Z"})";
        // Ten thousand opening brackets followed by as many closing ones. The text is balanced, so
        // only its depth can make a parser refuse it.
        const QByteArray deep = QByteArray(10000, '[') + QByteArray(10000, ']');
        const QByteArray fullList = "{\"bookings\":[" + kBooking + "," + kBooking + "]}";

        // The byte 0xFF does not occur in UTF-8. It becomes one replacement character and the
        // letters after it survive.
        QTest::newRow("malformed UTF-8 in a text: replaced, as the text decoder does")
            << byId
            << QByteArray(kBooking).replace("Acme",
                   "Ac\xff"
                   "me")
            << "ok" << QStringLiteral("b1 APPROVED Ac") + QChar(0xFFFD) + QStringLiteral("me 1");
        // 0xC3 announces a second byte, but the closing quote follows. The quote must still end
        // the text and not be swallowed as part of the broken character.
        QTest::newRow("malformed UTF-8 in a notification title")
            << page << QByteArray(R"({"notifications":[)" + QByteArray(notification).replace("Hi", "H\xc3") + "]}")
            << "ok" << QStringLiteral("n1 H") + QChar(0xFFFD) + QStringLiteral("/none/none");
        QTest::newRow("duplicate key: the last one wins") << byId << bookingWith(R"(,"status":"CANCELLED")") << "ok"
                                                          << "b1 CANCELLED Acme 1";
        // The first status is unknown and the second is good. Reading must not fail on the first
        // before the whole object has been seen.
        QTest::newRow("duplicate key: an unreadable first one is replaced")
            << byId
            << QByteArray(kBooking).replace(R"("status":"APPROVED")", R"("status":"ARCHIVED")").chopped(1)
                + R"(,"status":"APPROVED"})"
            << "ok"
            << "b1 APPROVED Acme 1";
        QTest::newRow("duplicate key: an unreadable last one fails")
            << byId << bookingWith(R"(,"status":"ARCHIVED")") << "record"
            << R"(FormatException: booking record: "status" has an unknown name: ARCHIVED)";
        QTest::newRow("duplicate key inside a kept object")
            << byId << bookingWith(R"(,"questionnaireAnswers":{"q":1,"q":2})") << "ok"
            << R"(b1 APPROVED Acme 1 {"q":2})";
        // The later empty list replaces the one holding a booking, so the outcome is a success
        // with an empty text.
        QTest::newRow("duplicate list key")
            << list << QByteArray(R"({"bookings":[)" + kBooking + R"(],"bookings":[]})") << "ok"
            << "";
        // Another key stands between the two lists. It must keep its value, hence the total of 1,
        // while the second list replaces the empty first one.
        QTest::newRow("duplicate notification list key")
            << page << QByteArray(R"({"notifications":[],"total":1,"notifications":[)" + notification + "]}") << "ok"
            << "n1 Hi/none/1";
        // A whole number in mathematics, but far beyond an int. It is refused with the same
        // message as a fraction would suggest, not cut down to fit.
        QTest::newRow("expectedAttendees 1e30")
            << byId << bookingWith(R"(,"expectedAttendees":1e30)") << "record"
            << R"(FormatException: booking record: "expectedAttendees" must be a whole number)";
        // This is 2 to the power 63, one more than a signed 64-bit integer can hold, so converting
        // it carelessly could overflow.
        QTest::newRow("expectedAttendees past signed 64 bits")
            << byId << bookingWith(R"(,"expectedAttendees":9223372036854775808)") << "record"
            << R"(FormatException: booking record: "expectedAttendees" must be a whole number)";
        QTest::newRow("expectedAttendees past 64 bits")
            << byId << bookingWith(R"(,"expectedAttendees":123456789012345678901234)") << "record"
            << R"(FormatException: booking record: "expectedAttendees" must be a whole number)";
        // The upper limit itself is accepted; together with the rows around it this fixes the
        // range as that of a 32-bit int.
        QTest::newRow("expectedAttendees the largest int")
            << byId << bookingWith(R"(,"expectedAttendees":2147483647)") << "ok"
            << "b1 APPROVED Acme 2147483647";
        // One below the smallest int, which is -2147483648.
        QTest::newRow("totalDays below the smallest int")
            << byId << bookingWith(R"(,"totalDays":-2147483649)") << "record"
            << R"(FormatException: booking record: "totalDays" must be a whole number)";
        // Counts on a page are more lenient than fields of a booking: one out of range is treated
        // as absent and does not fail the page. Negative zero reads as plain 0.
        QTest::newRow("unreadCount 1e30 is none")
            << page << QByteArray(R"({"notifications":[],"unreadCount":1e30,"total":-0})") << "ok"
            << "/none/0";
        // Skipping an unknown key does not exempt it from the depth limit, so the ignored value
        // still fails the whole answer.
        QTest::newRow("10,000 nested lists in an ignored key") << byId << bookingWith(",\"ignored\":" + deep) << "json"
                                                               << "";
        QTest::newRow("10,000 nested lists in a kept object")
            << byId << bookingWith(",\"questionnaireAnswers\":{\"q\":" + deep + "}") << "json"
            << "";
        // The slice starts 1,023 brackets before the middle and takes 2,046 bytes, so it holds
        // 1,023 opening and 1,023 closing ones. The booking object around them makes the 1,024th
        // level, the deepest QJsonDocument accepts.
        QTest::newRow("1,024 nested lists are read")
            << byId << bookingWith(",\"ignored\":" + deep.mid(10000 - 1023, 2046)) << "ok"
            << "b1 APPROVED Acme 1";
        QTest::newRow("truncated list") << list << fullList.left(fullList.size() / 2) << "json"
                                        << "";
        QTest::newRow("truncated inside a text") << byId << kBooking.left(kBooking.indexOf("Acme") + 2) << "json"
                                                 << "";
        // Only the brace of the outer object is missing. The list has been read completely by
        // then, yet the answer must still be refused.
        QTest::newRow("truncated after the last brace") << list << fullList.chopped(1) << "json"
                                                        << "";
        QTest::newRow("bytes after the document") << list << fullList + " []"
                                                  << "json"
                                                  << "";
        QTest::newRow("byte-order mark") << list << "\xEF\xBB\xBF" + fullList << "ok"
                                         << "b1 APPROVED Acme 1,b1 APPROVED Acme 1";
        // Once the mark is skipped nothing is left, and the outcome is that of an empty body in
        // the next row.
        QTest::newRow("only a byte-order mark") << list << QByteArray("\xEF\xBB\xBF") << "record"
                                                << "FormatException: booking list: expected a list of bookings";
        QTest::newRow("empty body, list") << list << QByteArray() << "record"
                                          << "FormatException: booking list: expected a list of bookings";
        QTest::newRow("empty body, one booking") << byId << QByteArray() << "record"
                                                 << R"(FormatException: booking record: "id" is missing)";
        // The three operations take an empty body differently: the list and the single booking
        // report a record failure, this one an exception of the remaining kind.
        QTest::newRow("empty body, notifications") << page << QByteArray() << "other"
                                                   << "Exception: No notifications data received";
        QTest::newRow("a list at the top") << list << "[" + kBooking + "]"
                                           << "record"
                                           << "FormatException: booking list: expected a list of bookings";
        QTest::newRow("raw tab in a text (QJsonDocument takes it)")
            << byId << QByteArray(kBooking).replace("Acme", "A\tB") << "ok"
            << "b1 APPROVED A\tB 1";
        // The raw string passes the backslash through, so the JSON contains an escape for half a
        // surrogate pair. The caller receives that lone code unit as it is.
        QTest::newRow("lone surrogate escape (QJsonDocument takes it)")
            << byId << QByteArray(kBooking).replace("Acme", R"(A\ud800)") << "ok"
            << QStringLiteral("b1 APPROVED A") + QChar(0xD800) + QStringLiteral(" 1");
        // The venue comes first in the bytes, but the account name is the one reported. The order
        // of keys in the answer must not decide which fault is named.
        QTest::newRow("two faulty keys: the same one is named")
            << byId << bookingWith(R"(,"venue":1,"accountName":2)") << "record"
            << R"(FormatException: booking record: "accountName" must be a text or null)";
    }
    void awkwardAnswersReadAsBefore()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        Client c;
        c.server.respond(200, body);
        const auto got = readOverHttp(c.api, op);
        QCOMPARE(got.first, kind);
        // The table has no text for syntax failures, so it is not compared here; the last line
        // still compares it with the other path.
        if (kind != QLatin1String("json"))
            QCOMPARE(got.second, text);
        // Compares kind and text together. The rows above fix the expected outcome, and this check
        // also holds the byte reader to the exact wording of the QJsonObject path.
        QCOMPARE(got, readAsBefore(op, body));
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestBookingApi)
#include "tst_booking_api.moc"
