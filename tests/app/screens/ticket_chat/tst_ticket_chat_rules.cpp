// The conversation's rules: the first page and the paging of older
// messages, attachment kinds and labels, the size text, pending entries and
// the live message that replaces them, read receipts, and the typing
// indicator's posts on a clock driven by hand.
#include "screens/ticket_chat/ticket_chat_rules.h"
#include "test_main.h"

#include <QtTest/QTest>

using namespace nimbrel;

// Everything here stays inside its own namespace: the test programs are
// compiled in batches of files, whose local helpers must not meet.
namespace ticket_chat_rules_tests {
using namespace nimbrel::ticket_chat;

namespace {

// A fixed UTC start keeps every expected time independent of the machine's clock and time zone.
const QDateTime kStart(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);

// Builds message number n with id "m<n>", created n minutes after kStart, so number order is also
// time order: message(2) belongs between message(1) and message(3). readAt stays unset, which
// makes the message unread until a test fills it in.
TicketMessage message(int n, const char* author = "admin", const QString& content = {})
{
    TicketMessage m;
    m.id = QStringLiteral("m%1").arg(n);
    m.ticketId = QStringLiteral("t");
    m.author.id = QString::fromLatin1(author);
    m.author.name = QString::fromLatin1(author);
    // Tests for null, not for empty: a caller can pass "" and get a message with no text, which
    // the matching rows rely on. Only an omitted content gets the numbered default.
    m.content = content.isNull() ? QStringLiteral("message %1").arg(n) : content;
    m.createdAt = kStart.addSecs(60 * n);
    m.updatedAt = m.createdAt;
    return m;
}

QList<TicketMessage> conversation(int count)
{
    QList<TicketMessage> out;
    for (int n = 1; n <= count; ++n)
        out << message(n);
    return out;
}

// Reduces messages to their numbers by dropping the leading "m" of each id, so a whole order can
// be compared at once. An id of another form would give 0.
QList<int> numbers(const QList<TicketMessage>& messages)
{
    QList<int> out;
    for (const auto& m : messages)
        out << m.id.mid(1).toInt();
    return out;
}

// Both ends are included: range(71, 120) holds 50 numbers. If from is greater than to, the list is
// empty.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int n = from; n <= to; ++n)
        out << n;
    return out;
}

// Only the file name varies. It is copied into a QString here, so a caller may pass a pointer that
// lives no longer than the call, as qPrintable gives.
TicketAttachment attachment(const char* fileName)
{
    TicketAttachment a;
    a.id = QStringLiteral("a1");
    a.fileName = QString::fromLatin1(fileName);
    a.fileUrl = QStringLiteral("/uploads/x");
    return a;
}

// An empty fileName, the default, stands for a pending entry without an attachment.
PendingMessage entry(const char* id, const QString& content, const char* fileName = "")
{
    PendingMessage e;
    e.id = QString::fromLatin1(id);
    e.content = content;
    e.fileName = QString::fromLatin1(fileName);
    return e;
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data fills the
// table for the slot of the same name without that ending, which then runs once per row.
class TestTicketChatRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // 120 messages: the last 50, then 21-70, then 1-20 and no more; exactly 50
    // never pages; fewer are all shown.
    void paging()
    {
        const auto all = conversation(120);
        Page page = firstPage(all);
        // Pages are counted back from the newest message: 120 - 50 = 70, so the first one shown is
        // 71.
        QCOMPARE(numbers(page.shown), range(71, 120));
        QCOMPARE(page.loadedCount, 50);
        QVERIFY(page.hasMore);
        page = olderPage(all, page);
        QCOMPARE(numbers(page.shown), range(21, 120));
        QCOMPARE(page.loadedCount, 100);
        QVERIFY(page.hasMore);
        page = olderPage(all, page);
        QCOMPARE(numbers(page.shown), range(1, 120));
        // Two pages make 100 and a third would make 150, so the count stops at the 120 that exist.
        QCOMPARE(page.loadedCount, 120);
        QVERIFY(!page.hasMore);
        QCOMPARE(numbers(olderPage(all, page).shown), range(1, 120)); // nothing left

        const auto fifty = conversation(50);
        QCOMPARE(firstPage(fifty).shown.size(), 50);
        // With exactly 50 messages the first page already holds everything, so hasMore needs more
        // messages than are loaded, not just a full page.
        QVERIFY(!firstPage(fifty).hasMore);
        QVERIFY(firstPage({}).shown.isEmpty());
        QVERIFY(!firstPage({}).hasMore);

        // Loaded again while 100 were on screen: the last 100, paging on from there.
        page = firstPage(all, 100);
        QCOMPARE(numbers(page.shown), range(21, 120));
        QCOMPARE(page.loadedCount, 100);
        QVERIFY(page.hasMore);
        QCOMPARE(numbers(olderPage(all, page).shown), range(1, 120));
        QCOMPARE(firstPage(all, 10).shown.size(), 50); // never fewer than a page
    }

    // Live messages beyond the loaded ones stay below the paged-in ones.
    void pagingKeepsLiveMessages()
    {
        const auto all = conversation(60);
        Page page = firstPage(all);
        // Message 200 is absent from the full list, as one that arrived after it was loaded would
        // be. Its later time puts it below 11-60.
        const auto live = withLiveMessage(page.shown, {}, message(200));
        QVERIFY(live);
        // Only shown is replaced. loadedCount stays at 50, since it counts messages taken from the
        // full list and not live ones; the next page therefore starts at the right place.
        page.shown = live->shown;
        page = olderPage(all, page);
        QCOMPARE(numbers(page.shown), range(1, 60) << 200);
        // 60 and not 61: the live message is on screen but is not part of the count.
        QCOMPARE(page.loadedCount, 60);
    }

    void attachments_data()
    {
        QTest::addColumn<QString>("fileName");
        // The kind travels as an int, so the enum needs no registration with Qt's meta-type
        // system. The test casts its result the same way.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typeLabel");
        QTest::addColumn<QString>("icon");
        using K = AttachmentKind;
        // The ending is recognised in upper case too. Images, video and audio have no type label
        // or icon of their own and take the general ones.
        QTest::newRow("jpeg") << "Photo.JPEG" << int(K::Image) << "[image]"
                              << "File"
                              << "insert_drive_file";
        QTest::newRow("webp") << "s.webp" << int(K::Image) << "[image]"
                              << "File"
                              << "insert_drive_file";
        // Kind and label are decided separately: a bmp is handled as a plain file, yet its label
        // still says image. The flac row shows the same split for audio.
        QTest::newRow("bmp is a file") << "a.bmp" << int(K::File) << "[image]"
                                       << "File"
                                       << "insert_drive_file";
        // The ending decides, not the rest of the name: "voice" does not make this one audio.
        QTest::newRow("upper-case ogg is a video") << "voice.OGG" << int(K::Video) << "[video]"
                                                   << "File"
                                                   << "insert_drive_file";
        QTest::newRow("mov") << "clip.mov" << int(K::Video) << "[video]"
                             << "File"
                             << "insert_drive_file";
        QTest::newRow("m4a") << "audio_1.m4a" << int(K::Audio) << "[audio]"
                             << "File"
                             << "insert_drive_file";
        QTest::newRow("flac is a file") << "a.flac" << int(K::File) << "[audio]"
                                        << "File"
                                        << "insert_drive_file";
        QTest::newRow("pdf") << "invoice.pdf" << int(K::File) << "[document]"
                             << "PDF Document"
                             << "picture_as_pdf";
        QTest::newRow("docx") << "cv.docx" << int(K::File) << "[document]"
                              << "Word Document"
                              << "description";
        QTest::newRow("xlsx") << "s.xlsx" << int(K::File) << "[document]"
                              << "Excel Spreadsheet"
                              << "table_chart";
        QTest::newRow("pptx") << "d.pptx" << int(K::File) << "[document]"
                              << "PowerPoint"
                              << "slideshow";
        QTest::newRow("txt") << "log.txt" << int(K::File) << "[document]"
                             << "Text File"
                             << "article";
        // An archive has its own type label and icon, but its bracketed label is the general one,
        // unlike the documents above.
        QTest::newRow("7z") << "logs.7z" << int(K::File) << "[attachment]"
                            << "Compressed File"
                            << "archive";
        QTest::newRow("no ending") << "README" << int(K::File) << "[attachment]"
                                   << "File"
                                   << "insert_drive_file";
        // A csv counts neither as a spreadsheet nor as a text file; it gets the same results as a
        // name without an ending.
        QTest::newRow("csv") << "a.csv" << int(K::File) << "[attachment]"
                             << "File"
                             << "insert_drive_file";
    }
    void attachments()
    {
        // QFETCH looks columns up by name and type at run time, so these must agree with the
        // addColumn calls in attachments_data.
        QFETCH(QString, fileName);
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(QString, typeLabel);
        QFETCH(QString, icon);
        QCOMPARE(int(attachmentKind(fileName)), kind);
        QCOMPARE(attachmentLabel(fileName), label);
        QCOMPARE(fileTypeLabel(fileName), typeLabel);
        QCOMPARE(fileIcon(fileName), icon);
    }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The qint64 casts are needed: Qt Test checks each value against its column's type at run
        // time, and a plain int would be refused.
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        // 1536 / 1024 = 1.5. From KB upwards there is one decimal; plain bytes have none.
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        QTest::newRow("5 MiB") << qint64(5242880) << "5.0 MB";
        // The unit is chosen from the byte count before rounding: one byte short of 1 GiB is still
        // MB, and 1023.999999 then rounds to 1024.0.
        QTest::newRow("1 GiB - 1") << qint64(1073741823) << "1024.0 MB";
        QTest::newRow("1 GiB") << qint64(1073741824) << "1.0 GB";
        // This count does not fit a signed 32-bit integer, so the row also covers sizes beyond
        // that range.
        QTest::newRow("3.5 GiB") << qint64(3758096384) << "3.5 GB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(fileSizeText(bytes), text);
    }

