// The test harness itself: the private bus with its secret service, the
// server fixture and the screenshot helper must work before anything relies on them.

#include "screenshot.h"
#include "server_process.h"
#include "test_main.h"
#include "test_root.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

using namespace nimbrel;

// Exercises the pieces that other tests build on: a private session bus with a working secret
// store, the server process fixture, and the drawing of a QML root into an image file. The cases
// share no members; each builds what it needs on its own stack, so they can run alone or in any
// order. The screenshot case runs once for each theme row of its data table.
class TestHarness : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void privateBusHasAnUnlockedSecretService()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QStringLiteral("unix:")));
        QVERIFY(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")));
        // A round trip through the store proves it is unlocked.
        QProcess store;
        store.start(QStringLiteral("secret-tool"),
            {QStringLiteral("store"), QStringLiteral("--label=harness"), QStringLiteral("harness"),
                QStringLiteral("probe")});
        store.write("s3cret");
        // secret-tool reads the secret from standard input until it ends, so without closing the
        // channel it would keep waiting and the ten second limit below would run out.
        store.closeWriteChannel();
        QVERIFY(store.waitForFinished(10000));
        QCOMPARE(store.exitCode(), 0);
        QProcess lookup;
        lookup.start(QStringLiteral("secret-tool"),
            {QStringLiteral("lookup"), QStringLiteral("harness"), QStringLiteral("probe")});
        QVERIFY(lookup.waitForFinished(10000));
        // trimmed() makes the comparison hold whether or not the tool ends its output with a line
        // break.
        QCOMPARE(lookup.readAllStandardOutput().trimmed(), QByteArray("s3cret"));
    }

    void serverFixtureStartsAndStopsCleanly()
    {
        test::ServerProcess server;
        // When the start fails, the server's own log becomes the failure message.
        QVERIFY2(server.start(), server.log().constData());
        QVERIFY(server.port() > 0);
        QCOMPARE(server.baseUrl().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(QFileInfo(server.dataDir()).isDir());
        QCOMPARE(server.stop(), 0);
    }

    void screenshotsInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshotsInBothThemes()
    {
        QFETCH(bool, dark);
        test::TestRoot::Options options;
        // The theme is set in the options before the root is built, so the page is loaded with it
        // from the start.
        options.storedDarkTheme = dark;
        test::TestRoot root(options);
        QQuickView view;
        view.resize(767, 500);
        QVERIFY(root.load(view, QStringLiteral("RoutedApp.qml")));
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("shot.png"));
        QVERIFY(test::saveScreenshot(view, file));
        const QImage image(file);
        // The image has to match the view pixel for pixel, which also means that no display
        // scaling was applied.
        QCOMPARE(image.size(), QSize(767, 500));
        // The landing page draws its own backdrop; the application under it takes the theme's page colour.
        QCOMPARE(image.pixelColor(2, 2), QColor(QStringLiteral("#0A0A0A")));
        // The root's colour is read as a property because the backdrop covers it: the pixel
        // checked above is the same in both rows, while this value differs by theme.
        QCOMPARE(view.rootObject()->property("color").value<QColor>(),
            dark ? QColor(Qt::black) : QColor(QStringLiteral("#F9FAFB")));
    }
};

NIMBREL_TEST_MAIN(TestHarness)
#include "tst_test_harness.moc"
