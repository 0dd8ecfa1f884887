// How the support inbox orders and labels conversations: grouping with the
// archived ones last, the separator, unread counts and their pill, the
// preview of a last message with files, the time labels, and a live message.
#include "screens/tickets/ticket_list_rules.h"
#include "test_main.h"

#include <QtTest/QTest>

using namespace nimbrel;
namespace rules = nimbrel::ticket_list;

Q_DECLARE_METATYPE(nimbrel::TicketStatus)

namespace ticket_list_rules_test {

const QDateTime kNoon(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC); // a Wednesday

User person(const char* id, const char* name)
{
    User u;
    u.id = QString::fromLatin1(id);
    u.name = QString::fromLatin1(name);
    return u;
}

TicketMessage message(const char* id, const char* author, int minutesBeforeNoon, bool read = false)
{
    TicketMessage m;
    m.id = QString::fromLatin1(id);
    m.ticketId = QStringLiteral("t");
    m.author = person(author, author);
    m.content = QStringLiteral("text of ") + m.id;
    m.createdAt = kNoon.addSecs(-60 * minutesBeforeNoon);
    if (read)
        m.readAt = m.createdAt.addSecs(5);
    return m;
}

Ticket ticket(const char* id, TicketStatus status, int minutesBeforeNoon, QList<TicketMessage> messages = {})
{
    Ticket t;
    t.id = QString::fromLatin1(id);
    t.title = QStringLiteral("Ticket ") + t.id;
    t.description = QStringLiteral("description of ") + t.id;
    t.status = status;
    t.createdBy = person("u1", "Ana");
    t.createdAt = kNoon.addSecs(-60 * minutesBeforeNoon);
    for (TicketMessage& m : messages)
        m.ticketId = t.id;
    t.messages = messages;
    return t;
}

QStringList ids(const QList<Ticket>& tickets)
{
    QStringList out;
    for (const Ticket& t : tickets)
        out << t.id;
    return out;
}

// The rows as ticket ids, "|" for the separator.
QStringList rowIds(const QList<Ticket>& grouped)
{
    QStringList out;
    for (const rules::Row& r : rules::rows(grouped))
        out << (r.separator ? QStringLiteral("|") : grouped.at(r.ticket).id);
    return out;
}

QStringList strs(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromLatin1(item);
    return out;
}

} // namespace ticket_list_rules_test

using namespace ticket_list_rules_test;

class TestTicketListRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Active first, archived last, each newest activity first; a ticket's
    // activity is its last message, or its creation without messages.
    void groupsAndSeparator()
    {
        const QList<Ticket> all = {
            ticket("old-open", TicketStatus::OPEN, 600),
            ticket("resolved-newest", TicketStatus::RESOLVED, 1), // newer than every active one
            ticket("talking", TicketStatus::WAITING_ADMIN, 900, {message("m1", "u1", 5)}),
            ticket("closed", TicketStatus::CLOSED, 300),
            ticket("new", TicketStatus::IN_PROGRESS, 30),
        };
        const QList<Ticket> grouped = rules::groupedOrder(all);
        QCOMPARE(ids(grouped), strs({"talking", "new", "old-open", "resolved-newest", "closed"}));
        QCOMPARE(rowIds(grouped), strs({"talking", "new", "old-open", "|", "resolved-newest", "closed"}));
    }

    void separatorOnlyBetweenGroups_data()
    {
        QTest::addColumn<QList<TicketStatus>>("statuses");
        QTest::addColumn<int>("rowCount");
        QTest::newRow("only archived") << QList<TicketStatus> {TicketStatus::RESOLVED, TicketStatus::CLOSED} << 2;
        QTest::newRow("only active") << QList<TicketStatus> {TicketStatus::OPEN, TicketStatus::WAITING_USER} << 2;
        QTest::newRow("both") << QList<TicketStatus> {TicketStatus::CLOSED, TicketStatus::OPEN} << 3;
        QTest::newRow("none") << QList<TicketStatus> {} << 0;
    }
    void separatorOnlyBetweenGroups()
    {
        QFETCH(QList<TicketStatus>, statuses);
        QList<Ticket> all;
        for (qsizetype i = 0; i < statuses.size(); ++i)
            all << ticket(qPrintable(QStringLiteral("t%1").arg(i)), statuses.at(i), int(i));
        const QList<Ticket> grouped = rules::groupedOrder(all);
        const QList<rules::Row> lines = rules::rows(grouped);
        QTEST(int(lines.size()), "rowCount");
        // Every ticket exactly once.
        QStringList shown = rowIds(grouped);
        shown.removeAll(QStringLiteral("|"));
        QCOMPARE(shown.size(), all.size());
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), all.size());
    }

    void unread_data()
    {
        QTest::addColumn<int>("unreadOthers");
        QTest::addColumn<QString>("pill");
        QTest::newRow("150") << 150 << "99+";
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("1") << 1 << "1";
    }
    void unread()
    {
        QFETCH(int, unreadOthers);
        QList<TicketMessage> messages;
        for (int i = 0; i < unreadOthers; ++i)
            messages << message(qPrintable(QStringLiteral("o%1").arg(i)), "a1", 100 - i % 100);
        // Own messages and read ones never count.
        messages << message("mine", "u1", 1) << message("read", "a1", 1, true);
        const Ticket t = ticket("t", TicketStatus::WAITING_USER, 200, messages);
        QCOMPARE(rules::unreadCount(t, QStringLiteral("u1")), unreadOthers);
        QTEST(rules::unreadText(rules::unreadCount(t, QStringLiteral("u1"))), "pill");
    }

    void preview_data()
    {
        QTest::addColumn<QString>("fileName"); // empty: a message without files
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("preview");
        QTest::newRow("text") << ""
                              << ""
                              << "text of m1";
        QTest::newRow("voice note") << "audio_1734.m4a"
                                    << "AUDIO/mp4"
                                    << "[audio]";
        QTest::newRow("audio file not recorded here") << "song.mp3"
                                                      << "audio/mpeg"
                                                      << "[attachment]";
        QTest::newRow("pdf") << "report.pdf"
                             << "application/pdf"
                             << "[attachment]";
    }
    void preview()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, mimeType);
        TicketMessage m = message("m1", "a1", 3);
        if (!fileName.isEmpty()) {
            TicketAttachment file;
            file.id = QStringLiteral("f1");
            file.fileName = fileName;
            file.mimeType = mimeType;
            m.attachments = {file};
        }
        QTEST(rules::previewText(ticket("t", TicketStatus::OPEN, 10, {m})), "preview");
        QCOMPARE(rules::previewText(ticket("t", TicketStatus::OPEN, 10)), QStringLiteral("description of t"));
    }

    void timeLabels_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("label");
        QTest::newRow("30 s") << qint64(30) << "now";
        QTest::newRow("59 min") << qint64(59 * 60) << "59m";
        QTest::newRow("60 min") << qint64(3600) << "1h";
        QTest::newRow("23 h 59") << qint64(86399) << "23h";
        QTest::newRow("25 h") << qint64(25 * 3600) << "yesterday";
        QTest::newRow("3 days") << qint64(3 * 86400) << "Sun";
        QTest::newRow("6 days") << qint64(6 * 86400 + 10) << "Thu";
        QTest::newRow("8 days") << qint64(8 * 86400) << "Dec 8";
    }
    void timeLabels()
    {
        QFETCH(qint64, secondsAgo);
        QTEST(rules::timeLabel(kNoon.addSecs(-secondsAgo), kNoon), "label");
    }

    // A live message joins its ticket in time order; one already held changes nothing.
    void liveMessage()
    {
        const Ticket t = ticket("t", TicketStatus::OPEN, 100, {message("m1", "u1", 50), message("m3", "a1", 10)});
        const auto changed = rules::withLiveMessage(t, message("m2", "a1", 30));
        QVERIFY(changed);
        QStringList order;
        for (const TicketMessage& m : changed->messages)
            order << m.id;
        QCOMPARE(order, strs({"m1", "m2", "m3"}));
        QVERIFY(!rules::withLiveMessage(t, message("m3", "a1", 10)));
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestTicketListRules)
#include "tst_ticket_list_rules.moc"
