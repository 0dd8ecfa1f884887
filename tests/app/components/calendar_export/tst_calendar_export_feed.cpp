// A booking exported by the client and the same booking in the server's
// calendar feed are one event: the same UID, times, repetition, summary,
// location, description and SEQUENCE, so a calendar that subscribes to the
// feed and imports the file keeps one copy, and the copy of an edited booking
// is replaced by either.

#include "await.h"
#include "components/calendar_export/booking_calendar_export.h"
#include "demo_accounts.h"
#include "models/booking.h"
#include "providers/auth_provider.h"
#include "server_process.h"
#include "services/api_service.h"
#include "test_main.h"
#include "test_root.h"

#include <QtCore/QJsonObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>

using namespace nimbrel;

namespace calendar_feed_match_test {

const QString kZone = QStringLiteral("Europe/Berlin");
const QString kAddress = QStringLiteral("Hall 1, Müllerstraße 5");
const QString kCity = QStringLiteral("Berlin");

// The content lines of each VEVENT by UID (unfolded), without DTSTAMP, which
// says when the document was written.
QHash<QByteArray, QList<QByteArray>> eventsOf(QByteArray document)
{
    document.replace("\r\n ", "");
    QHash<QByteArray, QList<QByteArray>> events;
    QList<QByteArray> current;
    bool inEvent = false;
    for (const QByteArray& line : document.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (text == "BEGIN:VEVENT") {
            inEvent = true;
            current.clear();
        } else if (text == "END:VEVENT") {
            inEvent = false;
            QByteArray uid;
            for (const QByteArray& l : current)
                if (l.startsWith("UID:"))
                    uid = l.mid(4);
            std::sort(current.begin(), current.end());
            events.insert(uid, current);
        } else if (inEvent && !text.startsWith("DTSTAMP")) {
            current.append(text);
        }
    }
    return events;
}

QByteArray fetch(const QString& url)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 15000))
        return {};
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 ? reply->readAll() : QByteArray();
}

} // namespace calendar_feed_match_test

using namespace calendar_feed_match_test;

class TestCalendarExportFeed : public QObject {
    Q_OBJECT

private:
    test::ServerProcess m_server;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start({QStringLiteral("--seed-demo"), QStringLiteral("--venue-time-zone"), kZone,
                     QStringLiteral("--venue-address"), kAddress + QStringLiteral(", ") + kCity}),
            m_server.log().constData());
    }

    void anExportedBookingIsItsFeedEvent()
    {
        const auto demo = test::demoAccountsOf(m_server.dataDir());
        test::TestRoot root(test::TestRoot::Options {std::nullopt, 0,
            {QStringLiteral("--server-url"), m_server.baseUrl().toString(), QStringLiteral("--venue-time-zone"), kZone,
                QStringLiteral("--venue-address"), kAddress, QStringLiteral("--venue-city"), kCity}});
        AuthProvider* auth = root.root()->authProvider();
        QVERIFY(QTest::qWaitFor([auth] { return !auth->isLoading(); }, 15000));
        test::await(auth->login(QStringLiteral("user"), demo.value(QStringLiteral("user")).password));
        ApiService* api = root.root()->apiService();

        auto listing = api->getBookings(std::nullopt, BookingStatus::APPROVED);
        const QList<Booking> approved = test::await(std::move(listing));
        QVERIFY(approved.size() >= 2);
        auto making = api->createCalendarFeed();
        const ApiService::CalendarFeedLink link = test::await(std::move(making));

        // An administrator's edit and a new approval raise the revision: both sides must follow it.
        test::TestRoot adminRoot(
            test::TestRoot::Options {std::nullopt, 0, {QStringLiteral("--server-url"), m_server.baseUrl().toString()}});
        AuthProvider* admin = adminRoot.root()->authProvider();
        QVERIFY(QTest::qWaitFor([admin] { return !admin->isLoading(); }, 15000));
        test::await(admin->login(QStringLiteral("admin"), demo.value(QStringLiteral("admin")).password));
        auto edit = adminRoot.root()->apiService()->updateBooking(
            approved.first().id, QJsonObject {{QStringLiteral("venue"), QStringLiteral("Hall B")}});
        test::await(std::move(edit));
        auto approve = adminRoot.root()->apiService()->approveBooking(approved.first().id); // an edit sends it back
        test::await(std::move(approve));

        const auto feed = eventsOf(fetch(link.url));
        QVERIFY(!feed.isEmpty());
        const CalendarVenue venue = CalendarVenue::fromConfig(root.root()->config());
        int compared = 0;
        for (const Booking& listed : approved) {
            auto reading = api->getBookingById(listed.id);
            const Booking booking = test::await(std::move(reading));
            QCOMPARE(booking.status, BookingStatus::APPROVED);
            const auto exported = eventsOf(BookingCalendarExport::ics(booking, venue));
            const QByteArray uid = BookingCalendarExport::uid(booking).toUtf8();
            QVERIFY2(feed.contains(uid), uid.constData());
            QCOMPARE(exported.value(uid), feed.value(uid));
            ++compared;
        }
        QVERIFY(compared >= 1);

        // The edited booking's SEQUENCE rose past that of its first state.
        auto again = api->getBookingById(approved.first().id);
        const Booking edited = test::await(std::move(again));
        QVERIFY(BookingCalendarExport::sequence(edited) > BookingCalendarExport::sequence(approved.first()));
    }
};

NIMBREL_TEST_MAIN(TestCalendarExportFeed)
#include "tst_calendar_export_feed.moc"
