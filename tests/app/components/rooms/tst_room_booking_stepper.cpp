// The status stepper of a room booking request as tables over every status
// (labels, current step, which circle and line take the status colour, the
// pulse), and the texts of the request's card.

#include "components/rooms/room_booking_card.h"
#include "components/rooms/room_booking_stepper.h"
#include "test_main.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;
namespace stepper = nimbrel::room_booking_stepper;

namespace {

// A colour as "#RRGGBB", or "grey" for none (the theme's grey).
QString colourName(const std::optional<QColor>& colour)
{
    // QColor::name gives lower-case digits and HexRgb leaves out the alpha, so an orange that
    // prints as "#f05e1b" becomes "#F05E1B", the spelling of the tables below.
    return colour ? colour->name(QColor::HexRgb).toUpper() : QStringLiteral("grey");
}

// A braced list cannot be streamed into a test row with <<, so each row builds its QStringList
// through this.
QStringList strings(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

// Parse errors are not reported here: malformed text turns into an empty object, so a slip in a
// row's JSON shows up only as wrong texts further on.
RoomBooking record(const char* json)
{
    return RoomBooking::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

// Qt Test pairs each function with the one of the same name ending in _data and runs it once for
// every row, so a new status or card needs only a new row.
class TestRoomBookingStepper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "lines" has one entry fewer than "circles", because nothing leads into step 0: entry 0 is
    // the line into step 1, entry 1 the line into step 2.
    void steps_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("circles"); // steps 0, 1, 2
        QTest::addColumn<QStringList>("lines"); // into steps 1 and 2
        QTest::addColumn<bool>("pulses");
        const QStringList approved = strings({"Submitted", "Pending", "Approved"});
        // Current step 1 colours circle 1 and the line into it, which is entry 0 of the lines.
        // This is the one row that pulses.
        QTest::newRow("pending") << "PENDING" << approved << 1 << strings({"grey", "#F05E1B", "grey"})
                                 << strings({"#F05E1B", "grey"}) << true;
        // Colour marks the current step and not the progress made: once step 2 is current, circle
        // 1 and the line into it are back to grey.
        QTest::newRow("approved") << "APPROVED" << approved << 2 << strings({"grey", "grey", "#10B981"})
                                  << strings({"grey", "#10B981"}) << false;
        // A refusal stands on the same step as an approval; the last label and the colour tell
        // them apart.
        QTest::newRow("rejected") << "REJECTED" << strings({"Submitted", "Pending", "Rejected"}) << 2
                                  << strings({"grey", "grey", "#EF4444"}) << strings({"grey", "#EF4444"}) << false;
        QTest::newRow("cancelled") << "CANCELLED" << strings({"Submitted", "Pending", "Cancelled"}) << 2
                                   << strings({"grey", "grey", "#EF4444"}) << strings({"grey", "#EF4444"}) << false;
        // Any other text: the first step, in the grey of unknown statuses, and "Approved" as the final word.
        QTest::newRow("unknown") << "ARCHIVED" << approved << 0 << strings({"#6B7280", "grey", "grey"})
                                 << strings({"grey", "grey"}) << false;
        // Statuses are matched with their case, so "pending" gets step 0 and no pulse where
        // "PENDING" gets step 1 and pulses.
        QTest::newRow("lower case is another text")
            << "pending" << approved << 0 << strings({"#6B7280", "grey", "grey"}) << strings({"grey", "grey"}) << false;
        // "#6B7280" is a colour the stepper returns, while "grey" stands for no colour at all, so
        // the two are not interchangeable in these rows.
        QTest::newRow("empty") << "" << approved << 0 << strings({"#6B7280", "grey", "grey"})
                               << strings({"grey", "grey"}) << false;
    }
    // Checks the free functions first and then RoomBookingStepper against the same row, so the two
    // cannot drift apart.
    void steps()
    {
        QFETCH(QString, status);
        QFETCH(QStringList, labels);
        QFETCH(int, current);
        QFETCH(QStringList, circles);
        QFETCH(QStringList, lines);
        QFETCH(bool, pulses);

        // The whole lists are gathered before comparing, so a kStepCount other than 3 fails on the
        // list length as well.
        QStringList shownLabels;
        QStringList shownCircles;
        for (int step = 0; step < stepper::kStepCount; ++step) {
            shownLabels << stepper::stepLabel(status, step);
            shownCircles << colourName(stepper::circleColor(status, step));
        }
        QCOMPARE(shownLabels, labels);
        QCOMPARE(stepper::currentStep(status), current);
        QCOMPARE(shownCircles, circles);
        // The extra parentheses keep the preprocessor from taking the comma between the two list
        // items as one between macro arguments.
        QCOMPARE((QStringList {colourName(stepper::lineColor(status, 1)), colourName(stepper::lineColor(status, 2))}),
            lines);
        QCOMPARE(stepper::pulses(status), pulses);
        // One step past the last gives an empty text instead of failing.
        QCOMPARE(stepper::stepLabel(status, 3), QString());
        QCOMPARE(colourName(stepper::lineColor(status, 0)), QStringLiteral("grey")); // no line leads into the first

        // What QML reads says the same, and follows a change of status.
        RoomBookingStepper view;
        // The view starts from a text that no row uses, set before the spy exists, so the spy
        // counts just the change to the row's status.
        view.setStatus(QStringLiteral("SOMETHING"));
        QSignalSpy changed(&view, &RoomBookingStepper::statusChanged);
        view.setStatus(status);
        // Setting the status it already has must not signal, hence 0 for a row that would repeat
        // the starting text.
        QCOMPARE(changed.count(), status == QLatin1String("SOMETHING") ? 0 : 1);
        const QVariantList steps = view.steps();
        QCOMPARE(steps.size(), 3);
        for (int step = 0; step < 3; ++step) {
            const QVariantMap s = steps.at(step).toMap();
            QCOMPARE(s.value(QStringLiteral("label")).toString(), labels.at(step));
            QCOMPARE(s.value(QStringLiteral("current")).toBool(), step == current);
            // With an unknown status step 0 is current, yet its "lineCurrent" stays false, since
            // step > 0 fails there.
            QCOMPARE(s.value(QStringLiteral("lineCurrent")).toBool(), step > 0 && step == current);
        }
        QCOMPARE(view.currentLabel(), labels.at(current));
        // Every row has a real colour at its current index, so this never compares against "grey".
        QCOMPARE(view.statusColor().name().toUpper(), circles.at(current));
        QCOMPARE(view.pulsing(), pulses);
    }

    void cardTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<bool>("pending");
        // This row has no "status" and still expects pending to be true: a missing status reads as
        // pending. The underscore of the room becomes a space, and the year is dropped from the
        // date.
        QTest::newRow("readable date, with a purpose")
            << QByteArray(R"({"id":"r1","room":"CONFERENCE_ROOM","date":"2026-12-14","startTime":"09:00",
                "endTime":"10:30","purpose":"Quarterly review"})")
            << "CONFERENCE ROOM — Quarterly review"
            << "Dec 14 • 09:00–10:30" << true;
        // Without a purpose the title is the room alone, with no dash after it.
        QTest::newRow("unreadable date, shown as it came")
            << QByteArray(R"({"id":"r2","room":"PHONE_BOOTH_1","date":"14/12/2026","startTime":"16:00",
                "endTime":"16:30","status":"APPROVED"})")
            << "PHONE BOOTH 1"
            << "14/12/2026 • 16:00–16:30" << false;
        // An empty purpose counts as none, and an unknown room still gets its underscore replaced,
        // so "ROOF_TERRACE" reads "ROOF TERRACE".
        QTest::newRow("a room the client does not know, an empty purpose")
            << QByteArray(R"({"id":"r3","room":"ROOF_TERRACE","date":"2027-01-02","startTime":"12:00",
                "endTime":"13:00","purpose":"","status":"CANCELLED"})")
            << "ROOF TERRACE"
            << "Jan 2 • 12:00–13:00" << false;
    }
    void cardTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(QString, schedule);
        QFETCH(bool, pending);
        const RoomBooking booking = record(json.constData());
        QCOMPARE(room_booking_card::title(booking), title);
        QCOMPARE(room_booking_card::schedule(booking), schedule);

        RoomBookingCardText texts;
        QSignalSpy changed(&texts, &RoomBookingCardText::bookingChanged);
        texts.setBooking(booking);
        // Setting an equal booking again must stay silent; the count of 1 below covers both calls.
        texts.setBooking(booking);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(texts.title(), title);
        QCOMPARE(texts.schedule(), schedule);
        QCOMPARE(texts.pending(), pending);
        // The status word comes from RoomBookingStatuses::label, so this fixes the order and the
        // separators of the spoken name but not the wording of the status.
        QCOMPARE(texts.accessibleName(),
            title + QStringLiteral(", ") + schedule + QStringLiteral(", ")
                + RoomBookingStatuses::label(booking.status));
    }
};

// The class is declared in a source file, so the moc output has to be included after it; without
// that its meta-object is not defined and the test does not link.
NIMBREL_TEST_GUILESS_MAIN(TestRoomBookingStepper)
#include "tst_room_booking_stepper.moc"
