// The QML engine's own requests: a picture on the server carries the session
// cookie the API service holds (set, replaced, cleared); a picture anywhere
// else never does.

#include "await.h"
#include "my_app.h"
#include "scripted_http_server.h"
#include "services/api_service.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/session_network.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

using namespace nimbrel;

namespace session_network_test {

// A small PNG as a whole HTTP answer.
QByteArray pngAnswer()
{
    // The picture is encoded in memory first, because its byte count has to be known before the
    // header can be written.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size())
        + "\r\nConnection: close\r\n\r\n" + png;
}

} // namespace session_network_test

using namespace session_network_test;

// Checks the rule at two levels: the address comparison alone, row by row, then real requests sent
// by Image items to two local servers, where the received headers tell whether the cookie went
// along.
class TestSessionNetwork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameOriginOnly_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("same");
        QTest::newRow("the server") << "http://127.0.0.1:7777"
                                    << "http://127.0.0.1:7777/uploads/a.png" << true;
        // 443 is the default port of https, so writing it out or leaving it off names the same
        // origin.
        QTest::newRow("default port") << "https://api.example"
                                      << "https://api.example:443/x" << true;
        QTest::newRow("host in capitals") << "http://API.example"
                                          << "http://api.example/x" << true;
        // Only the port differs here, 7777 against 7778, and that alone makes it another origin.
        QTest::newRow("another port") << "http://127.0.0.1:7777"
                                      << "http://127.0.0.1:7778/uploads/a.png" << false;
        QTest::newRow("another scheme") << "https://api.example"
                                        << "http://api.example/x" << false;
        // The url starts with the server's whole address as text, so a plain prefix comparison
        // would wrongly accept it; the hosts must be equal as a whole.
        QTest::newRow("a look-alike host") << "http://api.example"
                                           << "http://api.example.evil/x" << false;
        QTest::newRow("a file") << "http://127.0.0.1:7777"
                                << "file:///tmp/a.png" << false;
    }
    void sameOriginOnly()
    {
        QFETCH(QString, server);
        QFETCH(QString, url);
        QTEST(SessionCookieShare(QUrl(server)).isServer(QUrl(url)), "same");
    }

    // Pictures loaded by the views: the server's carry the current cookie,
    // another address's none.
    void picturesCarryTheSession()
    {
        test::ScriptedHttpServer server;
        test::ScriptedHttpServer elsewhere;
        // Both servers give the same answer, so any difference between the two requests comes from
        // the address alone.
        server.respondWith(pngAnswer());
        elsewhere.respondWith(pngAnswer());
        test::TestRoot root(
            test::TestRoot::Options {false, 0, {QStringLiteral("--server-url"), server.baseUrl()}, nullptr, nullptr});
        ApiService* api = root.root()->apiService();
        // The cookie must be in place before the first picture is requested, or that request could
        // leave without it.
        test::await(api->setSessionCookie(QStringLiteral("auth_session=s3cr3t")));

        QQuickView view;
        // The sources start empty, so nothing is fetched until the test sets them. With cache off,
        // a picture is not taken from the engine's pixmap cache, and the aliases make both images
        // reachable as properties of the root item.
        const QByteArray qml = R"(
import QtQuick
Item {
    property alias own: own
    property alias other: other
    Image { id: own; cache: false; source: "" }
    Image { id: other; cache: false; source: "" }
}
)";
        QVERIFY(root.loadQml(view, qml, {}));
        QObject* own = view.rootObject()->property("own").value<QObject*>();
        QObject* other = view.rootObject()->property("other").value<QObject*>();
        own->setProperty("source", QUrl(server.baseUrl() + QStringLiteral("/uploads/t1-shot.png")));
        other->setProperty("source", QUrl(elsewhere.baseUrl() + QStringLiteral("/shot.png")));
        // A picture that is ready has been requested and answered, so lastRequest() can be read
        // afterwards.
        QTRY_COMPARE(own->property("status").toInt(), 1); // Image.Ready
        QTRY_COMPARE(other->property("status").toInt(), 1);
        QCOMPARE(server.lastRequest().headers.value("cookie"), QByteArray("auth_session=s3cr3t"));
        QVERIFY(!elsewhere.lastRequest().headers.contains("cookie"));

        // Signed out: no cookie any more.
        api->clearSessionCookie();
        // A new file name makes the source change and also marks the request. Waiting for that
        // target matters: until it arrives, lastRequest() is still the first one, which did carry
        // the cookie.
        own->setProperty("source", QUrl(server.baseUrl() + QStringLiteral("/uploads/t2-shot.png")));
        QTRY_COMPARE(server.lastRequest().target, QByteArray("/uploads/t2-shot.png"));
        QVERIFY(!server.lastRequest().headers.contains("cookie"));
    }
};

NIMBREL_TEST_MAIN(TestSessionNetwork)
#include "tst_session_network.moc"