    // The rows describe one rule: if either side has a file, the file names decide and the text is
    // ignored; if neither has one, the texts must be equal.
    void matching_data()
    {
        QTest::addColumn<QString>("entryContent");
        QTest::addColumn<QString>("entryFile");
        QTest::addColumn<QString>("messageContent");
        QTest::addColumn<QString>("messageFile");
        QTest::addColumn<bool>("match");
        QTest::newRow("same text") << "Hello"
                                   << ""
                                   << "Hello"
                                   << "" << true;
        QTest::newRow("other text") << "Hello"
                                    << ""
                                    << "Hello!"
                                    << "" << false;
        QTest::newRow("same file, other text") << "a"
                                               << "shot.png"
                                               << "b"
                                               << "shot.png" << true;
        QTest::newRow("other file") << ""
                                    << "shot.png"
                                    << ""
                                    << "other.png" << false;
        QTest::newRow("only the message has a file") << ""
                                                     << ""
                                                     << ""
                                                     << "shot.png" << false;
        // Both texts are empty and so equal, but a file on one side only must still prevent a
        // match.
        QTest::newRow("only the entry has a file") << ""
                                                   << "shot.png"
                                                   << ""
                                                   << "" << false;
        QTest::newRow("blank file name is none") << "Hi"
                                                 << "  "
                                                 << "Hi"
                                                 << "" << true;
    }
    void matching()
    {
        QFETCH(QString, entryContent);
        QFETCH(QString, entryFile);
        QFETCH(QString, messageContent);
        QFETCH(QString, messageFile);
        QFETCH(bool, match);
        PendingMessage e = entry("temp_1", entryContent);
        e.fileName = entryFile;
        TicketMessage m = message(1, "me", messageContent);
        // Without a file name the message gets no attachment at all, rather than one with an empty
        // name.
        if (!messageFile.isEmpty())
            m.attachments << attachment(qPrintable(messageFile));
        QCOMPARE(matches(e, m), match);
    }

