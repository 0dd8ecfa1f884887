// The support ticket records: reading a ticket, a message and an attachment
// from parsed JSON and from the bytes alike (required keys, types, unknown
// enumeration names, dates as written), writing them back, the copies that
// mark a message read or append one, the enumerations' wordings and the rule
// that makes server paths absolute.

#include "failure_of.h"
#include "models/json_bytes.h"
#include "models/ticket.h"
#include "services/api_exceptions.h"
#include "test_main.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// Also used by unreadable() to parse single values, wrapped as {"v": ...}. The top level must be
// an object, because QJsonDocument::object() gives an empty one for an array.
QJsonObject ticketObjectOf(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    return doc.object();
}

// QJsonObject keeps its keys sorted, so the bytes come out in key order whatever the order of
// insertion. uploadAnswerBecomesAnAttachment() relies on that.
QByteArray ticketBytesOf(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The two users are constants, while the records built around them are functions, assembled afresh
// at each call.
const QByteArray kTicketUser = R"({"id":"u1","email":"ana@zelvan.test","name":"Ana","role":"USER",)"
                               R"("createdAt":"2026-01-05T09:00:00.000Z"})";
const QByteArray kTicketAdmin = R"({"id":"a1","email":"max@zelvan.test","name":"Max","role":"ADMIN",)"
                                R"("createdAt":"2026-01-02T09:00:00.000Z"})";

// The size is 30 * 1024 * 1024 = 31457280 bytes. `duration` is left out on purpose of the base
// record: tests that need one insert it.
QByteArray attachmentJson()
{
    return R"({"id":"f1","fileName":"screen.png","fileUrl":"/uploads/ab12.png","fileSize":31457280,)"
           R"("mimeType":"image/png","uploadedById":"u1","createdAt":"2026-03-01T10:00:00.000Z"})";
}

// `readAt` is null, so the message starts unread; the read mark tests depend on that.
QByteArray messageJson()
{
    return R"({"id":"m1","content":"It crashes","isInternal":false,"ticketId":"t1","author":)" + kTicketUser
        + R"(,"attachments":[)" + attachmentJson()
        + R"(],"readAt":null,"createdAt":"2026-03-01T10:00:00.000Z","updatedAt":"2026-03-01T10:00:00.000Z"})";
}

// The three dates are written in three ways: with "Z", with an offset and with no zone.
// datesAsWritten() needs all three, so keep them different. The same attachment appears on the
// ticket and inside its message.
QByteArray ticketJson()
{
    return R"({"id":"t1","title":"App crashes","description":"On start","status":"WAITING_ADMIN",)"
           R"("priority":"HIGH","category":"FEATURE_REQUEST","platform":"MACOS","createdBy":)"
        + kTicketUser + R"(,"assignedTo":)" + kTicketAdmin + R"(,"attachments":[)" + attachmentJson()
        + R"(],"messages":[)" + messageJson()
        + R"(],"createdAt":"2026-03-01T09:59:00.000Z","updatedAt":"2026-03-01T10:05:00+02:00",)"
          R"("closedAt":"2026-03-02T08:00:00","_count":{"messages":1,"attachments":1}})";
}

// Holds the required keys and none of the optional ones. The empty description is deliberate: a
// text must be present but may be empty.
QByteArray minimalTicketJson()
{
    return R"({"id":"t2","title":"T","description":"","status":"OPEN","priority":"LOW","category":"BUG",)"
           R"("createdBy":)"
        + kTicketUser + R"(,"createdAt":"2026-03-01T09:59:00Z","updatedAt":"2026-03-01T09:59:00Z"})";
}

// Lets one table and one reading function serve the three record types.
enum class TicketKind { Ticket, Message, Attachment };

QByteArray ticketBaseOf(TicketKind kind)
{
    // The attachment case leaves the switch for the last return, so the function ends in a return
    // on each path.
    switch (kind) {
    case TicketKind::Ticket:
        return ticketJson();
    case TicketKind::Message:
        return messageJson();
    case TicketKind::Attachment:
        break;
    }
    return attachmentJson();
}

// Reads `json` as `kind` by both sources; fails the test when they disagree.
// Gives the failure text, empty when it reads.
QString ticketFailureReading(TicketKind kind, const QByteArray& json)
{
    const QJsonObject object = ticketObjectOf(json);
    // The record that was read is thrown away; what counts is whether reading raised a failure,
    // and with what text.
    const QString fromObject = test::recordFailureOf([&] {
        switch (kind) {
        case TicketKind::Ticket:
            Ticket::fromJson(object);
            break;
        case TicketKind::Message:
            TicketMessage::fromJson(object);
            break;
        case TicketKind::Attachment:
            TicketAttachment::fromJson(object);
            break;
        }
    });
    // Declared outside the lambda below, which asks it for root(), so the parsed bytes outlive the
    // reading.
    JsonBytesDocument document;
    if (!document.parse(json))
        qFatal("the byte reader refused test JSON");
    // Repeats the switch above with the byte source. A new TicketKind needs a case in both, or one
    // side would read nothing and report no failure.
    const QString fromBytes = test::recordFailureOf([&] {
        switch (kind) {
        case TicketKind::Ticket:
            Ticket::fromJson(document.root());
            break;
        case TicketKind::Message:
            TicketMessage::fromJson(document.root());
            break;
        case TicketKind::Attachment:
            TicketAttachment::fromJson(document.root());
            break;
        }
    });
    // Prints both texts, because the returned one no longer shows them.
    if (fromObject != fromBytes)
        qWarning("the two readings differ: %s / %s", qPrintable(fromObject), qPrintable(fromBytes));
    // The fixed text is neither empty nor one of the expected failures, so the caller's QCOMPARE
    // fails whenever the two readings disagree.
    return fromObject == fromBytes ? fromObject : QStringLiteral("(readings differ)");
}

} // namespace

