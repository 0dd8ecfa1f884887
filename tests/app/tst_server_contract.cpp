// The version endpoints, read the way the client reads them, from the real server.

#include "server_process.h"
#include "test_main.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using nimbrel::test::ServerProcess;

namespace {

// What the tests need of an answer, copied out so that the network reply can go.
struct Reply {
    int status = 0;
    QJsonObject body;
    QByteArray contentType;
};

// Sends one request and blocks the test, with the event loop running, until it is finished.
// Without an HTTP answer the status is 0, and a body that is not a JSON object becomes an empty
// one, so a failure shows up in the caller's checks.
Reply fetch(QNetworkAccessManager& nam, const QUrl& url, const QByteArray& verb = "GET")
{
    QNetworkRequest request(url);
    // Shorter than the 15 seconds waited below, so a stalled transfer is aborted and finishes
    // before the wait gives up.
    request.setTransferTimeout(10000);
    // Takes the verb as data, which lets the error rows send DELETE through the same path as GET.
    QNetworkReply* reply = nam.sendCustomRequest(request, verb);
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(15000);
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = QJsonDocument::fromJson(reply->readAll()).object();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    reply->deleteLater();
    return r;
}

} // namespace

class TestServerContract : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionForTheLandingPage()
    {
        // Each test starts its own server, so options such as the environment do not carry over to
        // the next one.
        ServerProcess server;
        QVERIFY2(server.start({QStringLiteral("--environment"), QStringLiteral("live")}), server.log().constData());
        QNetworkAccessManager nam;
        const Reply r = fetch(nam, server.baseUrl().resolved(QUrl(QStringLiteral("/version"))));
        QCOMPARE(r.status, 200);
        // Compares the beginning only, as a charset may follow the type.
        QVERIFY(r.contentType.startsWith("application/json"));
        QCOMPARE(r.body.value(QStringLiteral("version")).toString(), QStringLiteral("1.2.12"));
        QCOMPARE(r.body.value(QStringLiteral("environment")).toString(), QStringLiteral("live"));
        // The server has to end by itself with code 0 after SIGTERM; a forced kill would give -1.
        QCOMPARE(server.stop(), 0);
    }

    // The record the update check reads: every required key with its type.
    void currentVersionRecord()
    {
        ServerProcess server;
        QVERIFY2(server.start({QStringLiteral("--min-version"), QStringLiteral("1.2.0")}), server.log().constData());
        QNetworkAccessManager nam;
        const Reply r = fetch(nam, server.baseUrl().resolved(QUrl(QStringLiteral("/api/version/current"))));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.value(QStringLiteral("version")).toString(), QStringLiteral("1.2.12"));
        QCOMPARE(r.body.value(QStringLiteral("minVersion")).toString(), QStringLiteral("1.2.0"));
        // A missing key is undefined and not a bool, so this checks presence and type at once.
        QVERIFY(r.body.value(QStringLiteral("forceUpdate")).isBool());
        QVERIFY(r.body.value(QStringLiteral("critical")).isBool());
        const QString windows
            = r.body.value(QStringLiteral("downloadUrl")).toObject().value(QStringLiteral("windows")).toString();
        // A missing link reads as an empty string, which the "http" test rejects; "https" passes
        // too.
        QVERIFY(QUrl(windows).isValid() && windows.startsWith(QStringLiteral("http")));
        const QJsonObject notes = r.body.value(QStringLiteral("releaseNotes")).toObject();
        // One of the two languages is enough.
        QVERIFY(!notes.value(QStringLiteral("pt-BR")).toString().isEmpty()
            || !notes.value(QStringLiteral("en")).toString().isEmpty());
    }

    // Failures the client prints come as {"error": text}.
    void errorsAreJsonMessages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown path") << "/api/nothing-here" << QByteArray("GET") << 404;
        // The path exists for GET, as the first test shows, so only the verb is wrong and the
        // answer is 405 rather than 404.
        QTest::newRow("wrong method") << "/version" << QByteArray("DELETE") << 405;
    }
    void errorsAreJsonMessages()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, verb);
        QFETCH(int, status);
        ServerProcess server;
        QVERIFY2(server.start(), server.log().constData());
        QNetworkAccessManager nam;
        const Reply r = fetch(nam, server.baseUrl().resolved(QUrl(path)), verb);
        QCOMPARE(r.status, status);
        // A missing "error" key, or one that is not text, reads as empty and fails here.
        QVERIFY(!r.body.value(QStringLiteral("error")).toString().isEmpty());
    }
};

// Registers the class as "tst_server_contract", taken from this file's name, with a
// QCoreApplication for the network calls.
NIMBREL_TEST_GUILESS_MAIN(TestServerContract)
#include "tst_server_contract.moc"
