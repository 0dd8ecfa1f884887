#include "providers/animated_theme.h"
#include "providers/theme_data.h"
#include "providers/theme_provider.h"
#include "services/preference_store.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

class TestTheme : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_counter = 0;

    QString freshFile(const QByteArray& content = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_counter));
        if (!content.isNull()) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(content);
        }
        return path;
    }

private Q_SLOTS:
    // What is stored decides the first mode; anything unusable means dark.
    void loadedMode_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("dark");
        QTest::newRow("nothing stored") << QByteArray() << true;
        QTest::newRow("true") << QByteArray("[General]\ntheme_mode=true\n") << true;
        QTest::newRow("false") << QByteArray("[General]\ntheme_mode=false\n") << false;
        QTest::newRow("not a boolean") << QByteArray("[General]\ntheme_mode=purple\n") << true;
        QTest::newRow("garbage file") << QByteArray("\x00\x01\xff[[[=\n", 8) << true;
    }
    void loadedMode()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, dark);
        PreferenceStore store(freshFile(content));
        ThemeProvider provider(&store);
        QCOMPARE(provider.isDark(), dark);
        QCOMPARE(provider.themeMode(), dark ? ThemeProvider::ThemeMode::Dark : ThemeProvider::ThemeMode::Light);
    }

    void unreadableStoreIsDark()
    {
        // A folder in place of the file cannot be read, even by root.
        const QString path = m_dir.filePath(QStringLiteral("unreadable.ini"));
        QDir().mkpath(path);
        PreferenceStore store(path);
        QVERIFY(!store.isReadable());
        ThemeProvider provider(&store);
        QVERIFY(provider.isDark());
        provider.toggleTheme(); // the write fails quietly
        QVERIFY(!provider.isDark());
    }

    void toggleNotifiesThenPersists()
    {
        const QString path = freshFile();
        {
            PreferenceStore store(path);
            ThemeProvider provider(&store);
            QSignalSpy spy(&provider, &ThemeProvider::themeModeChanged);
            provider.toggleTheme();
            QCOMPARE(spy.count(), 1);
            QVERIFY(!provider.isDark());
            QCOMPARE(store.readBool(ThemeProvider::kThemeModeKey), std::optional<bool>(false));
            provider.toggleTheme();
            QCOMPARE(store.readBool(ThemeProvider::kThemeModeKey), std::optional<bool>(true));
            provider.toggleTheme();
        }
        PreferenceStore reopened(path);
        ThemeProvider restarted(&reopened);
        QVERIFY(!restarted.isDark()); // light survives a restart
    }

    void themeTable()
    {
        const ThemeData l = ThemeData::light();
        const ThemeData d = ThemeData::dark();
        QVERIFY(!l.isDark);
        QVERIFY(d.isDark);
        QCOMPARE(l.pageBackground, QColor(QStringLiteral("#F9FAFB")));
        QCOMPARE(d.pageBackground, QColor(Qt::black));
        QCOMPARE(l.error, QColor(QStringLiteral("#B00020")));
        QCOMPARE(d.error, QColor(QStringLiteral("#CF6679")));
        QCOMPARE(d.surface, QColor(QStringLiteral("#18181B")));
        QCOMPARE(d.background, QColor(QStringLiteral("#121212")));
        QCOMPARE(d.inputFill, QColor(QStringLiteral("#09090B")));
        QCOMPARE(d.inputBorder, QColor(QStringLiteral("#27272A")));
        QCOMPARE(l.inputBorder, QColor(QStringLiteral("#E5E7EB")));
        QCOMPARE(d.inputFocusedBorder, QColor(Qt::white));
        QCOMPARE(l.buttonBackground, QColor(Qt::black));
        QCOMPARE(d.buttonBackground, QColor(Qt::white));
        for (const ThemeData& t : {l, d}) {
            QCOMPARE(t.inputRadius, 8.0);
            QCOMPARE(t.buttonRadius, 8.0);
            QCOMPARE(t.cardElevation, 0.0);
            QCOMPARE(t.appBarElevation, 0.0);
            QCOMPARE(t.titleLarge.weight(), 700);
            QCOMPARE(t.bodySmall.weight(), 300);
            QCOMPARE(t.labelLarge.weight(), 500);
            QCOMPARE(t.appBarTitle.pixelSize(), 20);
            QCOMPARE(t.appBarTitle.family(), ThemeData::displayFamily());
            QCOMPARE(t.displayLarge.family(), ThemeData::displayFamily());
            QCOMPARE(t.headlineSmall.weight(), 500);
            QCOMPARE(t.bodyMedium.family(), ThemeData::textFamily());
        }
    }

    void lerpEnds()
    {
        const ThemeData l = ThemeData::light();
        const ThemeData d = ThemeData::dark();
        QCOMPARE(ThemeData::lerp(l, d, 0.0), l);
        QCOMPARE(ThemeData::lerp(l, d, 1.0), d);
        QCOMPARE(ThemeData::lerp(l, d, 7.0), d);
        const ThemeData mid = ThemeData::lerp(l, d, 0.5);
        QCOMPARE(mid.pageBackground.red(), (0xF9 + 0) / 2 + 1); // half way, rounded
        QVERIFY(mid.isDark);
    }

    // The theme screens bind to blends over 200 ms and lands exactly on the target.
    void animatedThemeFollowsToggle()
    {
        PreferenceStore store(freshFile());
        ThemeProvider provider(&store);
        AnimatedTheme theme(&provider);
        QCOMPARE(theme.current(), ThemeData::dark());
        QList<int> reds; // page background goes from black (0) to #F9FAFB (249)
        connect(&theme, &AnimatedTheme::currentChanged, this, [&] { reds << theme.current().pageBackground.red(); });
        provider.toggleTheme();
        QVERIFY(theme.animating());
        QVERIFY(QTest::qWaitFor([&] { return !theme.animating(); }, 2000));
        QCOMPARE(theme.current(), ThemeData::light());
        // Intermediate frames, not one jump.
        QVERIFY(std::any_of(reds.begin(), reds.end(), [](int r) { return r > 0 && r < 249; }));
    }

    void quickDoubleToggleEndsWhereItStarted()
    {
        PreferenceStore store(freshFile());
        ThemeProvider provider(&store);
        AnimatedTheme theme(&provider);
        provider.toggleTheme();
        QTest::qWait(50);
        provider.toggleTheme();
        QVERIFY(QTest::qWaitFor([&] { return !theme.animating(); }, 2000));
        QCOMPARE(theme.current(), ThemeData::dark());
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