    // A live message: in order by time, a duplicate id changes nothing, and
    // every pending entry with its text goes (both of two), others stay.
    void liveMessage()
    {
        // The gap at 2 leaves room for a late message, and puts m3 at index 1 for the read check
        // further down.
        const QList<TicketMessage> shown {message(1), message(3)};
        const QList<PendingMessage> pending {entry("temp_1", QStringLiteral("On my way")),
            entry("temp_2", QStringLiteral("Other")), entry("temp_3", QStringLiteral("On my way"))};
        // No result means nothing changed, so a caller can tell a duplicate from an update.
        QVERIFY(!withLiveMessage(shown, pending, message(3)));
        const auto late = withLiveMessage(shown, pending, message(2, "me", QStringLiteral("On my way")));
        QVERIFY(late);
        // The extra parentheses keep the preprocessor from splitting the list at its commas into
        // several macro arguments.
        QCOMPARE(numbers(late->shown), (QList<int> {1, 2, 3}));
        QCOMPARE(late->pending.size(), 1);
        QCOMPARE(late->pending.first().id, QStringLiteral("temp_2"));

        // The change comes back in a new list; shown is const and keeps its unread m3. An unknown
        // id, such as m9 below, gives no result.
        const auto read = withMessageRead(shown, QStringLiteral("m3"), kStart);
        QVERIFY(read);
        QVERIFY(read->at(1).readAt);
        QVERIFY(!read->at(0).readAt);
        QVERIFY(!withMessageRead(shown, QStringLiteral("m9"), kStart));
    }

