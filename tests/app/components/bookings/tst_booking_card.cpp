// The visit booking's stepper rules, its card texts, and the keyed list that
// keeps a booking's row (and so its card) across reloads.
#include "components/bookings/booking_card.h"
#include "components/bookings/booking_feed_model.h"
#include "components/bookings/booking_stepper.h"
#include "test_main.h"

#include <QtCore/QPersistentModelIndex>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// Checks what a booking's card shows for its status, and that lists of bookings change row by row
// without losing track of the rows that stay. Small helpers build records and id lists, so a test
// can state a model's content before and after as plain ids. The list tests call setBookings
// repeatedly on the same model and watch it through signal spies and persistent indexes; the feed
// test does this through a feed built on a room model and a visit model. Tests share no objects,
// but inside one the order of calls matters, because each new list is compared with the previous
// one.
QStringList cardIds(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromLatin1(item);
    return out;
}

// Date, time and, by default, status and company are fixed, so two calls with the same id give
// equal records. The tests for unchanged rows depend on that.
Booking visit(const char* id, BookingStatus status = BookingStatus::UNDER_REVIEW, const char* company = "Acme")
{
    Booking b;
    b.id = QString::fromLatin1(id);
    b.status = status;
    b.companyName = QString::fromUtf8(company);
    b.date = QDateTime(QDate(2026, 12, 5), QTime(0, 0));
    b.startTime = QStringLiteral("09:00");
    return b;
}

// Reads row by row through count() and idAt(), so it sees the order the model presents.
QStringList idsOf(const BookingListModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.count(); ++row)
        ids << model.idAt(row);
    return ids;
}

} // namespace

class TestBookingCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The seven statuses fall on three steps. Lines are filled up to the current step, and only
    // the middle step pulses: UNDER_REVIEW is step 1 with {true, false}, and APPROVED is step 2
    // with {true, true} and no pulse.
    void stepper_data()
    {
        QTest::addColumn<BookingStatus>("status");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<bool>>("filled"); // the lines into steps 1 and 2
        QTest::addColumn<bool>("pulses");
        QTest::addColumn<QString>("spoken");

        const QString created = QStringLiteral("Created");
        const QString review = QStringLiteral("Under Review");
        const QString approved = QStringLiteral("Approved");
        QTest::newRow("created") << BookingStatus::CREATED << QStringList {created, review, approved} << 0
                                 << QList<bool> {false, false} << false << QStringLiteral("Status: Created");
        QTest::newRow("under review") << BookingStatus::UNDER_REVIEW << QStringList {created, review, approved} << 1
                                      << QList<bool> {true, false} << true << QStringLiteral("Status: Under Review");
        // NEED_EDIT and NEED_RESCHEDULE replace the middle label. The label has a line break to
        // fit its step, but the spoken text must have a space in its place.
        QTest::newRow("need edit") << BookingStatus::NEED_EDIT
                                   << QStringList {created, QStringLiteral("Change\nRequest"), approved} << 1
                                   << QList<bool> {true, false} << true << QStringLiteral("Status: Change Request");
        QTest::newRow("need reschedule") << BookingStatus::NEED_RESCHEDULE
                                         << QStringList {created, QStringLiteral("Need\nReschedule"), approved} << 1
                                         << QList<bool> {true, false} << true
                                         << QStringLiteral("Status: Need Reschedule");
        QTest::newRow("approved") << BookingStatus::APPROVED << QStringList {created, review, approved} << 2
                                  << QList<bool> {true, true} << false << QStringLiteral("Status: Approved");
        // A refused or cancelled visit still counts as having reached the last step: both lines
        // are filled and just the last label differs from the approved case.
        QTest::newRow("not approved") << BookingStatus::NOT_APPROVED
                                      << QStringList {created, review, QStringLiteral("Not Approved")} << 2
                                      << QList<bool> {true, true} << false << QStringLiteral("Status: Not Approved");
        QTest::newRow("cancelled") << BookingStatus::CANCELLED
                                   << QStringList {created, review, QStringLiteral("Cancelled")} << 2
                                   << QList<bool> {true, true} << false << QStringLiteral("Status: Cancelled");
    }

    void stepper()
    {
        QFETCH(BookingStatus, status);
        QFETCH(QStringList, labels);
        QFETCH(int, current);
        QFETCH(QList<bool>, filled);
        QFETCH(bool, pulses);
        QFETCH(QString, spoken);

        BookingStepper stepper;
        // The status goes in as its wire name and comes out as the enum, so the check below covers
        // the conversion both ways.
        stepper.setStatus(wireName(status));
        QCOMPARE(stepper.status(), status);
        QCOMPARE(stepper.currentStep(), current);
        QCOMPARE(stepper.pulsing(), pulses);
        QCOMPARE(stepper.accessibleName(), spoken);
        // The colour is compared with the shared function instead of a literal, so a palette
        // change does not break this test, but a stepper with its own colours would.
        QCOMPARE(stepper.statusColor(), bookingStatusColor(status));
        const QVariantList steps = stepper.steps();
        QCOMPARE(steps.size(), 3);
        for (int step = 0; step < 3; ++step) {
            const QVariantMap info = steps.at(step).toMap();
            QCOMPARE(info.value(QStringLiteral("label")).toString(), labels.at(step));
            QCOMPARE(info.value(QStringLiteral("current")).toBool(), step == current);
            // Nothing leads into step 0, so its line must be unfilled, and the short circuit keeps
            // filled.at(-1) from being read. Step 1 uses filled[0] and step 2 uses filled[1].
            QCOMPARE(info.value(QStringLiteral("lineFilled")).toBool(), step > 0 && filled.at(step - 1));
        }
    }

    // An unknown status name reads as CREATED; setting the same status again
    // announces nothing.
    void stepperStatusNames()
    {
        BookingStepper stepper;
        QSignalSpy changed(&stepper, &BookingStepper::statusChanged);
        stepper.setStatus(QStringLiteral("APPROVED"));
        stepper.setStatus(QStringLiteral("APPROVED"));
        QCOMPARE(changed.size(), 1);
        // The unknown name is set while the status is APPROVED, so falling back to CREATED is a
        // real change and brings the second signal.
        stepper.setStatus(QStringLiteral("SOMETHING_NEW"));
        QCOMPARE(stepper.statusName(), QStringLiteral("CREATED"));
        QCOMPARE(changed.size(), 2);
    }

    void cardTexts()
    {
        // NEED_EDIT is used because its step label has a line break, which must not reach the
        // accessible name.
        const Booking b = visit("b1", BookingStatus::NEED_EDIT, "Kestrel Logistics");
        QCOMPARE(booking_card::schedule(b), QStringLiteral("Dec 5 • 09:00"));
        QCOMPARE(booking_card::accessibleName(b),
            QStringLiteral("Kestrel Logistics, Dec 5 • 09:00, Status: Change Request"));
        BookingCardText text;
        text.setBooking(b);
        QVERIFY(text.pending());
        // The same object gets a second booking, so pending() must follow the new record and not
        // keep its first answer.
        text.setBooking(visit("b1", BookingStatus::APPROVED));
        QVERIFY(!text.pending());
    }

    // A new list moves, inserts, removes and updates rows by id: the row of a
    // booking that stays keeps its identity, so its card is not rebuilt.
    void keyedList_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("same") << cardIds({"a", "b", "c"}) << cardIds({"a", "b", "c"});
        QTest::newRow("reversed") << cardIds({"a", "b", "c"}) << cardIds({"c", "b", "a"});
        QTest::newRow("one leaves") << cardIds({"a", "b", "c"}) << cardIds({"a", "c"});
        QTest::newRow("one arrives first") << cardIds({"a", "b"}) << cardIds({"n", "a", "b"});
        // All kinds of change at once: a and c leave, d moves ahead of b, and x and y arrive
        // between and after them.
        QTest::newRow("mixed") << cardIds({"a", "b", "c", "d"}) << cardIds({"d", "x", "b", "y"});
        QTest::newRow("emptied") << cardIds({"a", "b"}) << QStringList {};
        QTest::newRow("filled") << QStringList {} << cardIds({"a", "b"});
    }

    void keyedList()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        BookingListModel model;
        // The tester checks the model's signals against its rows during each change, so it has to
        // be attached before the first fill.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Booking> first;
        // The temporary QByteArray lives until the end of the statement, and visit() has copied
        // the text into a QString by then.
        for (const QString& id : before)
            first << visit(id.toLatin1().constData());
        model.setBookings(first);
        // Persistent indexes follow a row through moves and become invalid when it is removed. A
        // model that removed a row and inserted it again would show the right ids but fail here.
        QList<QPersistentModelIndex> kept;
        for (int row = 0; row < model.count(); ++row)
            kept << QPersistentModelIndex(model.index(row));
        // Created after the first fill, so it counts resets caused by the second list alone.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        QList<Booking> second;
        // The second list is all APPROVED, so rows that stay must take new data as well as a new
        // place; even the "same" case is an update.
        for (const QString& id : after)
            second << visit(id.toLatin1().constData(), BookingStatus::APPROVED);
        model.setBookings(second);
        QCOMPARE(idsOf(model), after);
        QCOMPARE(resets.size(), 0);
        for (int i = 0; i < before.size(); ++i) {
            // In "mixed", b goes from row 1 to row 2, so kept[1] must report row 2. For a, indexOf
            // gives -1 and its index must be invalid.
            const qsizetype now = after.indexOf(before.at(i));
            QCOMPARE(kept.at(i).isValid(), now >= 0);
            if (now >= 0) {
                QCOMPARE(kept.at(i).row(), now);
                QCOMPARE(
                    kept.at(i).data(BookingListModel::BookingRole).value<Booking>().status, BookingStatus::APPROVED);
            }
        }
    }

    // A changed record updates its row in place; an unchanged one is not
    // announced; a repeated id keeps its first place.
    void keyedListAnnouncesOnlyChanges()
    {
        BookingListModel model;
        model.setBookings({visit("a"), visit("b")});
        // The spies start after the first fill, so the counts below cover later calls only.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&model, &BookingListModel::countChanged);
        model.setBookings({visit("a"), visit("b", BookingStatus::APPROVED)});
        QCOMPARE(changed.size(), 1);
        // The first argument of dataChanged is the top left index: row 1 is b, the one record that
        // differs.
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(count.size(), 0);
        // b leaves, c arrives and the second a is dropped. The list still has two rows, so
        // countChanged must stay silent although rows were removed and inserted.
        model.setBookings({visit("a"), visit("a", BookingStatus::CANCELLED), visit("c")});
        QCOMPARE(idsOf(model), (cardIds({"a", "c"})));
        // The first a wins with its own data; the CANCELLED duplicate must not overwrite it.
        QCOMPARE(model.bookings().first().status, BookingStatus::UNDER_REVIEW);
        QCOMPARE(count.size(), 0);
        model.setBookings({visit("c")});
        QCOMPARE(count.size(), 1);
    }

    // Room requests first, then visits, with every change of either passed
    // through at its place (moves included: the tester checks the signals).
    void feedOfRoomsAndVisits()
    {
        // The feed is given pointers to both models, so they are declared first and therefore
        // destroyed after it.
        RoomBookingListModel rooms;
        BookingListModel visits;
        BookingFeedModel feed(&rooms, &visits);
        QAbstractItemModelTester tester(&feed, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto room = [](const char* id) {
            RoomBooking r;
            r.id = QString::fromLatin1(id);
            r.status = QStringLiteral("PENDING");
            return r;
        };
        // Reads kind and id through the feed's roles, which must answer for both sorts of row, and
        // joins them as "room:r1".
        const auto shown = [&feed] {
            QStringList out;
            for (int row = 0; row < feed.rowCount(); ++row) {
                const QModelIndex i = feed.index(row, 0);
                out << i.data(BookingListModel::KindRole).toString() + QLatin1Char(':')
                        + i.data(BookingListModel::BookingIdRole).toString();
            }
            return out;
        };
        QSignalSpy count(&feed, &BookingFeedModel::countChanged);
        // Visits are loaded before there are rooms, so the later room has to be inserted above
        // rows already shown.
        visits.setBookings({visit("a"), visit("b"), visit("c")});
        rooms.setBookings({room("r1")});
        QCOMPARE(shown(), (cardIds({"room:r1", "visit:a", "visit:b", "visit:c"})));
        QCOMPARE(feed.count(), 4);
        // Both fills must announce a count; how many signals a fill sends is left open.
        QVERIFY(count.size() >= 2);

        const QPersistentModelIndex c(feed.index(3, 0));
        visits.setBookings({visit("c"), visit("a"), visit("b")});
        QCOMPARE(shown(), (cardIds({"room:r1", "visit:c", "visit:a", "visit:b"})));
        // c becomes visit 0, and one room stands above it, so its feed row is 1 + 0. After the
        // next call there are two rooms and it moves to 2 without any change to the visits.
        QCOMPARE(c.row(), 1);
        rooms.setBookings({room("r0"), room("r1")});
        QCOMPARE(shown(), (cardIds({"room:r0", "room:r1", "visit:c", "visit:a", "visit:b"})));
        QCOMPARE(c.row(), 2);
        QCOMPARE(feed.roleNames().value(BookingListModel::BookingRole), QByteArray("booking"));
        // The same role yields a RoomBooking for a room row and a Booking for a visit row, so a
        // reader needs the kind before taking the value out.
        QCOMPARE(feed.index(0, 0).data(BookingListModel::BookingRole).value<RoomBooking>().id, QStringLiteral("r0"));
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestBookingCard)
#include "tst_booking_card.moc"
