// Figures, not a test: reloading a month of N bookings (10,000 unless told),
// as every open calendar does at every live booking event. The demo server
// gets N bookings of three attendees in one month (the openings taken first,
// the rest cancelled or rejected so more fit). Then, five times each:
//  - the plain answer (Accept-Encoding: identity) and reading it, which is
//    what a reload cost before answers came gzipped and with an ETag;
//  - ApiService::getBookings with nothing kept (the gzipped 200 and reading it);
//  - ApiService::getBookings again for the unchanged month (If-None-Match, 304,
//    and the records read from the kept answer).
//   nimbrel-booking-list-bench [N]

#include "await.h"
#include "demo_accounts.h"
#include "models/booking.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/token_storage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace nimbrel;

namespace {

struct Session {
    explicit Session(const QUrl& server)
        : api(server.toString(), &tokens)
    {
    }
    QTemporaryDir dir;
    PreferenceStore prefs {dir.filePath(QStringLiteral("prefs.ini"))};
    TokenStorage tokens {nullptr, &prefs};
    ApiService api;
};

std::unique_ptr<Session> signedIn(const QUrl& server, const test::DemoAccount& account)
{
    auto s = std::make_unique<Session>(server);
    test::await(s->api.post(QStringLiteral("/api/auth/login"),
        {{QStringLiteral("email"), account.name}, {QStringLiteral("password"), account.password}}));
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    test::ServerProcess server;
    if (!server.start({QStringLiteral("--seed-demo")}))
        return 1;
    const auto accounts = test::demoAccountsOf(server.dataDir());
    auto user = signedIn(server.baseUrl(), accounts[QStringLiteral("user")]);
    auto manager = signedIn(server.baseUrl(), accounts[QStringLiteral("manager")]);

    const QDate first(2032, 3, 1);
    QList<std::pair<QString, QString>> openings;
    for (QDate d = first; d.month() == 3; d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5)
            for (const char* t : {"09:00", "14:00"})
                openings.append({d.toString(Qt::ISODate), QString::fromLatin1(t)});
    }
    std::printf("making %d bookings in 2032-03 ...\n", count);
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        QJsonArray people;
        for (int k = 0; k < 3; ++k)
            people.append(QJsonObject {{QStringLiteral("name"), QStringLiteral("Guest %1-%2 Example").arg(i).arg(k)},
                {QStringLiteral("email"), QStringLiteral("guest%1.%2@partner.example").arg(i).arg(k)}});
        const auto& [day, start] = openings.at(i % openings.size());
        const QJsonObject made = test::await(user->api.post(QStringLiteral("/api/bookings"),
            {{QStringLiteral("date"), day}, {QStringLiteral("startTime"), start},
                {QStringLiteral("duration"), QStringLiteral("TWO_HOURS")},
                {QStringLiteral("visitType"), QStringLiteral("QUORIN_TOUR")},
                {QStringLiteral("companyName"), QStringLiteral("Partner %1 Holdings").arg(i)},
                {QStringLiteral("requesterName"), QStringLiteral("Uma User")},
                {QStringLiteral("organizationName"), QStringLiteral("Partner %1").arg(i)},
                {QStringLiteral("attendees"), people}}));
        if (i < count - int(openings.size()))
            test::await(manager->api.post(
                QStringLiteral("/api/bookings/%1/cancel").arg(made.value(QStringLiteral("id")).toString()),
                {{QStringLiteral("cancellationReason"), QStringLiteral("The partner moved the visit.")}}));
    }

    const QString month = QStringLiteral("2032-03");
    const QString path = QStringLiteral("/api/bookings?month=") + month;
    std::vector<double> plain, fresh, unchanged;
    qint64 plainBytes = 0;
    qsizetype listed = 0;
    for (int round = 0; round < 5; ++round) {
        // Before: the whole answer as it is, then read.
        QNetworkRequest request(QUrl(server.baseUrl().toString() + path));
        request.setRawHeader("Accept-Encoding", "identity");
        request.setRawHeader("Cookie", manager->api.sessionCookie().value_or(QString()).toUtf8());
        QElapsedTimer t;
        t.start();
        QNetworkReply* reply = manager->api.network()->get(request);
        QTest::qWaitFor([reply] { return reply->isFinished(); }, 60000);
        const QByteArray body = reply->readAll();
        listed = ApiService::readBookingList(reply->rawHeader("Content-Type"), body).size();
        plain.push_back(double(t.nsecsElapsed()) / 1e6);
        plainBytes = body.size();
        reply->deleteLater();

        // Now, nothing kept: gzipped on the wire, inflated by the network stack.
        auto cold = signedIn(server.baseUrl(), accounts[QStringLiteral("manager")]);
        t.restart();
        listed = test::await(cold->api.getBookings(month)).size();
        fresh.push_back(double(t.nsecsElapsed()) / 1e6);
        // Now, unchanged since: 304, and the records kept from the last reading.
        t.restart();
        listed = test::await(cold->api.getBookings(month)).size();
        unchanged.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("GET %s as MANAGER: %lld bookings, %lld bytes plain\n", qPrintable(path),
        static_cast<long long>(listed), static_cast<long long>(plainBytes));
    std::printf("before (plain 200, read):           median %.1f ms\n", median(plain));
    std::printf("now, nothing kept (gzip 200, read): median %.1f ms\n", median(fresh));
    std::printf("now, unchanged (304, kept records): median %.1f ms\n", median(unchanged));
    return 0;
}