    // Receipts name other people's unread messages; none without a user.
    void receipts()
    {
        // One message from "me" and two from "admin", the last already read, so each user has
        // exactly one message left to acknowledge.
        QList<TicketMessage> shown {message(1, "me"), message(2, "admin"), message(3, "admin")};
        shown[2].readAt = kStart;
        QCOMPARE(unreadIds(shown, QStringLiteral("me")), QStringList {QStringLiteral("m2")});
        QCOMPARE(unreadIds(shown, QStringLiteral("admin")), QStringList {QStringLiteral("m1")});
        // An empty user id differs from every author, so without a special case all unread
        // messages would be reported.
        QVERIFY(unreadIds(shown, QString()).isEmpty());
        QVERIFY(needsReceipt(message(4, "admin"), QStringLiteral("me")));
        QVERIFY(!needsReceipt(message(4, "me"), QStringLiteral("me")));
        QCOMPARE(temporaryId(1766000000123), QStringLiteral("temp_1766000000123"));
        QCOMPARE(timeText(QDateTime(QDate(2026, 1, 2), QTime(7, 5), Qt::UTC)), QStringLiteral("07:05"));
    }

    // The picker: recent emojis first, most recent leading, at most 14;
    // the search matches every word of the English name.
    void emojis()
    {
        const auto& all = emojiCatalogue();
        // Stops the test early if the catalogue is too short, which also keeps the all.at(i) calls
        // below within bounds.
        QVERIFY(all.size() >= 49);
        // With no recent emojis and no search text, the catalogue comes back in its own order.
        QCOMPARE(emojiChoices({}, {}), all);
        const QString thumbs = QString::fromUtf8("\U0001F44D");
        const QString fire = QString::fromUtf8("\U0001F525");
        QStringList recent = withRecentEmoji({}, fire);
        recent = withRecentEmoji(recent, thumbs);
        recent = withRecentEmoji(recent, fire);
        // Using fire again moves it to the front instead of adding it a second time.
        QCOMPARE(recent, (QStringList {fire, thumbs}));
        const auto ordered = emojiChoices(recent, {});
        // The size is unchanged because recent emojis are moved to the front, not repeated there.
        QCOMPARE(ordered.size(), all.size());
        QCOMPARE(ordered.at(0).glyph, fire);
        QCOMPARE(ordered.at(1).glyph, thumbs);
        // Twenty different glyphs are more than the list may hold, so the oldest ones have to drop
        // out.
        for (int i = 0; i < 20; ++i)
            recent = withRecentEmoji(recent, all.at(i).glyph);
        QCOMPARE(recent.size(), kRecentEmojis);
        // Case and the double space do not matter, and the words need not be adjacent: "face with"
        // stands between them in the name found.
        const auto found = emojiChoices({}, QStringLiteral("Smiling  HEART eyes"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().name, QStringLiteral("smiling face with heart eyes"));
        QVERIFY(emojiChoices({}, QStringLiteral("no such thing")).isEmpty());
    }

    // One character, then 5 s of nothing: true once, false once at 4 s.
    void typingOnce()
    {
        // The indicator reads no clock: each call is handed the time in milliseconds, and
        // takePosts returns what has been queued since the last call and empties the queue.
        TypingIndicator t;
        t.textChanged(QStringLiteral("h"), 0);
        QCOMPARE(t.takePosts(), QList<bool> {true});
        t.advance(3999);
        // No repeat of true came at 3 s, because no key followed the first one.
        QCOMPARE(t.takePosts(), QList<bool> {});
        t.advance(5000);
        QCOMPARE(t.takePosts(), QList<bool> {false});
        // Nothing is scheduled once false is posted, so no timer has to run.
        QVERIFY(!t.nextDue());
        QVERIFY(t.hasText()); // the text is still there, only the indicator stopped
        // Typing again starts over with true at once.
        t.textChanged(QStringLiteral("hi"), 6000);
        QCOMPARE(t.takePosts(), QList<bool> {true});
    }

    // Typing a key every 500 ms for 7 s re-sends true every 3 s (once more for
    // the keys after the last re-send), then false 4 s after the last key.
    void typingContinuously()
    {
        TypingIndicator t;
        QList<qint64> trueAt;
        QString text;
        for (qint64 now = 0; now <= 7000; now += 500) {
            // Time moves forward before the key is entered, so a post due at this moment is made
            // first and is recorded under the right time.
            t.advance(now);
            text += QLatin1Char('a');
            t.textChanged(text, now);
            for (bool p : t.takePosts()) {
                QVERIFY(p);
                trueAt << now;
            }
        }
        QCOMPARE(trueAt, (QList<qint64> {0, 3000, 6000}));
        t.advance(10999);
        // The keys at 6500 and 7000 came after the post at 6000, so one more true is due at 9000.
        // The stop is due at 7000 + 4000 = 11000, one millisecond after this advance.
        QCOMPARE(t.takePosts(), QList<bool> {true}); // at 9 s
        t.advance(11000);
        QCOMPARE(t.takePosts(), QList<bool> {false});
    }

    // Clearing the text posts false at once and stops everything; blank text is none.
    void typingCleared()
    {
        TypingIndicator t;
        t.textChanged(QStringLiteral("   "), 0);
        // Blank text posts false even though no true was sent before it.
        QCOMPARE(t.takePosts(), QList<bool> {false});
        QVERIFY(!t.hasText());
        t.textChanged(QStringLiteral("x"), 100);
        t.textChanged(QString(), 200);
        // Both posts wait in the queue in the order they were made; the later false does not
        // cancel the earlier true.
        QCOMPARE(t.takePosts(), (QList<bool> {true, false}));
        QVERIFY(!t.nextDue());
        t.textChanged(QStringLiteral("y"), 300);
        t.cancel();
        // Discards whatever is queued so far, so that the check below sees only posts made after
        // the cancel.
        t.takePosts();
        t.advance(100000);
        QCOMPARE(t.takePosts(), QList<bool> {});
        // Cancelling also forgets the text, unlike the stop after a pause in typingOnce, where
        // hasText stays true.
        QVERIFY(!t.hasText());
    }
};

} // namespace ticket_chat_rules_tests
using ticket_chat_rules_tests::TestTicketChatRules;

// The using-declaration above lets the macro name the class from the global scope. The moc file
// comes last because its generated code needs the full class definition.
NIMBREL_TEST_MAIN(TestTicketChatRules)
#include "tst_ticket_chat_rules.moc"
