// The notification record: its thirteen types with symbols and colours, the
// reading rules and the read copy.

#include "failure_of.h"
#include "models/app_notification.h"
#include "models/json_bytes.h"
#include "services/api_exceptions.h"
#include "test_main.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QMetaEnum>
#include <QtTest/QTest>

#include <functional>

using namespace nimbrel;

namespace {

// The inside of an object, without braces and without a comma at the end, so that callers can add
// fields. "type" is left out because a record is readable without it.
const char* kRequiredNotificationFields
    = R"("id":"n1","title":"Booking approved","message":"Your visit is on","userId":"u1","isRead":false,)"
      R"("createdAt":"2026-03-01T12:30:00.000Z")";

// The extra text must be empty or begin with a comma: ,"type":null is put between the last
// required field and the closing brace.
QJsonObject notification(const QString& extra = {})
{
    const QString text
        = QStringLiteral("{") + QString::fromLatin1(kRequiredNotificationFields) + extra + QStringLiteral("}");
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Stops the whole run on malformed test text. Otherwise it would become an empty object, and
    // the test would fail for a missing "id" instead of the slip in the row.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(text));
    return doc.object();
}

// A notification read from JSON bytes, the way ApiService reads answers.
AppNotification notificationFromBytes(const QByteArray& json)
{
    // The document stays in scope while the record is read from its root; the finished record is
    // returned by value.
    JsonBytesDocument document;
    // Bytes that are not JSON end the run here, so an exception that leaves this function concerns
    // the fields of the record and not the syntax.
    if (!document.parse(json))
        qFatal("the byte reader refused test JSON");
    return AppNotification::fromJson(document.root());
}

// Writes the object out again as compact JSON, so one test row can feed both readers. QJsonObject
// keeps its keys sorted, so the order of the fields in the bytes is not the order in the row.
AppNotification notificationFromBytes(const QJsonObject& json)
{
    return notificationFromBytes(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

} // namespace

// Two readers build the same record, one from a QJsonObject and one from raw bytes. Several tests
// run both on the same input and demand the same record or the same failure, so a rule changed in
// one has to be changed in the other.
class TestAppNotification : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "index" ties each name to its number in the enum, so reordering NotificationType fails here
    // even if names and symbols still agree.
    void types_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("colour");
        // Colours are in lower case because types() compares them with QColor::name() as it comes,
        // without changing the case.
        QTest::newRow("invitation") << 0 << "BOOKING_INVITATION"
                                    << "mail_outline"
                                    << "#2196f3";
        QTest::newRow("confirmed") << 1 << "BOOKING_CONFIRMED"
                                   << "check_circle_outline"
                                   << "#4caf50";
        QTest::newRow("approved") << 2 << "BOOKING_APPROVED"
                                  << "verified"
                                  << "#4caf50";
        QTest::newRow("updated") << 3 << "BOOKING_UPDATED"
                                 << "update"
                                 << "#ff9800";
        QTest::newRow("cancelled") << 4 << "BOOKING_CANCELLED"
                                   << "highlight_off"
                                   << "#f44336";
        QTest::newRow("important change") << 5 << "BOOKING_IMPORTANT_CHANGE"
                                          << "priority_high"
                                          << "#ff5722";
        QTest::newRow("rescheduled") << 6 << "BOOKING_RESCHEDULED"
                                     << "event_repeat"
                                     << "#2196f3";
        QTest::newRow("need edit") << 7 << "BOOKING_NEED_EDIT"
                                   << "mode_edit_outline"
                                   << "#f59e0b";
        QTest::newRow("need reschedule") << 8 << "BOOKING_NEED_RESCHEDULE"
                                         << "calendar_month"
                                         << "#8b5cf6";
        QTest::newRow("not approved") << 9 << "BOOKING_NOT_APPROVED"
                                      << "block"
                                      << "#f44336";
        QTest::newRow("under review") << 10 << "BOOKING_UNDER_REVIEW"
                                      << "reviews"
                                      << "#f05e1b";
        QTest::newRow("participant confirmed") << 11 << "PARTICIPANT_CONFIRMED"
                                               << "person_add_alt"
                                               << "#4caf50";
        QTest::newRow("participant rejected") << 12 << "PARTICIPANT_REJECTED"
                                              << "person_remove"
                                              << "#f44336";
    }
    void types()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(QString, colour);
        // The cast takes the row's number as the enum value; the name checks that follow prove
        // that it is the intended type.
        const auto type = static_cast<NotificationType>(index);
        // The enumerator is spelled exactly like the name in the JSON. A number without an
        // enumerator gives a null key, which becomes an empty text and fails the comparison.
        QCOMPARE(QString::fromLatin1(QMetaEnum::fromType<NotificationType>().valueToKey(index)), name);
        QCOMPARE(notificationTypeName(type), name);
        // Name to type and type to name are both checked, so the two directions cannot disagree
        // for any of the rows.
        QCOMPARE(notificationTypeFromName(name), type);
        QCOMPARE(notificationTypeIcon(type), icon);
        QCOMPARE(notificationTypeColor(type).name(), colour);
        // The same symbol and colour must be reachable through a record that was read, not only
        // through the free functions.
        const AppNotification n = AppNotification::fromJson(notification(QStringLiteral(R"(,"type":"%1")").arg(name)));
        QCOMPARE(n.type, type);
        QCOMPARE(n.icon(), icon);
        QCOMPARE(n.color().name(), colour);
    }

    // The rows of types_data() cover the numbers 0 to 12. A new enumerator makes the count 14 and
    // fails here, a reminder to give it a row with its symbol and colour.
    void thirteenTypesExactly() { QCOMPARE(QMetaEnum::fromType<NotificationType>().keyCount(), 13); }

    // The type is the lenient field: whatever cannot be read as a known name becomes
    // BOOKING_UPDATED and the record survives, so a notification of a kind unknown to the client
    // can still be shown.
    void typeReading_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("type");
        QTest::newRow("absent") << ""
                                << "BOOKING_UPDATED";
        QTest::newRow("null") << R"(,"type":null)"
                              << "BOOKING_UPDATED";
        QTest::newRow("unknown") << R"(,"type":"BOOKING_DELETED")"
                                 << "BOOKING_UPDATED";
        // Names are matched with their case, so a lower-case name is an unknown one.
        QTest::newRow("lower case") << R"(,"type":"booking_approved")"
                                    << "BOOKING_UPDATED";
        // 4 is the number of BOOKING_CANCELLED in the enum, yet a number in the JSON is not taken
        // as an index and gets the fallback too.
        QTest::newRow("not a text") << R"(,"type":4)"
                                    << "BOOKING_UPDATED";
        QTest::newRow("exact") << R"(,"type":"BOOKING_NEED_EDIT")"
                               << "BOOKING_NEED_EDIT";
    }
    // typeName() is compared and not the enum value, so a failure prints readable names.
    void typeReading()
    {
        QFETCH(QString, extra);
        QFETCH(QString, type);
        QCOMPARE(AppNotification::fromJson(notification(extra)).typeName(), type);
        QCOMPARE(notificationFromBytes(notification(extra)).typeName(), type);
    }

    void reading_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("bookingId"); // "<none>" when absent
        QTest::addColumn<QString>("actionUrl");
        QTest::addColumn<QString>("metadata"); // compact JSON or "<none>"
        QTest::newRow("only required") << ""
                                       << "<none>"
                                       << "<none>"
                                       << "<none>";
        // An optional field set to null reads just like one that is absent.
        QTest::newRow("nulls") << R"(,"bookingId":null,"actionUrl":null,"metadata":null,"readAt":null)"
                               << "<none>"
                               << "<none>"
                               << "<none>";
        // The keys of the metadata are in alphabetical order because QJsonObject writes them that
        // way; another order here would fail the comparison of texts although the content is
        // equal.
        QTest::newRow("all set")
            << R"(,"bookingId":"b1","actionUrl":"/app/my-visits","metadata":{"companyName":"Acme","date":"2026-03-10","time":"14:00"},"readAt":"2026-03-02T10:00:00Z")"
            << "b1"
            << "/app/my-visits"
            << R"({"companyName":"Acme","date":"2026-03-10","time":"14:00"})";
        // An empty object is a value: metadata is present and writes as {}, unlike the null of the
        // row above.
        QTest::newRow("empty metadata") << R"(,"metadata":{})"
                                        << "<none>"
                                        << "<none>"
                                        << "{}";
    }
    // Checks the fields one by one first, and then uses that record as the measure for writing it
    // back and for the byte reader.
    void reading()
    {
        QFETCH(QString, extra);
        QFETCH(QString, bookingId);
        QFETCH(QString, actionUrl);
        QFETCH(QString, metadata);
        const AppNotification n = AppNotification::fromJson(notification(extra));
        QCOMPARE(n.id, QStringLiteral("n1"));
        QCOMPARE(n.title, QStringLiteral("Booking approved"));
        QCOMPARE(n.message, QStringLiteral("Your visit is on"));
        QCOMPARE(n.userId, QStringLiteral("u1"));
        QCOMPARE(n.isRead, false);
        // The "Z" in the JSON means UTC, so the expected time is built in UTC as well; with local
        // time the test would depend on the time zone of the machine.
        QCOMPARE(n.createdAt, QDateTime(QDate(2026, 3, 1), QTime(12, 30), Qt::UTC));
        QCOMPARE(n.bookingId.value_or(QStringLiteral("<none>")), bookingId);
        QCOMPARE(n.actionUrl.value_or(QStringLiteral("<none>")), actionUrl);
        // Metadata is compared as compact text so that it fits in a text column; the pointer is
        // followed only if there is a value.
        QCOMPARE(n.metadata ? QString::fromUtf8(QJsonDocument(*n.metadata).toJson(QJsonDocument::Compact))
                            : QStringLiteral("<none>"),
            metadata);
        // Written and read back: the same record.
        QCOMPARE(AppNotification::fromJson(n.toJson()), n);
        // The object is written to bytes first, so this also covers nulls and the nested metadata
        // in the second reader.
        QCOMPARE(notificationFromBytes(notification(extra)), n); // the same rules from the bytes
    }

    // Except for the last row, each record is complete but for one field that is missing or of the
    // wrong kind, so a failure can only come from that field. A new required field has to be added
    // to all the other rows, or they would fail for the wrong reason.
    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no id") << QByteArray(
            R"({"title":"t","message":"m","userId":"u","isRead":false,"createdAt":"2026-03-01T00:00:00Z"})");
        QTest::newRow("no title") << QByteArray(
            R"({"id":"n","message":"m","userId":"u","isRead":false,"createdAt":"2026-03-01T00:00:00Z"})");
        QTest::newRow("no message") << QByteArray(
            R"({"id":"n","title":"t","userId":"u","isRead":false,"createdAt":"2026-03-01T00:00:00Z"})");
        QTest::newRow("no userId") << QByteArray(
            R"({"id":"n","title":"t","message":"m","isRead":false,"createdAt":"2026-03-01T00:00:00Z"})");
        QTest::newRow("no isRead") << QByteArray(
            R"({"id":"n","title":"t","message":"m","userId":"u","createdAt":"2026-03-01T00:00:00Z"})");
        QTest::newRow("no createdAt") << QByteArray(
            R"({"id":"n","title":"t","message":"m","userId":"u","isRead":false})");
        // Nothing is converted: a number is not accepted as a text.
        QTest::newRow("id a number") << QByteArray(
            R"({"id":1,"title":"t","message":"m","userId":"u","isRead":false,"createdAt":"2026-03-01T00:00:00Z"})");
        QTest::newRow("title null") << QByteArray(
            R"({"id":"n","title":null,"message":"m","userId":"u","isRead":false,"createdAt":"2026-03-01T00:00:00Z"})");
        // The text "true" is not a boolean, and null in the next row does not count as false.
        QTest::newRow("isRead a text") << QByteArray(
            R"({"id":"n","title":"t","message":"m","userId":"u","isRead":"true","createdAt":"2026-03-01T00:00:00Z"})");
        QTest::newRow("isRead null") << QByteArray(
            R"({"id":"n","title":"t","message":"m","userId":"u","isRead":null,"createdAt":"2026-03-01T00:00:00Z"})");
        QTest::newRow("createdAt not a date")
            << QByteArray(R"({"id":"n","title":"t","message":"m","userId":"u","isRead":false,"createdAt":"now"})");
        // readAt may be absent or null, but once it has a value it must be a date. The same
        // strictness holds for bookingId and metadata below, unlike the type with its fallback.
        QTest::newRow("readAt not a date") << QByteArray(
            R"({"id":"n","title":"t","message":"m","userId":"u","isRead":true,"readAt":"earlier","createdAt":"2026-03-01T00:00:00Z"})");
        QTest::newRow("readAt a number") << QByteArray(
            R"({"id":"n","title":"t","message":"m","userId":"u","isRead":true,"readAt":5,"createdAt":"2026-03-01T00:00:00Z"})");
        QTest::newRow("bookingId a number") << QByteArray(
            R"({"id":"n","title":"t","message":"m","userId":"u","isRead":false,"bookingId":5,"createdAt":"2026-03-01T00:00:00Z"})");
        // Metadata must be an object; an empty list is refused although an empty object is
        // accepted in reading_data().
        QTest::newRow("metadata a list") << QByteArray(
            R"({"id":"n","title":"t","message":"m","userId":"u","isRead":false,"metadata":[],"createdAt":"2026-03-01T00:00:00Z"})");
        // With every required field missing at once, the two readers must still report the same
        // failure.
        QTest::newRow("empty") << QByteArray("{}");
    }
    void unreadable()
    {
        QFETCH(QByteArray, json);
        // Passes only for a RecordFormatException; any other exception, or none, fails the row.
        QVERIFY_THROWS_EXCEPTION(
            RecordFormatException, AppNotification::fromJson(QJsonDocument::fromJson(json).object()));
        // The same failure, with the same text, from the bytes.
        const QString text
            = test::recordFailureOf([&] { AppNotification::fromJson(QJsonDocument::fromJson(json).object()); });
        // The text of the first reader is the expectation for the second, so the wording is free
        // to change as long as it changes in both.
        QCOMPARE(test::recordFailureOf([&] { notificationFromBytes(json); }), text);
    }

    // A record is marked as read through a new one, so code that still holds the old record keeps
    // seeing it unread.
    void markingReadMakesACopy()
    {
        const AppNotification unread
            = AppNotification::fromJson(notification(QStringLiteral(R"(,"type":"BOOKING_APPROVED")")));
        const AppNotification read = unread.withIsRead(true);
        QVERIFY(!unread.isRead);
        QVERIFY(read.isRead);
        // Turning the flag back must give a record equal to the first, which shows that the copy
        // carries over everything the comparison looks at.
        QCOMPARE(read.withIsRead(false), unread);
        QCOMPARE(read.id, unread.id);
        // Checked with a type other than the fallback BOOKING_UPDATED, so a copy that lost its
        // type and fell back to that would be noticed.
        QCOMPARE(read.type, NotificationType::BOOKING_APPROVED);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestAppNotification)
#include "tst_app_notification.moc"
