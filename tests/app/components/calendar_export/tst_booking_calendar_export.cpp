// A booking's calendar file: its text rules (escaping, folding at 75 octets),
// the document read back by a real iCalendar parser (Debian's
// python3-icalendar, check_export.py beside this file) with its instants
// compared across changes of daylight saving time, the UID and SEQUENCE
// rules, and writing the private file and handing it to the calendar program.

#include "components/calendar_export/booking_calendar_export.h"
#include "models/booking.h"
#include "platform/platform_registry.h"
#include "platform/url_opener.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/text_exception.h"
#include "utils/toast_notification.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStringDecoder>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace nimbrel;

// Named: the tests of an area are compiled in unity batches.
namespace calendar_export_test {

// The cases build a Booking from default JSON with a few keys replaced, pass it to
// BookingCalendarExport, and check what comes out at three levels. escapeText and foldLine are
// checked alone on rows of text; ics is checked through single VEVENT values and, for times and
// wording, through an outside parser run as a process. The last case drives open() with a
// recording handler in place of the desktop, so the file, its permissions and the toast can be
// seen together. The helpers above the class share no state, and each case makes its own bookings,
// folders and registry.
const QByteArray kCrlf = "\r\n";

// A booking as the server sends it, with `extra` keys over the defaults.
Booking bookingOf(const QJsonObject& extra = {})
{
    // These defaults hold no revision, so a booking built without one takes its SEQUENCE from
    // updatedAt. The date is midnight UTC and only names the day; startTime is the wall clock at
    // the venue, so 14:00 becomes 17:00 UTC in São Paulo.
    QJsonObject json {
        {QStringLiteral("id"), QStringLiteral("bk-1")},
        {QStringLiteral("date"), QStringLiteral("2026-03-10T00:00:00.000Z")},
        {QStringLiteral("startTime"), QStringLiteral("14:00")},
        {QStringLiteral("duration"), QStringLiteral("TWO_HOURS")},
        {QStringLiteral("status"), QStringLiteral("APPROVED")},
        {QStringLiteral("companyName"), QStringLiteral("Helvion Bank")},
        {QStringLiteral("createdAt"), QStringLiteral("2026-02-01T12:00:00.000Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2026-02-02T08:30:00.000Z")},
    };
    // QJsonObject::insert replaces the value of a key that is already there, so `extra` wins over
    // the defaults. A default can be changed this way but not removed.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return Booking::fromJson(json);
}

CalendarVenue venueIn(const char* zone)
{
    // The commas and accented letters make LOCATION need escaping, and its length makes it fold. A
    // zone name the system does not know gives an invalid QTimeZone rather than an error here, so
    // callers check isValid() where it matters.
    return {QStringLiteral("Avenida das Nações Unidas 12901, Torre Norte, 14º andar, São Paulo - SP"),
        QTimeZone(QByteArray(zone))};
}

bool isUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the input count as an error. A stateful
    // decoder would keep the loose octets for a next call, and a badly folded line would pass.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily: the octets are only converted when the result becomes a QString.
    // Without this variable hasError() would be asked before anything was decoded.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The document's content lines, unfolded.
QList<QByteArray> unfolded(const QByteArray& document)
{
    QByteArray text = document;
    // Folds are undone before the split, while the CRLF and its blank still stand together. Just
    // that one blank goes; a further blank belongs to the text.
    text.replace("\r\n ", "");
    QList<QByteArray> lines = text.split('\n');
    // Splitting at the line feed leaves the carriage return on each line; chop(0) leaves a line
    // without one as it is.
    for (QByteArray& line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    // The final CRLF leaves an empty last piece, which is no content line.
    lines.removeAll(QByteArray());
    return lines;
}

// The value of the first line named `name` (up to ":" or ";") of a VEVENT.
QByteArray eventValue(const QByteArray& document, const QByteArray& name)
{
    // A VTIMEZONE has DTSTART lines of its own and may stand before the event, so nothing is
    // matched until BEGIN:VEVENT has been seen.
    bool inEvent = false;
    for (const QByteArray& line : unfolded(document)) {
        if (line == "BEGIN:VEVENT")
            inEvent = true;
        // The separator is part of the match, so a longer property name with the same beginning
        // does not count. It also stays in the result: ":0" for a plain value,
        // ";TZID=Europe/Berlin:20260310T140000" for one with parameters. A property that is not
        // found gives an empty array.
        if (inEvent && (line.startsWith(QByteArray(name + ':')) || line.startsWith(QByteArray(name + ';'))))
            return line.mid(name.size());
    }
    return {};
}

// Opening a file would start a calendar program, and none is installed on
// this machine: the opener records what it is given, and may refuse as a
// desktop without a calendar program does.
class CalendarHandler final : public platform::UrlOpener {
public:
    QString implementationName() const override { return QStringLiteral("recording"); }
    bool canOpen(const QUrl&) const override { return accept; }
    bool open(const QUrl& url) override
    {
        // The URL is recorded before the answer is given, so a refused attempt counts as well. The
        // total at the end of the last case relies on this.
        opened << url;
        return accept;
    }
    QList<QUrl> opened;
    bool accept = true;
};

} // namespace calendar_export_test

using namespace calendar_export_test;

// Qt Test runs a slot once for each row of the slot with the same name and the ending _data; a
// slot without such a partner runs once.
class TestBookingCalendarExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapesText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << QStringLiteral("Helvion Bank") << QStringLiteral("Helvion Bank");
        // In these C++ literals "\\" is one backslash: the text has one between Norte and Sul, and
        // the escaped form has two. The backslashes put before the comma and the semicolon must
        // not be doubled in turn.
        QTest::newRow("comma, semicolon, backslash")
            << QStringLiteral("Ação, Ltda; Norte\\Sul") << QStringLiteral("Ação\\, Ltda\\; Norte\\\\Sul");
        QTest::newRow("line feed") << QStringLiteral("one\ntwo") << QStringLiteral("one\\ntwo");
        // Turning CR and LF into breaks one by one would give two here, so the pair has to be
        // treated as a unit.
        QTest::newRow("CRLF is one break") << QStringLiteral("one\r\ntwo") << QStringLiteral("one\\ntwo");
        QTest::newRow("lone CR") << QStringLiteral("one\rtwo") << QStringLiteral("one\\ntwo");
        QTest::newRow("colon and quote stay") << QStringLiteral("a:b \"c\"") << QStringLiteral("a:b \"c\"");
        // The characters 0x01 and 0x7F stand between b and c and vanish without leaving a blank,
        // so "b" and "c" end up side by side.
        QTest::newRow("tab stays, other controls go")
            << QStringLiteral("a\tb") + QChar(0x01) + QChar(0x7F) + QStringLiteral("c") << QStringLiteral("a\tbc");
    }
    void escapesText()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(BookingCalendarExport::escapeText(text), escaped);
    }

    // Long lines fold at 75 octets (a continuation: a blank and 74), never
    // inside a UTF-8 sequence, and unfold to the same line.
    void foldsAt75Octets_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("short") << QStringLiteral("SUMMARY:Visit");
        // The name and colon take 2 octets and the letters 73, so the line is just full and must
        // not be folded.
        QTest::newRow("exactly 75") << QStringLiteral("X:") + QString(73, QLatin1Char('a'));
        // One octet too many: the first line keeps 75, and the second is the blank and a single
        // letter.
        QTest::newRow("76") << QStringLiteral("X:") + QString(74, QLatin1Char('a'));
        // The first line takes 12 + 63 octets. The 337 letters left fill four continuations of 74
        // and put 41 on a sixth line.
        QTest::newRow("ASCII, many lines") << QStringLiteral("DESCRIPTION:") + QString(400, QLatin1Char('b'));
        // After the 8 octets of "SUMMARY:" 67 are free, an odd number, so 33 letters fit and the
        // first line ends at 74. A continuation holds 37 letters and reaches 75.
        QTest::newRow("two-octet letters") << QStringLiteral("SUMMARY:") + QString(120, QChar(0x00E9)); // é
        // Here 9 octets and 22 letters fill the first line to exactly 75, while a continuation
        // ends at 73, since 1 + 24 × 3 leaves no room for another letter.
        QTest::newRow("three-octet letters, offset by one")
            << QStringLiteral("SUMMARY:x") + QString(90, QChar(0x6F22)); // 漢
        QString emoji;
        for (int i = 0; i < 60; ++i)
            emoji += QString::fromUtf8("\xF0\x9F\x98\x80"); // four octets each
        // Each emoji is two QChars but four octets, so the limit has to be counted in UTF-8. The
        // first line is 9 + 16 × 4 = 73 octets.
        QTest::newRow("four-octet emoji") << QStringLiteral("LOCATION:") + emoji;
        QTest::newRow("mixed") << QStringLiteral("DESCRIPTION:Attendees: Zoë Ångström-Müller, 李小龍, Ølsen 😀, ")
                + QString::fromUtf8("Nação ").repeated(12);
    }
    void foldsAt75Octets()
    {
        QFETCH(QString, line);
        const QByteArray utf8 = line.toUtf8();
        const QByteArray folded = BookingCalendarExport::foldLine(utf8);
        QVERIFY(folded.endsWith(kCrlf));
        QList<QByteArray> physical = folded.split('\n');
        // The text after the last line feed must be empty. Taking it off leaves only real lines
        // for the loop.
        QCOMPARE(physical.takeLast(), QByteArray());
        for (qsizetype i = 0; i < physical.size(); ++i) {
            QByteArray part = physical.at(i);
            QVERIFY(part.endsWith('\r'));
            // The 75 octets do not include the line break, so the carriage return goes before the
            // size is checked.
            part.chop(1);
            QVERIFY2(part.size() <= 75, part.constData());
            // Each physical line is decoded alone, so a letter spread over two lines fails here
            // even though the unfolded text would be right.
            QVERIFY2(isUtf8(part), "a line splits a UTF-8 sequence");
            if (i > 0)
                QVERIFY(part.startsWith(' '));
            // Full lines: no more than a split sequence short of the limit.
            if (i + 1 < physical.size())
                QVERIFY2(part.size() >= 72, qPrintable(QString::number(part.size())));
        }
        // Removing each CRLF with its blank must give the input back octet for octet, with just
        // the closing CRLF added.
        QByteArray back = folded;
        back.replace("\r\n ", "");
        QCOMPARE(back, utf8 + kCrlf);
    }

    // The whole document through Debian's iCalendar parser: the first visit's
    // start and end through the file's own VTIMEZONE are the expected instants,
    // and every day of a longer visit is what the zone data says, across
    // changes of daylight saving time.
    void readsBackWithAnICalendarParser_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("start"); // UTC
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("days");
        // `more` is taken by value, so each row gets its own object. The three keys are written
        // last and win over the same keys in `more`.
        const auto at = [](const char* day, const char* time, const char* duration, QJsonObject more = {}) {
            more.insert(QStringLiteral("date"), QString(QString::fromLatin1(day) + QStringLiteral("T00:00:00.000Z")));
            more.insert(QStringLiteral("startTime"), QString::fromLatin1(time));
            more.insert(QStringLiteral("duration"), QString::fromLatin1(duration));
            return more;
        };
        // São Paulo is at UTC-3, so 14:00 is 17:00 UTC, and two hours later is 19:00.
        QTest::newRow("São Paulo tour") << QByteArray("America/Sao_Paulo") << at("2026-03-10", "14:00", "TWO_HOURS")
                                        << "2026-03-10T17:00:00Z"
                                        << "2026-03-10T19:00:00Z" << 1;
        // The clocks change on 29 March, the third day. The first visit at 10:00 is 09:00 UTC, but
        // the one on the 29th is 08:00 UTC; a repetition counted in UTC would be an hour off
        // there.
        QTest::newRow("Berlin, three days over the spring change")
            << QByteArray("Europe/Berlin")
            << at("2026-03-27", "10:00", "EIGHT_HOURS", {{QStringLiteral("totalDays"), 3}}) << "2026-03-27T09:00:00Z"
            << "2026-03-27T17:00:00Z" << 3;
        // The duration counts on the wall clock: 22:00 plus eight hours is 06:00, which is 04:00
        // UTC once summer time has begun. Only seven hours really pass that night.
        QTest::newRow("Berlin, the night of the spring change")
            << QByteArray("Europe/Berlin") << at("2026-03-28", "22:00", "EIGHT_HOURS") << "2026-03-28T21:00:00Z"
            << "2026-03-29T04:00:00Z" << 1;
        QTest::newRow("Berlin, summer time")
            << QByteArray("Europe/Berlin") << at("2026-07-01", "09:30", "FOUR_HOURS") << "2026-07-01T07:30:00Z"
            << "2026-07-01T11:30:00Z" << 1;
        // The number of days comes from endDate here, both ends included: the 23rd to the 26th
        // makes 4. From 25 October on, 09:30 is 08:30 UTC instead of 07:30.
        QTest::newRow("Berlin, to an end date over the autumn change")
            << QByteArray("Europe/Berlin")
            << at("2026-10-23", "09:30", "FOUR_HOURS",
                   {{QStringLiteral("endDate"), QStringLiteral("2026-10-26T00:00:00.000Z")}})
            << "2026-10-23T07:30:00Z"
            << "2026-10-23T11:30:00Z" << 4;
        // The change is on 1 November, so the offset is already UTC-5 and 09:00 is 14:00 UTC. The
        // offset of the day before the change would give 13:00.
        QTest::newRow("New York, the day after the autumn change")
            << QByteArray("America/New_York") << at("2026-11-02", "09:00", "TWO_HOURS") << "2026-11-02T14:00:00Z"
            << "2026-11-02T16:00:00Z" << 1;
        // The offset goes from UTC+11 to UTC+10:30 on 5 April, inside the four days. The first
        // start also falls on the previous day in UTC, so taking the date from the UTC instant
        // would be wrong.
        QTest::newRow("Lord Howe, half-hour change")
            << QByteArray("Australia/Lord_Howe")
            << at("2026-04-03", "10:00", "TWO_HOURS", {{QStringLiteral("totalDays"), 4}}) << "2026-04-02T23:00:00Z"
            << "2026-04-03T01:00:00Z" << 4;
        // The offset is UTC+5:30 with no change near the visit, so the time zone part must work
        // without a recent transition to describe.
        QTest::newRow("Kolkata, no change for decades")
            << QByteArray("Asia/Kolkata") << at("2026-06-01", "10:00", "THREE_HOURS") << "2026-06-01T04:30:00Z"
            << "2026-06-01T07:30:00Z" << 1;
        QTest::newRow("UTC") << QByteArray("UTC") << at("2026-05-05", "09:00", "ONE_HOUR") << "2026-05-05T09:00:00Z"
                             << "2026-05-05T10:00:00Z" << 1;
    }
    void readsBackWithAnICalendarParser()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QJsonObject, fields);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, days);
        const QString python = qEnvironmentVariable("NIMBREL_SYSTEM_PYTHON", QStringLiteral("/usr/bin/python3"));
        const QString checker = qEnvironmentVariable("NIMBREL_EXPORT_CHECKER");
        // The script has no default path, so a run without the variable fails here with this
        // message and is not skipped.
        QVERIFY2(QFileInfo::exists(checker), "NIMBREL_EXPORT_CHECKER names the check script");

        // Texts that need escaping, and long enough in several scripts to fold.
        fields.insert(QStringLiteral("companyName"), QStringLiteral("Ação, Ltda; Norte\\Sul"));
        fields.insert(QStringLiteral("revision"), 5);
        // The description lists the names in this order, joined by a comma and a blank, without
        // the addresses. The semicolon in the third name has to be escaped inside that list.
        fields.insert(QStringLiteral("attendees"),
            QJsonArray {
                QJsonObject {{QStringLiteral("id"), QStringLiteral("a1")},
                    {QStringLiteral("name"), QStringLiteral("Zoë Ångström-Müller")},
                    {QStringLiteral("email"), QStringLiteral("zoe@x.example")}},
                QJsonObject {{QStringLiteral("id"), QStringLiteral("a2")},
                    {QStringLiteral("name"), QStringLiteral("李小龍")},
                    {QStringLiteral("email"), QStringLiteral("lee@x.example")}},
                QJsonObject {{QStringLiteral("id"), QStringLiteral("a3")},
                    {QStringLiteral("name"), QStringLiteral("Ølsen 😀; the third")},
                    {QStringLiteral("email"), QStringLiteral("o@x.example")}},
            });
        const Booking booking = bookingOf(fields);
        const CalendarVenue venue = venueIn(zone.constData());
        QVERIFY(venue.zone.isValid());
        const QByteArray document = BookingCalendarExport::ics(booking, venue);

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("booking.ics")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document);
        // Closing flushes the buffered octets to the disk, which must happen before the other
        // process reads the file.
        file.close();
        // These are the plain texts, without backslashes or folds, because the parser undoes both.
        // A wrong escape therefore shows up as a different text.
        const QJsonObject expected {
            {QStringLiteral("zone"), QString::fromLatin1(zone)},
            {QStringLiteral("uid"), QStringLiteral("booking-bk-1@nimbrel")},
            {QStringLiteral("start"), start},
            {QStringLiteral("end"), end},
            {QStringLiteral("count"), days},
            {QStringLiteral("summary"), QStringLiteral("Visit: Ação, Ltda; Norte\\Sul")},
            {QStringLiteral("location"), venue.location},
            {QStringLiteral("description"),
                QStringLiteral("Visit type: Quorin Tour\nAttendees: Zoë Ångström-Müller, 李小龍, Ølsen 😀; the third")},
            {QStringLiteral("sequence"), 5},
            {QStringLiteral("status"), QStringLiteral("CONFIRMED")},
        };
        QFile expectation(dir.filePath(QStringLiteral("expected.json")));
        QVERIFY(expectation.open(QIODevice::WriteOnly));
        expectation.write(QJsonDocument(expected).toJson());
        expectation.close();

        QProcess check;
        // Errors from Python go to the standard error channel; merged, they appear in the failure
        // message with the script's own output.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(python, {checker, file.fileName(), expectation.fileName()});
        // This is also false when the interpreter could not be started, so a wrong Python path
        // fails here and not later.
        QVERIFY2(check.waitForFinished(60000), "the check script ends");
        const QByteArray said = check.readAll();
        // The exit code means something only after a normal exit, so a crashed script is ruled out
        // first.
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
            QByteArray(said + "\n--- the file ---\n" + document).constData());
        qDebug().noquote() << said.trimmed();
    }

    // The same booking always has the same UID (the feed's), whenever it is
    // exported; each change raises SEQUENCE, from the revision or else from updatedAt.
    void uidIsStableAndSequenceRises()
    {
        const CalendarVenue venue = venueIn("Europe/Berlin");
        // Revision 0 is a value and not a missing one: it must give SEQUENCE 0, while the fallback
        // from updatedAt gives a number above 0.
        const Booking first = bookingOf({{QStringLiteral("revision"), 0}});
        // The third argument is the time of writing, which goes into DTSTAMP. Three days apart,
        // the two stamps differ even though the format only has whole seconds.
        const QByteArray early = BookingCalendarExport::ics(first, venue, QDateTime::currentDateTimeUtc().addDays(-3));
        const QByteArray late = BookingCalendarExport::ics(first, venue);
        QCOMPARE(eventValue(early, "UID"), QByteArray(":booking-bk-1@nimbrel"));
        QCOMPARE(eventValue(late, "UID"), eventValue(early, "UID"));
        QVERIFY(eventValue(late, "DTSTAMP") != eventValue(early, "DTSTAMP"));
        QCOMPARE(eventValue(early, "SEQUENCE"), QByteArray(":0"));

        const Booking edited
            = bookingOf({{QStringLiteral("revision"), 3}, {QStringLiteral("startTime"), QStringLiteral("15:00")}});
        QCOMPARE(eventValue(BookingCalendarExport::ics(edited, venue), "SEQUENCE"), QByteArray(":3"));
        QCOMPARE(eventValue(BookingCalendarExport::ics(edited, venue), "UID"), eventValue(early, "UID"));

        // Without a revision: later changes give higher numbers.
        const Booking older = bookingOf({{QStringLiteral("updatedAt"), QStringLiteral("2026-02-02T08:30:00.000Z")}});
        // One second later must give exactly one more, so the fallback counts in seconds of
        // updatedAt.
        const Booking newer = bookingOf({{QStringLiteral("updatedAt"), QStringLiteral("2026-02-02T08:30:01.000Z")}});
        QVERIFY(BookingCalendarExport::sequence(older) > 0);
        QCOMPARE(BookingCalendarExport::sequence(newer), BookingCalendarExport::sequence(older) + 1);
        QCOMPARE(BookingCalendarExport::uid(newer), BookingCalendarExport::uid(older));
    }

    // A visit's status shows as the event's; a start time a calendar cannot read is refused.
    void statusAndRefusals()
    {
        const CalendarVenue venue = venueIn("America/Sao_Paulo");
        const auto statusOf = [&](const char* status) {
            return eventValue(
                BookingCalendarExport::ics(bookingOf({{QStringLiteral("status"), QString::fromLatin1(status)}}), venue),
                "STATUS");
        };
        QCOMPARE(statusOf("APPROVED"), QByteArray(":CONFIRMED"));
        QCOMPARE(statusOf("UNDER_REVIEW"), QByteArray(":TENTATIVE"));
        QCOMPARE(statusOf("CANCELLED"), QByteArray(":CANCELLED"));
        QVERIFY_THROWS_EXCEPTION(TextException,
            BookingCalendarExport::ics(bookingOf({{QStringLiteral("startTime"), QStringLiteral("2pm")}}), venue));
        // An unknown zone name gives an invalid QTimeZone. Without a zone the start has no
        // instant, so the export throws instead of writing a file.
        QVERIFY_THROWS_EXCEPTION(TextException,
            BookingCalendarExport::ics(bookingOf(), CalendarVenue {QString(), QTimeZone("Mars/Olympus")}));
    }

    // "Add to calendar" writes booking-<id>.ics, readable by its owner only,
    // into an owner-only folder, and hands it to the desktop's calendar handler.
    void addToCalendarWritesAPrivateFileAndOpensIt()
    {
        platform::PlatformRegistry registry;
        auto opener = std::make_unique<CalendarHandler>();
        // Ownership moves to the registry on the next line. This pointer stays valid because the
        // registry lives to the end of the case, and it is declared before the root that is given
        // its address.
        CalendarHandler* urls = opener.get();
        registry.add(std::move(opener));
        test::TestRoot root(test::TestRoot::Options {std::nullopt, 0,
            {QStringLiteral("--venue-time-zone"), QStringLiteral("Europe/Berlin"), QStringLiteral("--venue-city"),
                QStringLiteral("Berlin")},
            &registry, nullptr});
        QTemporaryDir dir;
        // The folder does not exist yet, so open() has to create it as well as set its
        // permissions.
        const QString folder = dir.filePath(QStringLiteral("calendar"));
        const Booking booking = bookingOf({{QStringLiteral("id"), QStringLiteral("b-77")}});

        QVERIFY(BookingCalendarExport::open(root.root(), booking, folder));
        const QString path = QDir(folder).filePath(QStringLiteral("booking-b-77.ics"));
        QCOMPARE(urls->opened, QList<QUrl> {QUrl::fromLocalFile(path)});
        // Nobody but the owner may read, write or enter.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(folder).permissions() & others, QFile::Permissions());
        QCOMPARE(QFileInfo(path).permissions() & others, QFile::Permissions());
        // A folder needs the execute permission to be entered, so it is asked for here and not for
        // the file.
        QVERIFY(QFileInfo(folder).permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFileInfo(path).permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The start is the wall clock with its zone and not a UTC time, so it stays at 14:00 for a
        // calendar in another zone to convert.
        QCOMPARE(eventValue(written, "DTSTART"), QByteArray(";TZID=Europe/Berlin:20260310T140000"));
        // The comma is escaped in the file, but the compared ending begins at the comma itself,
        // after the backslash.
        QVERIFY(eventValue(written, "LOCATION").endsWith(", Berlin"));
        QCOMPARE(eventValue(written, "UID"), QByteArray(":booking-b-77@nimbrel"));

        // Again: the file is replaced, not added to.
        QVERIFY(BookingCalendarExport::open(root.root(), booking, folder));
        // One entry also means that no temporary file was left behind by the two writes.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList {QStringLiteral("booking-b-77.ics")});

        // A desktop without a calendar program, and a booking no calendar can read: a toast says why.
        auto* toasts = ToastNotification::forRoot(root.root());
        urls->accept = false;
        QVERIFY(!BookingCalendarExport::open(root.root(), booking, folder));
        QCOMPARE(toasts->messageAt(0),
            QStringLiteral(
                "Could not add the visit to your calendar: No calendar program opened \"booking-b-77.ics\"."));
        // The handler accepts again, so the next refusal can only come from the booking: 25:00 has
        // the form of a time but an hour out of range.
        urls->accept = true;
        QVERIFY(!BookingCalendarExport::open(
            root.root(), bookingOf({{QStringLiteral("startTime"), QStringLiteral("25:00")}}), folder));
        QVERIFY(
            toasts->messageAt(0).startsWith(QStringLiteral("Could not add the visit to your calendar: The booking")));
        // Two accepted attempts and the refused one, which the handler recorded too.
        QCOMPARE(urls->opened.size(), 3); // the unreadable booking reached no calendar program
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included after it, or
// its meta-object would be missing at link time.
NIMBREL_TEST_MAIN(TestBookingCalendarExport)
#include "tst_booking_calendar_export.moc"
