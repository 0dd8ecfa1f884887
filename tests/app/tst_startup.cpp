/*
 * Tests the client's start-up from the splash timer up to the login screen. The first tests drive
 * the splash controller and the router root alone; the later ones mostly run the real sequence
 * through startClient(), which returns while start-up may still be going on. They therefore poll
 * for items by object name with item() and compare what is on screen with the state behind it.
 * Each started client gets its own temporary config folder, so a stored theme does not leak from
 * one test into another.
 */
#include "app_router_root.h"
#include "main.h"
#include "my_app.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "router/app_router.h"
#include "screens/splash/animated_splash_screen_controller.h"
#include "screenshot.h"
#include "services/unified_notification_service.h"
#include "test_main.h"
#include "test_root.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// Holds one running client and what its rootReady callback reported. The callback writes here, so
// a test has to keep the object alive while it runs the event loop.
struct StartedClient {
    std::unique_ptr<QQuickView> view;
    AppMain* main = nullptr;
    bool ready = false;
    bool ok = false;
    bool hubReadyBeforeRoot = false;
    QString error;
};

// Runs the client's real start-up sequence in an offscreen window.
std::unique_ptr<StartedClient> startClient(QTemporaryDir& dir, std::optional<bool> storedDark, int splashMs)
{
    // On the heap, so that the address the callback keeps stays the same when the pointer is
    // returned.
    auto c = std::make_unique<StartedClient>();
    c->view = std::make_unique<QQuickView>();
    c->view->resize(1280, 720);
    QHash<QString, QString> env {{QStringLiteral("XDG_CONFIG_HOME"), dir.path()}};
    AppMain::Options options;
    options.config = AppConfig::load({QStringLiteral("--splash-ms"), QString::number(splashMs)}, env);
    if (storedDark) {
        // Stored before AppMain is made, as a choice from an earlier run would be; with no value
        // the client starts on its default theme.
        PreferenceStore(options.config.preferencesFile()).writeBool(QStringLiteral("theme_mode"), *storedDark);
    }
    options.version
        = VersionInfo::fromProductVersion(QStringLiteral("Zelvan Nimbrel Scheduler"), QStringLiteral("1.2.12+118"));
    options.dataDir = test::TestRoot::dataDir();
    StartedClient* raw = c.get();
    options.rootReady = [raw](bool ok, const QString& error) {
        raw->ready = true;
        raw->ok = ok;
        raw->error = error;
        // Sampled at the moment the callback runs. Looking later could not tell whether the hub
        // was ready before the root or only soon after.
        raw->hubReadyBeforeRoot = raw->main && raw->main->notifications()->isInitialized();
        if (ok)
            raw->view->show();
    };
    // The pointer is stored before run(), because the callback reads it and may come as early as
    // within run().
    c->main = new AppMain(c->view.get(), std::move(options));
    c->main->run();
    return c;
}

