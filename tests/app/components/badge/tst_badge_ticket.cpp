// The access badge's rules as tables: the ticket's JSON text (its key order,
// a missing position as null, the booking's id standing in for a missing
// person id, escaping), the visitor's link, the end time, the duration box,
// the ticket number and the shared text; the QR matrix and the module size
// of the on-screen code.

#include "components/badge/access_badge_controller.h"
#include "components/badge/badge_ticket.h"
#include "components/badge/qr_code.h"
#include "test_main.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimeZone>
#include <QtTest/QTest>

#include <optional>

using namespace nimbrel;

namespace {

// Feeds fixed visits, dates and texts to the badge code and compares what comes back with literal
// expected values. A row's optional columns travel as QVariant, made by badgeMaybe, and
// badgeColumn turns them into std::optional just before the BadgeTicket is built, so a missing
// value and a blank one reach it as different inputs. The date, QR and pixel tests call static or
// free functions, or build a ticket from a nearly empty visit. The tests share nothing but this
// web address, which visitor links start with, so one can run alone or in another order.
const QString kBadgeWebApp = QStringLiteral("https://visit.example.com");

// A column value that may be missing: an invalid QVariant for none.
QVariant badgeMaybe(const char* text)
{
    // An empty text still gives a valid QVariant holding "", so badgeMaybe("") and
    // badgeMaybe(nullptr) stay two separate cases.
    return text ? QVariant(QString::fromUtf8(text)) : QVariant();
}

// Validity decides here, not emptiness: a blank string passes through as a filled optional, which
// leaves it to BadgeTicket to treat blanks as missing.
std::optional<QString> badgeColumn(const QVariant& value)
{
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

class TestBadgeTicket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Values are streamed in the order the columns are added, while rules() fetches them by column
    // name. Plain literals become QString through UTF-8, which the accented row relies on.
    void rules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("position");
        QTest::addColumn<QVariant>("personId");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("bookingId");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("box"); // value, caption
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("positionText");

        // The end is start plus three hours, 09:00 to 12:00. The number is "#" and the last eight
        // characters of the booking id in capitals: ...b4a39281 gives #B4A39281.
        QTest::newRow("morning of three hours")
            << "Ada Lovelace" << badgeMaybe("CTO") << badgeMaybe("p-123") << "Analytical Engines" << QDate(2026, 12, 14)
            << "09:00"
            << "THREE_HOURS"
            << "64f1c2a9e8b7d6c5b4a39281"
            << R"({"id":"p-123","name":"Ada Lovelace","position":"CTO","company":"Analytical Engines","date":"2026-12-14","time":"09:00"})"
            << "https://visit.example.com/attendee/p-123"
            << "12:00"
            << "3h Session"
            << "#B4A39281"
            << "CTO";
        // Start plus three hours is 17:00 here, the same end the other durations get, so the
        // morning row is the one that shows the end being computed.
        QTest::newRow("three hours in the afternoon end at five")
            << "Ada Lovelace" << badgeMaybe("CTO") << badgeMaybe("p-123") << "Analytical Engines" << QDate(2026, 12, 14)
            << "14:00"
            << "THREE_HOURS"
            << "64f1c2a9e8b7d6c5b4a39281"
            << R"({"id":"p-123","name":"Ada Lovelace","position":"CTO","company":"Analytical Engines","date":"2026-12-14","time":"14:00"})"
            << "https://visit.example.com/attendee/p-123"
            << "17:00"
            << "3h Session"
            << "#B4A39281"
            << "CTO";
        // With no person id, the booking id appears both in the JSON and in the link. The end is
        // 17:00 although 09:00 plus six hours would be 15:00.
        QTest::newRow("full day, no position, no person id")
            << "Grace Hopper" << badgeMaybe(nullptr) << badgeMaybe(nullptr) << "Navy" << QDate(2027, 1, 5) << "09:00"
            << "SIX_HOURS"
            << "5f8d0a1b2c3d4e5f6a7b8c9d"
            << R"({"id":"5f8d0a1b2c3d4e5f6a7b8c9d","name":"Grace Hopper","position":null,"company":"Navy","date":"2027-01-05","time":"09:00"})"
            << "https://visit.example.com/attendee/5f8d0a1b2c3d4e5f6a7b8c9d"
            << "17:00"
            << "6h Full Day"
            << "#6A7B8C9D"
            << "Visitor";
        // The spaces and the empty string arrive as filled optionals, yet give null, the booking
        // id and "Visitor". TWO_HOURS from 10:30 pins what durations other than THREE_HOURS and
        // SIX_HOURS get: an end at 17:00 and the box "6h Session". The nine-character id loses its
        // first letter in the number.
        QTest::newRow("blank position and person id count as none")
            << "Grace Hopper" << badgeMaybe("  ") << badgeMaybe("") << "Navy" << QDate(2027, 1, 5) << "10:30"
            << "TWO_HOURS"
            << "booking-9"
            << R"({"id":"booking-9","name":"Grace Hopper","position":null,"company":"Navy","date":"2027-01-05","time":"10:30"})"
            << "https://visit.example.com/attendee/booking-9"
            << "17:00"
            << "6h Session"
            << "#OOKING-9"
            << "Visitor";
        QTest::newRow("short booking id is kept whole, in capitals")
            << "Alan Turing" << badgeMaybe("Researcher") << badgeMaybe(nullptr) << "Bletchley" << QDate(2026, 2, 1)
            << "09:00"
            << "EIGHT_HOURS"
            << "ab12"
            << R"({"id":"ab12","name":"Alan Turing","position":"Researcher","company":"Bletchley","date":"2026-02-01","time":"09:00"})"
            << "https://visit.example.com/attendee/ab12"
            << "17:00"
            << "6h Session"
            << "#AB12"
            << "Researcher";
        // Quotes, the backslash and the tab gain one escape each in the JSON, while accents and
        // the slash in p/7 stay as they are. The link and the position text carry the raw values,
        // tab included.
        QTest::newRow("quotes, backslashes and accents are escaped once")
            << "Zoë \"Z\" O'Neil\\Jr" << badgeMaybe("Chef de\tcuisine") << badgeMaybe("p/7") << "Café São João"
            << QDate(2026, 6, 30) << "09:00"
            << "ONE_HOUR"
            << "0123456789abcdef"
            << "{\"id\":\"p/7\",\"name\":\"Zoë \\\"Z\\\" O'Neil\\\\Jr\",\"position\":\"Chef de\\tcuisine\","
               "\"company\":\"Café São João\",\"date\":\"2026-06-30\",\"time\":\"09:00\"}"
            << "https://visit.example.com/attendee/p/7"
            << "17:00"
            << "6h Session"
            << "#89ABCDEF"
            << "Chef de\tcuisine";
    }
    void rules()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, position);
        QFETCH(QVariant, personId);
        QFETCH(QString, company);
        QFETCH(QDate, date);
        QFETCH(QString, start);
        QFETCH(QString, duration);
        QFETCH(QString, bookingId);
        QFETCH(QString, json);
        QFETCH(QString, link);
        QFETCH(QString, end);
        QFETCH(QString, box);
        QFETCH(QString, number);
        QFETCH(QString, positionText);

        // The visit is filled by position, and several neighbours are plain strings, so swapping
        // two of them would still compile and show up just as wrong texts.
        const BadgeTicket ticket(
            {name, badgeColumn(position), badgeColumn(personId), company, date, start, duration, bookingId},
            kBadgeWebApp);
        QCOMPARE(ticket.ticketData(), json);
        // The text is JSON a reader takes back to the same values.
        QJsonParseError error {};
        // This parses the expected text, not a second ticketData() result. That is enough because
        // the QCOMPARE above returns from the test unless the two are equal.
        const QJsonObject parsed = QJsonDocument::fromJson(json.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(parsed.value(QStringLiteral("name")).toString(), name);
        QCOMPARE(parsed.value(QStringLiteral("company")).toString(), company);

        QCOMPARE(ticket.visitorLink(), link);
        QCOMPARE(ticket.copyText(), link);
        QCOMPARE(ticket.endTime(), end);
        // Value and caption are joined so that one column can hold both: "3h" and "Session" are
        // compared as "3h Session".
        QCOMPARE(ticket.durationValue() + QLatin1Char(' ') + ticket.durationCaption(), box);
        QCOMPARE(ticket.ticketNumber(), number);
        QCOMPARE(ticket.positionText(), positionText);
        QCOMPARE(ticket.shareText(),
            QStringLiteral("Quorin Access Ticket\n") + name + QStringLiteral(" - ") + company + QLatin1Char('\n')
                + link);
        QCOMPARE(BadgeTicket::shareSubject(), QStringLiteral("Quorin Access Ticket"));
    }

    void dates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("year");
        QTest::newRow("December") << QDate(2026, 12, 14) << "Dec 14"
                                  << "2026";
        QTest::newRow("first of May") << QDate(2027, 5, 1) << "May 1"
                                      << "2027";
        // An invalid date must give two empty texts, not a placeholder or a zero year.
        QTest::newRow("no date") << QDate() << ""
                                 << "";
    }
    void dates()
    {
        QFETCH(QDate, date);
        QFETCH(QString, day);
        QFETCH(QString, year);
        // The date is the one field set, so the date texts must not depend on the rest of the
        // visit being filled.
        BadgeVisit visit;
        visit.date = date;
        const BadgeTicket ticket(visit, kBadgeWebApp);
        QCOMPARE(ticket.dateText(), day);
        QCOMPARE(ticket.yearText(), year);
    }

    // The visit date a badge is given, whatever form it comes in.
    void visitDateForms_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDate>("day");
        QTest::newRow("date") << QVariant(QDate(2026, 12, 14)) << QDate(2026, 12, 14);
        // 23:30 at three hours behind UTC is 02:30 on 15 December in UTC. Expecting the 14th shows
        // that the day is read in the moment's own offset, with no conversion to UTC first.
        QTest::newRow("moment in its own offset")
            << QVariant(QDateTime(QDate(2026, 12, 14), QTime(23, 30), QTimeZone(-3 * 3600))) << QDate(2026, 12, 14);
        QTest::newRow("text") << QVariant(QStringLiteral("2026-12-14")) << QDate(2026, 12, 14);
        // Day-first text is not guessed at: it gives an invalid QDate, the same result as having
        // no value.
        QTest::newRow("unreadable text") << QVariant(QStringLiteral("14/12/2026")) << QDate();
        QTest::newRow("nothing") << QVariant() << QDate();
    }
    void visitDateForms()
    {
        QFETCH(QVariant, value);
        QFETCH(QDate, day);
        QCOMPARE(AccessBadgeController::dayOf(value), day);
    }

    void venueLines()
    {
        // These texts come from static functions, so no ticket is needed. The place name leads in
        // one line and ends the other.
        QCOMPARE(BadgeTicket::officeLine(QStringLiteral("Lisbon")), QStringLiteral("Lisbon Office"));
        QCOMPARE(BadgeTicket::printedVenueLine(QStringLiteral("Lisbon")), QStringLiteral("Quorin Lisbon"));
        QCOMPARE(BadgeTicket::instructions(),
            QStringList(
                {QStringLiteral("Present this badge at reception"), QStringLiteral("Valid for the date and time shown"),
                    QStringLiteral("Keep badge visible at all times"), QStringLiteral("Return badge upon departure")}));
    }

    // The matrix grows with the text (level M); its runs cover exactly its
    // dark modules; a text beyond the largest version gives none.
    void qrMatrix_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("size");
        // The side of a QR code is 17 + 4 × version modules: version 1 gives 21, version 7 gives
        // 45 and version 40 gives 177. The pairs 14/15 and 2331/2332 sit on either side of a
        // capacity limit, where an error of one byte would show.
        QTest::newRow("version 1") << 14 << 21; // 14 bytes fit version 1 at level M
        QTest::newRow("version 2") << 15 << 25;
        QTest::newRow("a ticket, version 7") << 120 << 45;
        QTest::newRow("version 40") << 2331 << 177;
        QTest::newRow("too long") << 2332 << 0;
    }
    void qrMatrix()
    {
        QFETCH(int, length);
        QFETCH(int, size);
        // A lowercase letter is outside QR's alphanumeric set, so the text takes byte mode and its
        // length equals the bytes to store.
        const QrMatrix matrix = qr::moduleMatrix(QString(length, QLatin1Char('a')));
        QCOMPARE(matrix.size(), size);
        // A text that does not fit has size 0, and the corner checks at the end would then ask for
        // module -1.
        if (size == 0)
            return;
        int dark = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                dark += matrix.dark(x, y) ? 1 : 0;
        int covered = 0;
        // Runs are one module high and must be as long as possible. QRect::right() is the last
        // column inside the run, hence the <= in the loop and the + 1 for its neighbour.
        const QList<QRect> runs = matrix.darkRuns();
        for (const QRect& run : runs) {
            QCOMPARE(run.height(), 1);
            for (int x = run.left(); x <= run.right(); ++x)
                QVERIFY(matrix.dark(x, run.top()));
            // A run ends at a light module or the edge.
            QVERIFY(run.right() == size - 1 || !matrix.dark(run.right() + 1, run.top()));
            QVERIFY(run.left() == 0 || !matrix.dark(run.left() - 1, run.top()));
            covered += run.width();
        }
        // A missing run would make this sum too small and a repeated one too large, which the
        // checks on single runs can't notice.
        QCOMPARE(covered, dark);
        // The finder pattern's corner.
        QVERIFY(matrix.dark(0, 0) && matrix.dark(size - 1, 0) && matrix.dark(0, size - 1));
    }

    void modulePixels_data()
    {
        QTest::addColumn<double>("side");
        QTest::addColumn<int>("modules");
        QTest::addColumn<int>("quiet");
        QTest::addColumn<int>("pixels");
        // The result is the side divided by modules plus the quiet zone on both sides, rounded
        // down: 104 / (45 + 2 × 2) = 2.12 gives 2, and 156 / 49 = 3.18 gives 3.
        QTest::newRow("104 px, 45 modules") << 104.0 << 45 << 2 << 2;
        QTest::newRow("at 150 %") << 156.0 << 45 << 2 << 3;
        QTest::newRow("just fits") << 98.0 << 45 << 2 << 2;
        // 98 / 49 is exactly 2, so the slightest loss must drop to 1; rounding to nearest would
        // draw a code wider than its box.
        QTest::newRow("one pixel short") << 97.99 << 45 << 2 << 1;
        QTest::newRow("no quiet zone") << 90.0 << 45 << 0 << 2;
        QTest::newRow("too small") << 40.0 << 45 << 2 << 0;
        // Zero modules must give 0 even though the quiet zone alone would divide to 100 / 4 = 25.
        QTest::newRow("no code") << 100.0 << 0 << 2 << 0;
    }
    void modulePixels()
    {
        QFETCH(double, side);
        QFETCH(int, modules);
        QFETCH(int, quiet);
        QFETCH(int, pixels);
        QCOMPARE(QrCodeItem::modulePixelsFor(side, modules, quiet), pixels);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestBadgeTicket)
#include "tst_badge_ticket.moc"