// Makes the enumeration usable as a column of a test table. The macro specialises a Qt template,
// so it stands outside the unnamed namespace and ahead of the first addColumn<TicketKind>.
Q_DECLARE_METATYPE(TicketKind)

class TestTicket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsEveryField()
    {
        const Ticket t = Ticket::fromJson(ticketObjectOf(ticketJson()));
        QCOMPARE(t.id, QStringLiteral("t1"));
        QCOMPARE(t.title, QStringLiteral("App crashes"));
        QCOMPARE(t.status, TicketStatus::WAITING_ADMIN);
        QCOMPARE(t.priority, TicketPriority::HIGH);
        QCOMPARE(t.category, TicketCategory::FEATURE_REQUEST);
        QCOMPARE(t.platform, std::optional<Platform>(Platform::MACOS));
        QCOMPARE(t.createdBy.name, QStringLiteral("Ana"));
        QVERIFY(t.assignedTo);
        // The assigned user is a full record with its own enumeration, so this also checks a name
        // read two levels down.
        QCOMPARE(t.assignedTo->role, UserRole::ADMIN);
        QCOMPARE(t.attachments.size(), 1);
        QCOMPARE(t.attachments[0].fileSize, qint64(31457280));
        QCOMPARE(t.messages.size(), 1);
        const TicketMessage& m = t.messages[0];
        QCOMPARE(m.content, QStringLiteral("It crashes"));
        QCOMPARE(m.author.id, QStringLiteral("u1"));
        QCOMPARE(m.attachments[0].fileName, QStringLiteral("screen.png"));
        // isRead() must agree with the date: no `readAt` means unread.
        QVERIFY(!m.readAt);
        QVERIFY(!m.isRead());
        // The counts come from `_count`, a key of its own, and are optional: minimalTicketJson()
        // has none and gets no value rather than 0.
        QCOMPARE(t.messageCount, std::optional<int>(1));
        QCOMPARE(t.attachmentCount, std::optional<int>(1));
        QVERIFY(!t.isArchived());

        // The bytes give the same record.
        JsonBytesDocument document;
        QVERIFY(document.parse(ticketJson()));
        // One comparison of whole records, nested users, messages and attachments included, stands
        // in for repeating the checks above on the byte source.
        QCOMPARE(Ticket::fromJson(document.root()), t);
    }

    // Dates keep the zone they were written with, and screens read their clock fields as sent.
    void datesAsWritten()
    {
        const Ticket t = Ticket::fromJson(ticketObjectOf(ticketJson()));
        QCOMPARE(t.createdAt.timeSpec(), Qt::UTC);
        QCOMPARE(t.createdAt.time(), QTime(9, 59));
        // "+02:00" is 2 * 3600 = 7200 seconds. The clock still reads 10:05 as written, not 08:05,
        // its time in UTC.
        QCOMPARE(t.updatedAt.timeSpec(), Qt::OffsetFromUTC);
        QCOMPARE(t.updatedAt.offsetFromUtc(), 7200);
        QCOMPARE(t.updatedAt.time(), QTime(10, 5));
        QVERIFY(t.closedAt);
        // Without a zone the text counts as local time, so the clock again reads as written.
        QCOMPARE(t.closedAt->timeSpec(), Qt::LocalTime);
        QCOMPARE(t.closedAt->time(), QTime(8, 0));
        // Writing keeps each form: "Z", the offset, or no suffix at all. Milliseconds are added
        // even where the source had none, as in "10:05:00" becoming "10:05:00.000".
        const QJsonObject written = t.toJson();
        QCOMPARE(written.value(QLatin1String("createdAt")).toString(), QStringLiteral("2026-03-01T09:59:00.000Z"));
        QCOMPARE(written.value(QLatin1String("updatedAt")).toString(), QStringLiteral("2026-03-01T10:05:00.000+02:00"));
        QCOMPARE(written.value(QLatin1String("closedAt")).toString(), QStringLiteral("2026-03-02T08:00:00.000"));
    }

    void optionalKeysAbsentOrNull_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("absent") << minimalTicketJson();
        // Starts from the same minimal ticket and adds each optional key as null, so both rows
        // must give an identical outcome.
        QJsonObject nulls = ticketObjectOf(minimalTicketJson());
        for (const char* key : {"platform", "assignedTo", "attachments", "messages", "closedAt", "_count"})
            nulls.insert(QLatin1String(key), QJsonValue::Null);
        QTest::newRow("null") << ticketBytesOf(nulls);
    }
    void optionalKeysAbsentOrNull()
    {
        QFETCH(QByteArray, json);
        // An empty text means that both sources read the record and raised nothing. The fields are
        // then checked on one of them.
        QCOMPARE(ticketFailureReading(TicketKind::Ticket, json), QString());
        const Ticket t = Ticket::fromJson(ticketObjectOf(json));
        QVERIFY(!t.platform);
        QVERIFY(!t.assignedTo);
        QVERIFY(t.attachments.isEmpty());
        QVERIFY(t.messages.isEmpty());
        QVERIFY(!t.closedAt);
        QVERIFY(!t.messageCount);
        QVERIFY(!t.attachmentCount);
        // platformName() is empty without a platform, whereas Tickets::platformLabel(std::nullopt)
        // gives "Not specified".
        QCOMPARE(t.platformName(), QString());
    }

    void messageEdges()
    {
        // isInternal null reads as false; an empty text with one attachment is a message.
        QJsonObject m = ticketObjectOf(messageJson());
        m.insert(QLatin1String("isInternal"), QJsonValue::Null);
        // A null QString becomes an empty JSON text here, not a JSON null. The difference matters,
        // as a null content makes a message unreadable.
        m.insert(QLatin1String("content"), QString());
        // The base message has this key as null; removing it checks that a missing one is accepted
        // as well.
        m.remove(QLatin1String("readAt"));
        QCOMPARE(ticketFailureReading(TicketKind::Message, ticketBytesOf(m)), QString());
        const TicketMessage message = TicketMessage::fromJson(m);
        QVERIFY(!message.isInternal);
        QCOMPARE(message.content, QString());
        QCOMPARE(message.attachments.size(), 1);
        // An attachment's duration is read when there is one.
        QJsonObject a = ticketObjectOf(attachmentJson());
        // Goes into the object as a number; a text such as "3s" is refused in unreadable_data().
        a.insert(QLatin1String("duration"), 4200);
        QCOMPARE(TicketAttachment::fromJson(a).duration, std::optional<int>(4200));
    }

    // Every required key, missing or of the wrong type, and every enumeration
    // text that is not exactly a name, makes the record unreadable with a
    // failure naming the record and the key; both readings say the same.
    void unreadable_data()
    {
        QTest::addColumn<TicketKind>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value"); // JSON; empty: the key is removed
        QTest::addColumn<QString>("failure");
        // Builds the row's name and its expected failure from the same parts. Ticket, "id" and an
        // empty value give the row "ticket id missing" and the text: FormatException: ticket
        // record: "id" must be a text.
        const auto row = [](TicketKind kind, const char* key, const QByteArray& value, const char* what) {
            // These words are part of the expected failure text, so they must match what the
            // readers call each record.
            const char* record = kind == TicketKind::Ticket
                ? "ticket"
                : (kind == TicketKind::Message ? "ticket message" : "ticket attachment");
            QTest::addRow("%s %s %s", record, key, value.isEmpty() ? "missing" : value.constData())
                << kind << QString::fromLatin1(key) << value
                << QStringLiteral("FormatException: %1 record: \"%2\" %3")
                       .arg(QLatin1String(record), QLatin1String(key), QString::fromUtf8(what));
        };
        // Each key is tried twice: `{}` is the empty value that removes the key, and "7" puts a
        // number in its place.
        for (const char* key : {"id", "title", "description"}) {
            row(TicketKind::Ticket, key, {}, "must be a text");
            row(TicketKind::Ticket, key, "7", "must be a text");
        }
        // Missing, null and a number are one kind of fault, "must be a name". A text that matches
        // no name is another, and its failure repeats the text.
        row(TicketKind::Ticket, "status", {}, "must be a name");
        row(TicketKind::Ticket, "status", "null", "must be a name");
        row(TicketKind::Ticket, "status", "\"open\"", "has an unknown name: open");
        row(TicketKind::Ticket, "status", "\"REOPENED\"", "has an unknown name: REOPENED");
        row(TicketKind::Ticket, "priority", "\"CRITICAL\"", "has an unknown name: CRITICAL");
        row(TicketKind::Ticket, "priority", {}, "must be a name");
        row(TicketKind::Ticket, "category", "\"Bug\"", "has an unknown name: Bug");
        row(TicketKind::Ticket, "category", "3", "must be a name");
        // "macOS" is the label; the name is "MACOS". The platform is optional, but an unknown one
        // still fails the ticket instead of being read as none.
        row(TicketKind::Ticket, "platform", "\"macOS\"", "has an unknown name: macOS");
        row(TicketKind::Ticket, "createdBy", {}, "must be a user object");
        row(TicketKind::Ticket, "createdBy", "\"u1\"", "must be a user object");
        // The user's own failure is placed in brackets after the ticket's key. A faulty message in
        // the list is reported differently, see nestedFailureFailsTheTicket().
        row(TicketKind::Ticket, "createdBy", R"({"id":"u1","name":"Ana","createdAt":"2026-01-05T09:00:00Z"})",
            "is not a readable user (user record: \"email\" must be a text)");
        // null would be accepted here, as the assigned user is optional, but an empty list is not
        // taken for null.
        row(TicketKind::Ticket, "assignedTo", "[]", "must be a user object");
        row(TicketKind::Ticket, "attachments", "{}", "must be a list or null");
        row(TicketKind::Ticket, "messages", "\"none\"", "must be a list or null");
        row(TicketKind::Ticket, "createdAt", {}, "must be a date-time text");
        row(TicketKind::Ticket, "updatedAt", "\"yesterday\"", "is not an ISO 8601 date-time: yesterday");
        // Well formed, but February has no day 30: the date must exist, and is not moved on into
        // March.
        row(TicketKind::Ticket, "closedAt", "\"2026-02-30T10:00:00Z\"",
            "is not an ISO 8601 date-time: 2026-02-30T10:00:00Z");
        row(TicketKind::Ticket, "_count", "5", "must be an object or null");
        // The dotted key is a convention of this table: unreadable() changes `messages` inside
        // `_count`. The failure names the key in the same dotted form.
        row(TicketKind::Ticket, "_count.messages", "1.5", "must be a whole number");

        // Here the second try is null, which does not count as an empty text for a required key.
        for (const char* key : {"id", "content", "ticketId"}) {
            row(TicketKind::Message, key, {}, "must be a text");
            row(TicketKind::Message, key, "null", "must be a text");
        }
        row(TicketKind::Message, "isInternal", "\"no\"", "must be true, false or null");
        row(TicketKind::Message, "author", {}, "must be a user object");
        // The wording ends in "or null" because this date is optional; the two required dates
        // below lack that ending.
        row(TicketKind::Message, "readAt", "12", "must be a date-time text or null");
        row(TicketKind::Message, "createdAt", {}, "must be a date-time text");
        row(TicketKind::Message, "updatedAt", "false", "must be a date-time text");

        for (const char* key : {"id", "fileName", "fileUrl", "mimeType", "uploadedById"})
            row(TicketKind::Attachment, key, {}, "must be a text");
        row(TicketKind::Attachment, "fileSize", {}, "must be a whole number of bytes");
        row(TicketKind::Attachment, "fileSize", "\"12\"", "must be a whole number of bytes");
        // A size must be a whole number and not negative, and both faults share one wording with a
        // missing key.
        row(TicketKind::Attachment, "fileSize", "-1", "must be a whole number of bytes");
        row(TicketKind::Attachment, "fileSize", "1.5", "must be a whole number of bytes");
        row(TicketKind::Attachment, "duration", "\"3s\"", "must be a whole number");
        // The value is a JSON text of two quote marks, so it is not empty and the key stays. The
        // empty date is repeated after the colon, which leaves the expected text ending in a
        // space.
        row(TicketKind::Attachment, "createdAt", "\"\"", "is not an ISO 8601 date-time: ");
    }
    void unreadable()
    {
        QFETCH(TicketKind, kind);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, failure);
        // Starting from a complete record and spoiling one key means that the failure can come
        // from that key alone.
        QJsonObject object = ticketObjectOf(ticketBaseOf(kind));
        // "_count." is 7 characters long, so mid(7) leaves the inner key: "_count.messages" gives
        // "messages". toObject() returns a copy, which is why the changed counts are put back into
        // the record.
        if (key.startsWith(QLatin1String("_count."))) {
            QJsonObject counts = object.value(QLatin1String("_count")).toObject();
            counts.insert(key.mid(7), ticketObjectOf("{\"v\":" + value + "}").value(QLatin1String("v")));
            object.insert(QLatin1String("_count"), counts);
        } else if (value.isEmpty()) {
            object.remove(key);
        } else {
            // QJsonDocument parses an object or a list at the top level, not a bare value such as
            // 7, so the value is wrapped under "v" and taken out again.
            object.insert(key, ticketObjectOf("{\"v\":" + value + "}").value(QLatin1String("v")));
        }
        QCOMPARE(ticketFailureReading(kind, ticketBytesOf(object)), failure);
    }

    // A faulty message or attachment inside a ticket fails the whole ticket.
    void nestedFailureFailsTheTicket()
    {
        QJsonObject ticket = ticketObjectOf(ticketJson());
        QJsonObject message = ticketObjectOf(messageJson());
        message.remove(QLatin1String("ticketId"));
        // Replaces the whole list, so the faulty message is the only one and its failure must be
        // the one reported.
        ticket.insert(QLatin1String("messages"), QJsonArray {message});
        // The text names the message record and its key, not the ticket that holds it.
        QCOMPARE(ticketFailureReading(TicketKind::Ticket, ticketBytesOf(ticket)),
            QStringLiteral("FormatException: ticket message record: \"ticketId\" must be a text"));
        // Given something that is not a list, there is no record or key to name, so the failure
        // speaks of the list itself.
        QCOMPARE(test::recordFailureOf([] { Ticket::listFromJson(QJsonValue(QStringLiteral("x"))); }),
            QStringLiteral("FormatException: ticket list: expected a list of tickets"));
    }

    void writesBack()
    {
        const Ticket t = Ticket::fromJson(ticketObjectOf(ticketJson()));
        const QJsonObject written = t.toJson();
        // The counts are read but not written. A ticket read back from this object therefore has
        // none, and they are copied over below before the comparison.
        QVERIFY(!written.contains(QLatin1String("_count")));
        QCOMPARE(written.value(QLatin1String("status")).toString(), QStringLiteral("WAITING_ADMIN"));
        QCOMPARE(written.value(QLatin1String("category")).toString(), QStringLiteral("FEATURE_REQUEST"));
        Ticket again = Ticket::fromJson(written);
        again.messageCount = t.messageCount;
        again.attachmentCount = t.attachmentCount;
        // With the counts restored, the rest must survive writing and reading unchanged, the zones
        // of the dates included.
        QCOMPARE(again, t);

        // Nones are written as null.
        const QJsonObject minimal = Ticket::fromJson(ticketObjectOf(minimalTicketJson())).toJson();
        // The keys are written even without a value. isNull() is false for a missing key, so this
        // also proves that they are there.
        for (const char* key : {"platform", "assignedTo", "closedAt"})
            QVERIFY2(minimal.value(QLatin1String(key)).isNull(), key);
        QCOMPARE(minimal.value(QLatin1String("messages")).toArray().size(), 0);
        const QJsonObject message = t.messages[0].toJson();
        QVERIFY(message.value(QLatin1String("readAt")).isNull());
        QVERIFY(message.value(QLatin1String("author")).isObject());
        QVERIFY(t.attachments[0].toJson().value(QLatin1String("duration")).isNull());
        // The 9 keys are those of messageJson(). An attachment has the 7 of attachmentJson() plus
        // `duration`, written as null, which makes 8. A field added to either record must change
        // its count.
        QCOMPARE(message.keys().size(), 9);
        QCOMPARE(t.attachments[0].toJson().keys().size(), 8);
    }

    // The with... methods return a changed ticket and leave the one they are called on alone, so
    // each step also looks at `t` again.
    void copiesLeaveTheOriginal()
    {
        const Ticket t = Ticket::fromJson(ticketObjectOf(ticketJson()));
        const QDateTime when(QDate(2026, 3, 1), QTime(11, 0), Qt::UTC);

        const Ticket read = t.withMessageRead(QStringLiteral("m1"), when);
        QCOMPARE(read.messages[0].readAt, std::optional<QDateTime>(when));
        QVERIFY(!t.messages[0].readAt);
        QCOMPARE(read.messages[0].content, t.messages[0].content);
        QCOMPARE(read.title, t.title);
        // An id that matches no message is not an error: the result equals the original.
        QCOMPARE(t.withMessageRead(QStringLiteral("nope"), when), t);

        // Copied from the unread first message, so the new one differs in id and content and is
        // unread too.
        TicketMessage next = t.messages[0];
        next.id = QStringLiteral("m2");
        next.content = QStringLiteral("Still broken");
        const Ticket appended = t.withMessageAppended(next);
        QCOMPARE(appended.messages.size(), 2);
        QCOMPARE(appended.messages[1].id, QStringLiteral("m2"));
        QCOMPARE(t.messages.size(), 1);

        // Messages of a "ticket_read" ticket replace the listed ones with the same ids only.
        const Ticket replaced = appended.withMessagesReplaced({read.messages[0]});
        // The replacement list holds just the read copy of m1. That one takes its place, while m2,
        // absent from the list, stays where it was, still unread.
        QVERIFY(replaced.messages[0].readAt);
        QVERIFY(!replaced.messages[1].readAt);
    }

    // A status has three wordings, for the header, the detail and the confirmation. They differ
    // for the two waiting statuses and are the same for the other four.
    void statusWordings_data()
    {
        QTest::addColumn<TicketStatus>("status");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("badgeIcon");
        QTest::addColumn<bool>("archived");
        QTest::newRow("open") << TicketStatus::OPEN << "OPEN"
                              << "Open"
                              << "#3b82f6"
                              << "Open"
                              << "Open"
                              << "circle" << false;
        QTest::newRow("in progress") << TicketStatus::IN_PROGRESS << "IN_PROGRESS"
                                     << "In Progress"
                                     << "#f59e0b"
                                     << "In Progress"
                                     << "In Progress"
                                     << "pending" << false;
        QTest::newRow("waiting user") << TicketStatus::WAITING_USER << "WAITING_USER"
                                      << "Waiting User"
                                      << "#8b5cf6"
                                      << "Waiting for You"
                                      << "Waiting for User"
                                      << "schedule" << false;
        // Shares the "circle" badge with an open ticket, unlike "waiting user", which has one of
        // its own.
        QTest::newRow("waiting admin") << TicketStatus::WAITING_ADMIN << "WAITING_ADMIN"
                                       << "Waiting Admin"
                                       << "#ec4899"
                                       << "Waiting for Support"
                                       << "Waiting for Admin"
                                       << "circle" << false;
        // Resolved and closed are the two statuses that count as archived; a ticket in any of the
        // others stays active.
        QTest::newRow("resolved") << TicketStatus::RESOLVED << "RESOLVED"
                                  << "Resolved"
                                  << "#10b981"
                                  << "Resolved"
                                  << "Resolved"
                                  << "check_circle" << true;
        QTest::newRow("closed") << TicketStatus::CLOSED << "CLOSED"
                                << "Closed"
                                << "#6b7280"
                                << "Closed"
                                << "Closed"
                                << "cancel" << true;
    }
    void statusWordings()
    {
        QFETCH(TicketStatus, status);
        QFETCH(QString, name);
        QFETCH(QString, header);
        QFETCH(QString, colour);
        QFETCH(QString, detail);
        QFETCH(QString, confirmation);
        QFETCH(QString, badgeIcon);
        QFETCH(bool, archived);
        QCOMPARE(Tickets::wireName(status), name);
        // Closes the round trip with the line above: the name written for a status must read back
        // as that status.
        QCOMPARE(Tickets::statusFromWireName(name), std::optional<TicketStatus>(status));
        QCOMPARE(Tickets::headerLabel(status), header);
        QCOMPARE(Tickets::headerColor(status).name(), colour);
        QCOMPARE(Tickets::detailLabel(status), detail);
        QCOMPARE(Tickets::confirmationLabel(status), confirmation);
        QCOMPARE(Tickets::listBadgeIcon(status), badgeIcon);
        QCOMPARE(Tickets::isArchived(status), archived);
    }

    // Each enumeration is joined into one text of name=label pairs, so a single comparison covers
    // the order, the names, the labels and that none is missing or extra.
    void otherEnumerations()
    {
        QStringList priorities;
        for (TicketPriority p : Tickets::allPriorities())
            priorities << Tickets::wireName(p) + QLatin1Char('=') + Tickets::label(p);
        QCOMPARE(priorities.join(QLatin1Char(',')), QStringLiteral("LOW=Low,MEDIUM=Medium,HIGH=High,URGENT=Urgent"));
        QStringList categories;
        for (TicketCategory c : Tickets::allCategories())
            categories << Tickets::wireName(c) + QLatin1Char('=') + Tickets::label(c);
        QCOMPARE(categories.join(QLatin1Char(',')),
            QStringLiteral("BUG=Bug,FEATURE_REQUEST=Feature Request,QUESTION=Question,IMPROVEMENT=Improvement,"
                           "OTHER=Other"));
        QStringList platforms;
        for (Platform p : Tickets::allPlatforms())
            platforms << Tickets::wireName(p) + QLatin1Char('=') + Tickets::platformLabel(p);
        // The label for no platform is added last, without a name, since it is not a member of the
        // enumeration.
        platforms << Tickets::platformLabel(std::nullopt);
        QCOMPARE(platforms.join(QLatin1Char(',')),
            QStringLiteral("WINDOWS=Windows,LINUX=Linux,MACOS=macOS,ANDROID=Android,IOS=iOS,WEB=Web,Not specified"));
        // The lookups match exact names: "low" does not find LOW, and an empty text finds nothing.
        QVERIFY(!Tickets::priorityFromWireName(u"low"));
        QVERIFY(!Tickets::categoryFromWireName(u""));
        QCOMPARE(Tickets::platformFromWireName(u"IOS"), std::optional<Platform>(Platform::IOS));
    }

    void absoluteUrls_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("url");
        // No path means no address, so the base is not returned on its own.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("absolute") << "https://cdn.test/a.png"
                                  << "https://cdn.test/a.png";
        QTest::newRow("plain http") << "http://other:8080/x"
                                    << "http://other:8080/x";
        QTest::newRow("path with a slash") << "/uploads/ab.png"
                                           << "http://127.0.0.1:3000/uploads/ab.png";
        // The base and the path are simply joined, so the slash between them has to come from the
        // path.
        QTest::newRow("path without a slash: no slash added") << "uploads/ab.png"
                                                              << "http://127.0.0.1:3000uploads/ab.png";
    }
    void absoluteUrls()
    {
        QFETCH(QString, value);
        QFETCH(QString, url);
        const QString base = QStringLiteral("http://127.0.0.1:3000");
        // The avatar helper and the attachment's own method must follow one rule, so the same rows
        // go through both.
        QCOMPARE(Tickets::_getAvatarUrl(base, value), url);
        TicketAttachment a;
        a.fileUrl = value;
        QCOMPARE(a.absoluteFileUrl(base), url);
    }

    void uploadAnswerBecomesAnAttachment()
    {
        // The upload answer uses other key names: `filename`, `url`, `size` and `type` become
        // `fileName`, `fileUrl`, `fileSize` and `mimeType`. The result has no id or date, so it is
        // not yet a record that TicketAttachment::fromJson accepts.
        const QJsonObject attachment = Tickets::attachmentFromUpload(
            ticketObjectOf(R"({"filename":"a.pdf","url":"/uploads/x.pdf","size":1024,"type":"application/pdf"})"));
        // Comparing bytes also shows that no further key was added. The expected keys are in
        // alphabetical order because QJsonObject sorts them.
        QCOMPARE(ticketBytesOf(attachment),
            QByteArray(
                R"({"fileName":"a.pdf","fileSize":1024,"fileUrl":"/uploads/x.pdf","mimeType":"application/pdf"})"));
        // The address, the size and the type are all missing; the failure names the size, by its
        // key in the answer and not by `fileSize`.
        QCOMPARE(
            test::recordFailureOf([] { Tickets::attachmentFromUpload(ticketObjectOf(R"({"filename":"a.pdf"})")); }),
            QStringLiteral("FormatException: upload answer record: \"size\" must be a whole number of bytes"));
    }
};

// As the class lives in this .cpp file, the moc output is included after it; without that the
// slots would have no generated code to run them.
NIMBREL_TEST_GUILESS_MAIN(TestTicket)
#include "tst_ticket.moc"