// Gives null both before the root exists and when no item has that name, so it can be polled while
// the screens are still being built.
QQuickItem* item(QQuickView& view, const char* name)
{
    return view.rootObject() ? view.rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splashFiresOnce()
    {
        AnimatedSplashScreenController splash;
        splash.setDelayMs(30);
        QSignalSpy complete(&splash, &AnimatedSplashScreenController::complete);
        splash.start();
        splash.start(); // a rebuild must not restart the timer
        // Waits for the first signal; the 100 ms after it leave time for a wrong second one from
        // the repeated start().
        QVERIFY(complete.wait(2000));
        QTest::qWait(100);
        QCOMPARE(complete.count(), 1);
        QVERIFY(splash.done());
        // A start after completion must not fire again either.
        splash.start();
        QTest::qWait(100);
        QCOMPARE(complete.count(), 1);
    }

    void splashOffScreenDoesNotComplete()
    {
        AnimatedSplashScreenController splash;
        splash.setDelayMs(20);
        QSignalSpy complete(&splash, &AnimatedSplashScreenController::complete);
        splash.start();
        // Hidden before the 20 ms are over. The 150 ms wait is well past the delay, so a timer
        // that still ran would be seen.
        splash.setShown(false);
        QTest::qWait(150);
        QCOMPARE(complete.count(), 0);
        QVERIFY(!splash.done());
    }

    void defaultDelayIs11200()
    {
        // The default stands in two places, the controller and the configuration, and both have to
        // give 11200 ms.
        QCOMPARE(AnimatedSplashScreenController().delayMs(), 11200);
        QTemporaryDir dir;
        const AppConfig config = AppConfig::load({}, {{QStringLiteral("XDG_CONFIG_HOME"), dir.path()}});
        QCOMPARE(AppRouterRoot(config.splashDelay()).splashDelayMs(), 11200);
    }

    void routerRootHandsOverOnce()
    {
        AppRouterRoot root(std::chrono::milliseconds(10));
        QSignalSpy spy(&root, &AppRouterRoot::showSplashChanged);
        QVERIFY(root.showSplash());
        // Both calls come without a timer in between; the second must neither change the state nor
        // send the signal again.
        root._onSplashComplete();
        root._onSplashComplete();
        QVERIFY(!root.showSplash());
        QCOMPARE(spy.count(), 1);
    }

    // The whole sequence: hub, permissions, root; white splash; then the routed
    // application, whose guard sends a signed-out user (no server here) to /login.
    void startUpShowsSplashThenLogin_data()
    {
        // The column holds an optional, so "nothing stored" is a case apart from a stored false.
        QTest::addColumn<std::optional<bool>>("stored");
        QTest::addColumn<QColor>("pageBackground");
        QTest::addColumn<QString>("shot");
        QTest::newRow("nothing stored: dark") << std::optional<bool>() << QColor(Qt::black) << "dark";
        QTest::newRow("stored light") << std::optional<bool>(false) << QColor(QStringLiteral("#F9FAFB")) << "light";
    }
    void startUpShowsSplashThenLogin()
    {
        QFETCH(std::optional<bool>, stored);
        QFETCH(QColor, pageBackground);
        QFETCH(QString, shot);
        QTemporaryDir dir;
        // The 400 ms splash leaves a stretch in which it can be photographed before the routed
        // application replaces it.
        auto client = startClient(dir, stored, 400);
        QVERIFY(QTest::qWaitFor([&] { return client->ready; }, 5000));
        QVERIFY2(client->ok, qPrintable(client->error));
        QVERIFY(client->hubReadyBeforeRoot);

        QQuickView& view = *client->view;
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("myApp"));
        QQuickItem* splash = item(view, "splashScreen");
        QVERIFY(splash);
        const QImage splashShot = test::grabAfterFrame(view, 0);
        // The middle and a point near the corner are both white, whichever theme is stored.
        QCOMPARE(splashShot.pixelColor(splashShot.width() / 2, splashShot.height() / 2), QColor(Qt::white));
        QCOMPARE(splashShot.pixelColor(5, 5), QColor(Qt::white));
        QDir().mkpath(QStringLiteral(NIMBREL_SCREENSHOT_DIR));
        QVERIFY(splashShot.save(test::screenshotPath(QStringLiteral("splash-") + shot)));

        QVERIFY(QTest::qWaitFor([&] { return item(view, "routedApp") != nullptr; }, 5000));
        // The splash must be gone once the routed application is there; the two do not lie on top
        // of each other.
        QVERIFY(!item(view, "splashScreen"));
        QVERIFY(!client->main->root()->routerRoot()->showSplash());
        QQuickItem* routed = item(view, "routedApp");
        QCOMPARE(routed->property("color").value<QColor>(), pageBackground);
        // Polled again, since the login screen may come later than the routed application around
        // it.
        QVERIFY(QTest::qWaitFor([&] { return item(view, "loginScreen") != nullptr; }, 5000));
        QCOMPARE(client->main->root()->router()->location(), QStringLiteral("/login"));
        QVERIFY(item(view, "loginScreen")->isVisible());
        // The signed-out user must not be left with the landing page.
        QVERIFY(!item(view, "landingScreen"));
    }

    // The landing page at "/" names the program and its version.
    void landingPageShowsVersion()
    {
        // Loads the page by itself through TestRoot, with no splash, router or sign-in check
        // before it.
        test::TestRoot root({});
        QQuickView view;
        QVERIFY(root.load(view, QStringLiteral("LandingScreen.qml")));
        view.resize(1280, 720);
        view.show();
        // The version "1.2.12+118" that TestRoot passes in is shown with its build number in
        // brackets.
        QCOMPARE(item(view, "landingVersion")->property("text").toString(), QStringLiteral("v1.2.12 (118)"));
        QCOMPARE(item(view, "landingTitle")->property("text").toString(), QStringLiteral("Zelvan Nimbrel Scheduler"));
        QVERIFY(test::saveScreenshot(view, test::screenshotPath(QStringLiteral("landing"))));
    }

    // The splash keeps the window until its delay is over, whatever the session check does.
    void splashWaitsForItsDelay()
    {
        QTemporaryDir dir;
        auto client = startClient(dir, std::nullopt, 1500);
        QVERIFY(QTest::qWaitFor([&] { return client->ready; }, 5000));
        // About halfway through the 1500 ms splash: the session check has ended by now, as the
        // next checks show, yet the splash is still up, so the delay alone holds it.
        QTest::qWait(700);
        QVERIFY(item(*client->view, "splashScreen"));
        QVERIFY(client->main->root()->authProvider()
            && !client->main->root()->authProvider()->property("isLoading").toBool());
        QVERIFY(QTest::qWaitFor([&] { return item(*client->view, "loginScreen") != nullptr; }, 5000));
    }

    void themeToggleReachesTheScreen()
    {
        QTemporaryDir dir;
        // A delay of 0 goes on to the routed application without a visible pause.
        auto client = startClient(dir, std::nullopt, 0);
        QVERIFY(QTest::qWaitFor([&] { return item(*client->view, "routedApp") != nullptr; }, 5000));
        // The same item is watched before and after the toggle, so the colour has to change in
        // place, without the application being rebuilt.
        QQuickItem* routed = item(*client->view, "routedApp");
        QCOMPARE(routed->property("color").value<QColor>(), QColor(Qt::black));
        client->main->root()->themeProvider()->toggleTheme();
        QVERIFY(QTest::qWaitFor(
            [&] { return routed->property("color").value<QColor>() == QColor(QStringLiteral("#F9FAFB")); }, 2000));
    }
};

// Uses the variant with a QGuiApplication, which the windows in these tests need.
NIMBREL_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
