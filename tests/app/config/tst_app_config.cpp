/*
 * Checks how AppConfig::load settles each setting from the command line, the environment, a
 * settings file and the built-in defaults, and how it reports where a value came from. The
 * arguments and the environment are handed in as plain containers, so a test describes its own
 * surroundings without changing those of the process. The files lie in one temporary folder shared
 * by all test functions, which is why their names must not clash. Bad input is expected to end in
 * a default, with a warning where a value or file could not be read, and not in a failure.
 */
#include "config/app_config.h"
#include "test_main.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using nimbrel::AppConfig;

class TestAppConfig : public QObject {
    Q_OBJECT

private:
    // Removed with its content when the test object is destroyed.
    QTemporaryDir m_dir;

    // QSettings keeps what it read of a file and reads it again only when its
    // size or time stamp changed: files written within a second need names of their own.
    QString writeSettings(const QByteArray& content, const QString& name = QStringLiteral("settings"))
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".ini"));
        QFile f(path);
        // Truncate matters because the rows of precedence() write the same file names again, and a
        // shorter text must not keep the tail of a longer one.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        // Leaving the function destroys the QFile, which flushes and closes it, so the content is
        // on disk before the caller loads it.
        return path;
    }

private Q_SLOTS:
    void defaults()
    {
        // HOME points into the temporary folder, where no settings file exists. The empty list of
        // warnings below shows that a missing file is normal and not a problem to report.
        const AppConfig c = AppConfig::load({}, {{QStringLiteral("HOME"), m_dir.path()}});
        QCOMPARE(c.guestWifiPassword(), QStringLiteral("Lighthouse5817"));
        QCOMPARE(c.initialUserPassword(), QStringLiteral("Lumo@507"));
        QCOMPARE(c.gifApiKey(), QStringLiteral("Qw3Zr8Tn5Lp2Vx7Kd4Hs9Bm6Jc1Fy0Ua"));
        QCOMPARE(c.serverBaseUrl(), QStringLiteral("http://127.0.0.1:7777"));
        QCOMPARE(c.splashDelay(), std::chrono::milliseconds(11200));
        // Only the presence of these four is checked, so their texts can change without touching
        // this test.
        QVERIFY(!c.venueAddress().isEmpty());
        QVERIFY(!c.venueCity().isEmpty());
        QVERIFY(!c.receptionPhone().isEmpty());
        QVERIFY(!c.developerEmail().isEmpty());
        QCOMPARE(c.settingsFile(), m_dir.filePath(QStringLiteral(".config/zelvan-nimbrel-scheduler/settings.ini")));
        QCOMPARE(
            c.preferencesFile(), m_dir.filePath(QStringLiteral(".config/zelvan-nimbrel-scheduler/preferences.ini")));
        QVERIFY(c.warnings().isEmpty());
        for (const auto& s : AppConfig::settings())
            QCOMPARE(c.sourceOf(s.key), QStringLiteral("default"));
    }

    // Flag beats environment beats file beats default, for every setting.
    void precedence_data()
    {
        QTest::addColumn<bool>("inFile");
        QTest::addColumn<bool>("inEnv");
        QTest::addColumn<bool>("inFlag");
        QTest::addColumn<QString>("expectedSource");
        QTest::newRow("default only") << false << false << false << "default";
        QTest::newRow("file") << true << false << false << "file";
        QTest::newRow("env beats file") << true << true << false << "environment";
        QTest::newRow("flag beats env and file") << true << true << true << "flag";
        QTest::newRow("flag without env") << true << false << true << "flag";
    }
    void precedence()
    {
        QFETCH(bool, inFile);
        QFETCH(bool, inEnv);
        QFETCH(bool, inFlag);
        QFETCH(QString, expectedSource);
        // Walking the table of settings inside each row means a setting added there is covered
        // without a new row.
        for (const auto& s : AppConfig::settings()) {
            const QString key = QString::fromLatin1(s.key);
            // Three different values tell the sources apart, and being digits they also suit a
            // setting read as a number.
            const QString fileValue = QStringLiteral("123");
            const QString envValue = QStringLiteral("456");
            const QString flagValue = QStringLiteral("789");
            // Each key has a file of its own. From the first row to the second its size goes from
            // 0 to that of "key=123", so QSettings notices the change even within one second; the
            // later rows write that same content again.
            const QString file
                = writeSettings(inFile ? (key + QStringLiteral("=") + fileValue).toUtf8() : QByteArray(), key);
            QHash<QString, QString> env;
            if (inEnv)
                env.insert(QString::fromLatin1(s.environment), envValue);
            // Options the configuration does not know must not disturb the ones that follow them.
            QStringList args {QStringLiteral("-platform"), QStringLiteral("offscreen")}; // toolkit options pass through
            if (inFlag)
                args << QStringLiteral("--") + QString::fromLatin1(s.flag) << flagValue;
            const AppConfig c = AppConfig::load(args, env, file);
            QCOMPARE(c.sourceOf(s.key), expectedSource);
            // The expected value follows from the expected source, so the rows need not repeat it.
            const QString expected = expectedSource == QLatin1String("flag") ? flagValue
                : expectedSource == QLatin1String("environment")             ? envValue
                : expectedSource == QLatin1String("file")                    ? fileValue
                                                                             : QString::fromUtf8(s.defaultValue);
            // The default of preferences_file is a path worked out from HOME, as defaults() shows,
            // so it is not compared with the table's defaultValue.
            if (key != QLatin1String("preferences_file") || expectedSource != QLatin1String("default"))
                QCOMPARE(c.value(s.key), expected);
        }
    }

    void flagForms()
    {
        const AppConfig eq = AppConfig::load({QStringLiteral("--server-url=http://a:1/")}, {});
        QCOMPARE(eq.serverBaseUrl(), QStringLiteral("http://a:1")); // trailing slash dropped
        const AppConfig last = AppConfig::load(
            {QStringLiteral("--server-url"), QStringLiteral("http://a"), QStringLiteral("--server-url=http://b//")},
            {});
        QCOMPARE(last.serverBaseUrl(), QStringLiteral("http://b"));
        // A flag at the very end has no value to take, so it is ignored and the source stays
        // "default".
        const AppConfig dangling = AppConfig::load({QStringLiteral("--server-url")}, {});
        QCOMPARE(dangling.sourceOf("server_base_url"), QStringLiteral("default"));
    }

    void badSplashFallsBack()
    {
        // "soon" is not a number: the delay falls back to 11200 ms and one warning is kept.
        const AppConfig c = AppConfig::load({QStringLiteral("--splash-ms"), QStringLiteral("soon")}, {});
        QCOMPARE(c.splashDelay(), std::chrono::milliseconds(11200));
        QCOMPARE(c.warnings().size(), 1);
        // The same setting from the environment, with a readable number, is taken as milliseconds.
        const AppConfig fast = AppConfig::load({}, {{QStringLiteral("NIMBREL_SPLASH_MS"), QStringLiteral("250")}});
        QCOMPARE(fast.splashDelay(), std::chrono::milliseconds(250));
    }

    void unreadableFileGivesDefaults()
    {
        // A folder where the file should be cannot be read, whoever we run as.
        const QString file = m_dir.filePath(QStringLiteral("folder.ini"));
        QDir().mkpath(file);
        const AppConfig c = AppConfig::load({}, {}, file);
        QCOMPARE(c.serverBaseUrl(), QStringLiteral("http://127.0.0.1:7777"));
        // Unlike a missing file, one that is there but cannot be read leaves a warning.
        QCOMPARE(c.warnings().size(), 1);
    }

    void configFlagPicksTheFile()
    {
        // The value has spaces and a dash and no quotes, and must come back whole.
        const QString file = writeSettings("venue_city=Campinas - SP\n");
        const AppConfig c = AppConfig::load({QStringLiteral("--config"), file}, {});
        QCOMPARE(c.venueCity(), QStringLiteral("Campinas - SP"));
        // The path given by --config is also the one reported as the settings file.
        QCOMPARE(c.settingsFile(), file);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
