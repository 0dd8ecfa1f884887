// The day availability record: what it needs, what may be absent, and the
// start time a period hands on.

#include "models/day_availability.h"
#include "test_main.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// A malformed literal raises no error here: the parse yields a null document and object() an empty
// object, so a typo in a row reaches the reader as missing fields.
QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// This is a fragment, not a whole document: one member without braces or outer commas, so the code
// that splices it in must supply both. The j delimiter is needed because labels such as "Morning
// (9h-12h)" contain a bracket followed by a quote, which would end a plain raw string.
const QByteArray kPeriods = R"j("allPeriods":[
    {"period":"MORNING","label":"Morning (9h-12h)","startTime":"09:00","available":false,"blockedBy":"Booked",
     "willBlock":[{"date":"2036-01-09","period":"AFTERNOON"}]},
    {"period":"AFTERNOON","label":"Afternoon (14h-16h)","startTime":"14:00","available":true,"blockedBy":null}])j";

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Q_OBJECT in a source file is why the .moc include must stay at the end.
class TestDayAvailability : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure"); // empty: readable
        QTest::newRow("full answer") << QByteArray(
            R"({"date":"2036-01-09","isFull":false,"availableTimeSlots":[{"time":"14:00","maxDuration":2}],)" + kPeriods
            + R"(,"availablePeriods":[],"existingBookings":[]})")
                                     << QString();
        QTest::newRow("slots and period lists absent")
            << QByteArray(R"({"date":"2036-01-09","isFull":true,"existingBookings":[]})") << QString();
        QTest::newRow("no existing bookings")
            << QByteArray(R"({"date":"2036-01-09","isFull":true})") << QStringLiteral("existingBookings");
        QTest::newRow("isFull a text") << QByteArray(R"({"date":"2036-01-09","isFull":"no","existingBookings":[]})")
                                       << QStringLiteral("isFull");
        QTest::newRow("a period without a start") << QByteArray(
            R"({"date":"2036-01-09","isFull":false,"existingBookings":[],"allPeriods":[{"period":"MORNING","label":"M","available":true}]})")
                                                  << QStringLiteral("startTime");
        QTest::newRow("a slot without its longest duration") << QByteArray(
            R"({"date":"2036-01-09","isFull":false,"existingBookings":[],"availableTimeSlots":[{"time":"09:00"}]})")
                                                             << QStringLiteral("maxDuration");
        QTest::newRow("an unreadable booking")
            << QByteArray(R"({"date":"2036-01-09","isFull":false,"existingBookings":[{"id":"x"}]})")
            << QStringLiteral("booking");
    }
    // The parsed value is dropped; only whether fromJson throws counts. A non-empty failure text
    // means a throw is expected, and the text is not compared with the message.
    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QString got;
        try {
            DayAvailability::fromJson(object(json));
        } catch (const std::exception& e) {
            got = QString::fromUtf8(e.what());
            // An exception with an empty message would otherwise look like a successful read.
            if (got.isEmpty())
                got = QStringLiteral("failed");
        }
        if (failure.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(!got.isEmpty(), "read although it breaks a rule");
    }

    void periods()
    {
        const DayAvailability day = DayAvailability::fromJson(
            object(R"({"date":"2036-01-09","isFull":false,"existingBookings":[],)" + kPeriods + "}"));
        // Both lists are absent from this input, yet they read differently: the slots become an
        // empty list, the available periods stay unset.
        QVERIFY(day.availableTimeSlots.isEmpty());
        QVERIFY(!day.availablePeriods);
        QCOMPARE(day.allPeriods->size(), 2);
        const AvailablePeriod& morning = day.allPeriods->at(0);
        QVERIFY(morning.isMorning() && !morning.available);
        QCOMPARE(morning.blockedByText(), QStringLiteral("Booked"));
        QCOMPARE(morning.willBlock->at(0).period, QStringLiteral("AFTERNOON"));
        // A JSON null reads as no value, not as an empty text.
        QVERIFY(!day.allPeriods->at(1).blockedBy);
    }

    void startClock_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QTime>("time");
        QTest::newRow("14:00") << "14:00" << QTime(14, 0);
        QTest::newRow("9:30") << "9:30" << QTime(9, 30);
        // A null QTime stands for a start that gives no clock time.
        QTest::newRow("seconds too") << "09:00:00" << QTime();
        QTest::newRow("letters") << "1x:00" << QTime();
        QTest::newRow("out of the day") << "24:00" << QTime();
        QTest::newRow("empty") << "" << QTime();
    }
    void startClock()
    {
        QFETCH(QString, start);
        QFETCH(QTime, time);
        AvailablePeriod p;
        p.startTime = start;
        // No value falls back to a null QTime, so "24:00" matches its row, while "9:30" must give
        // 09:30 despite the single-digit hour.
        QCOMPARE(p.startClock().value_or(QTime()), time);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestDayAvailability)
#include "tst_day_availability.moc"
