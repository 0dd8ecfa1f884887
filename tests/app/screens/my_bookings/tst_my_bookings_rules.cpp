// Which list a booking of the user's page goes to, in which order, and which
// load failures are tried again by themselves.
#include "screens/my_bookings/my_bookings_rules.h"
#include "test_main.h"

#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// Calls the my_bookings functions directly on hand-made records, with no page, window or server in
// between. The helpers build records that carry just what the rules look at, and idList reduces a
// resulting group to its ids, so that one QCOMPARE covers both which bookings are in a list and
// their order. The table of failures is filled by the _data function and read back row by row in
// the test of the same name, as QtTest pairs them.
QStringList ruleIds(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromLatin1(item);
    return out;
}

// The text goes through Qt::ISODate, and its closing Z makes it a UTC time. A text that cannot be
// parsed gives an invalid QDateTime without failing here, so a mistyped date shows up only as a
// wrong order.
Booking mine(const char* id, BookingStatus status, const char* updated)
{
    Booking b;
    b.id = QString::fromLatin1(id);
    b.status = status;
    b.updatedAt = QDateTime::fromString(QString::fromLatin1(updated), Qt::ISODate);
    return b;
}

RoomBooking myRoom(const char* id, const char* status)
{
    RoomBooking r;
    r.id = QString::fromLatin1(id);
    r.status = QString::fromLatin1(status);
    return r;
}

template <class T> QStringList idList(const QList<T>& items)
{
    QStringList ids;
    for (const T& item : items)
        ids << item.id;
    return ids;
}

} // namespace

class TestMyBookingsRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pending and decided apart, each newest change first; equal times keep
    // the server's order.
    void visitsByStatusNewestFirst()
    {
        // The input is deliberately out of order. "review" and "reschedule" share 2026-12-02T09:00
        // and must come out in the order given here, so an unstable sort can fail this test.
        const auto groups = my_bookings::groupVisits({
            mine("created", BookingStatus::CREATED, "2026-12-01T09:00:00Z"),
            mine("approved", BookingStatus::APPROVED, "2026-12-03T09:00:00Z"),
            mine("edit", BookingStatus::NEED_EDIT, "2026-12-05T09:00:00Z"),
            mine("cancelled", BookingStatus::CANCELLED, "2026-12-04T09:00:00Z"),
            mine("review", BookingStatus::UNDER_REVIEW, "2026-12-02T09:00:00Z"),
            mine("reschedule", BookingStatus::NEED_RESCHEDULE, "2026-12-02T09:00:00Z"),
            mine("rejected", BookingStatus::NOT_APPROVED, "2026-11-30T09:00:00Z"),
        });
        QCOMPARE(idList(groups.pending), (ruleIds({"edit", "review", "reschedule", "created"})));
        QCOMPARE(idList(groups.history), (ruleIds({"cancelled", "approved", "rejected"})));
    }

    void roomsByStatus()
    {
        const auto groups = my_bookings::groupRooms({myRoom("p1", "PENDING"), myRoom("a", "APPROVED"),
            myRoom("odd", "ON_HOLD"), myRoom("r", "REJECTED"), myRoom("p2", "PENDING"), myRoom("c", "CANCELLED")});
        // Six rooms go in but five come out: "odd" has the status ON_HOLD and belongs to neither
        // list. p1 and p2 keep the order of the input.
        QCOMPARE(idList(groups.pending), (ruleIds({"p1", "p2"})));
        QCOMPARE(idList(groups.history), (ruleIds({"a", "r", "c"})));
    }

    void retryableFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("retried");
        QTest::newRow("connection closed") << "NetworkException: Connection closed" << true;
        QTest::newRow("refused") << "NetworkException: Connection refused" << true;
        QTest::newRow("aborted") << "Software caused connection abort" << true;
        QTest::newRow("socket") << "SocketException: broken pipe" << true;
        QTest::newRow("timeout") << "TimeoutException: no answer from the server within 30 seconds" << true;
        QTest::newRow("server's words") << "The booking service is down for maintenance." << false;
        QTest::newRow("unauthorized") << "Unauthorized" << false;
        QTest::newRow("unreadable") << "RecordFormatException: Booking: \"date\" is missing" << false;
        // Begins with NetworkException like the first rows and still must not be retried, so the
        // prefix alone cannot decide.
        QTest::newRow("closing") << "NetworkException: the request was cancelled" << false;
    }

    void retryableFailures()
    {
        QFETCH(QString, failure);
        QFETCH(bool, retried);
        QCOMPARE(my_bookings::isRetryable(failure), retried);
    }

    void retryDelays()
    {
        using std::chrono::milliseconds;
        // The attempt number counts from 1 and each step adds 500 ms, so the three waits come to 3
        // seconds together.
        QCOMPARE(my_bookings::retryDelay(1), milliseconds(500));
        QCOMPARE(my_bookings::retryDelay(2), milliseconds(1000));
        QCOMPARE(my_bookings::retryDelay(3), milliseconds(1500));
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestMyBookingsRules)
#include "tst_my_bookings_rules.moc"
