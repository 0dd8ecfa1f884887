/*
 * Checks the light and dark themes from the stored setting to the colours on screen. ThemeProvider
 * reads the mode from a PreferenceStore and writes it back on a toggle; AnimatedTheme follows the
 * provider and blends from one ThemeData to the other. The tables pin exact colours, fonts and
 * sizes, while the timing tests turn the event loop until the blend has ended. Stores are built
 * before the provider and the provider before the animated theme, since each is handed a pointer
 * to the one before.
 */
#include "providers/animated_theme.h"
#include "providers/theme_data.h"
#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "test_main.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMetaProperty>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

class TestTheme : public QObject {
    Q_OBJECT

private:
    // Shared by all the tests of the class and removed with it, so file names must not repeat.
    QTemporaryDir m_dir;
    int m_counter = 0;

    // Gives a path that no earlier call has used: prefs-1.ini, then prefs-2.ini and so on. A null
    // content, which is also the default, creates no file, so the store meets a missing file; an
    // empty but not null content would create an empty one.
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
        // A null array, so freshFile writes nothing and the default has to come from the provider.
        QTest::newRow("nothing stored") << QByteArray() << true;
        QTest::newRow("true") << QByteArray("[General]\ntheme_mode=true\n") << true;
        QTest::newRow("false") << QByteArray("[General]\ntheme_mode=false\n") << false;
        // A value that is neither true nor false counts as nothing stored, not as false.
        QTest::newRow("not a boolean") << QByteArray("[General]\ntheme_mode=purple\n") << true;
        // The length is given because the text starts with a zero byte; without it the array would
        // end there and be empty.
        QTest::newRow("garbage file") << QByteArray("\x00\x01\xff[[[=\n", 8) << true;
    }
    void loadedMode()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, dark);
        PreferenceStore store(freshFile(content));
        // The mode is read while the provider is built, so the file must have its content before
        // this line.
        ThemeProvider provider(&store);
        QCOMPARE(provider.isDark(), dark);
        QCOMPARE(provider.themeMode(), dark ? ThemeProvider::ThemeMode::Dark : ThemeProvider::ThemeMode::Light);
    }

    void unreadableStoreIsDark()
    {
        // A folder in place of the file cannot be read, even by root.
        const QString path = m_dir.filePath(QStringLiteral("unreadable.ini"));
        // The folder must exist before the store is opened on the same path.
        QDir().mkpath(path);
        PreferenceStore store(path);
        QVERIFY(!store.isReadable());
        ThemeProvider provider(&store);
        QVERIFY(provider.isDark());
        // A failed write must not undo the change: the new mode still holds for as long as the
        // provider lives.
        provider.toggleTheme(); // the write fails quietly
        QVERIFY(!provider.isDark());
    }

    void toggleNotifiesThenPersists()
    {
        const QString path = freshFile();
        {
            // The inner block closes the store before the same file is opened again, so the last
            // check reads what was really written and not a value still held in memory.
            PreferenceStore store(path);
            ThemeProvider provider(&store);
            QSignalSpy spy(&provider, &ThemeProvider::themeModeChanged);
            provider.toggleTheme();
            QCOMPARE(spy.count(), 1);
            QVERIFY(!provider.isDark());
            // Dark is the default of a new file, so the toggles store false, true and false in
            // turn. The comparison is with an optional, so a missing key would fail as well.
            QCOMPARE(store.readBool(ThemeProvider::kThemeModeKey), std::optional<bool>(false));
            provider.toggleTheme();
            QCOMPARE(store.readBool(ThemeProvider::kThemeModeKey), std::optional<bool>(true));
            // An odd number of toggles ends on light. Ending on dark would prove nothing, as a
            // lost setting also gives dark.
            provider.toggleTheme();
        }
        PreferenceStore reopened(path);
        ThemeProvider restarted(&reopened);
        QVERIFY(!restarted.isDark()); // light survives a restart
    }

    void themeTable()
    {
        // Spot checks of the two fixed themes: first the values that differ between them, then in
        // the loop the sizes and fonts they have in common.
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
        // At 0 and 1 the result equals the whole theme, fonts and flag included, so a finished
        // blend cannot be told from the theme itself.
        QCOMPARE(ThemeData::lerp(l, d, 0.0), l);
        QCOMPARE(ThemeData::lerp(l, d, 1.0), d);
        // A position past the end is held at 1 and does not run on beyond the target colour.
        QCOMPARE(ThemeData::lerp(l, d, 7.0), d);
        const ThemeData mid = ThemeData::lerp(l, d, 0.5);
        // The page background goes from 249 to 0, and half of that is 124.5. The integer division
        // gives 124 and the added 1 makes it the rounded 125.
        QCOMPARE(mid.pageBackground.red(), (0xF9 + 0) / 2 + 1); // half way, rounded
        // The flag cannot blend, so it switches over; half way it already has the value of the
        // target.
        QVERIFY(mid.isDark);
    }

    // The semantic colours the screens draw with, in each theme.
    void semanticColours_data()
    {
        // The name of a row is also the name of the ThemeData property it checks, so the two must
        // be renamed together. A row with the same colour twice says that the colour does not
        // change with the mode.
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        QTest::newRow("foreground") << "#18181B"
                                    << "#FAFAFA";
        QTest::newRow("mutedForeground") << "#71717A"
                                         << "#71717A";
        QTest::newRow("textSecondary") << "#6B7280"
                                       << "#9CA3AF";
        QTest::newRow("textTertiary") << "#9CA3AF"
                                      << "#6B7280";
        QTest::newRow("textSubtle") << "#6B7280"
                                    << "#A1A1AA";
        QTest::newRow("textFaint") << "#9CA3AF"
                                   << "#9CA3AF";
        QTest::newRow("bodyText") << "#374151"
                                  << "#D4D4D8";
        QTest::newRow("disabledForeground") << "#A1A1AA"
                                            << "#52525B";
        QTest::newRow("border") << "#E4E4E7"
                                << "#3F3F46";
        QTest::newRow("borderStrong") << "#A1A1AA"
                                      << "#71717A";
        QTest::newRow("controlBorder") << "#D1D5DB"
                                       << "#3F3F46";
        QTest::newRow("divider") << "#E5E7EB"
                                 << "#27272A";
        QTest::newRow("separator") << "#E4E4E7"
                                   << "#27272A";
        QTest::newRow("muted") << "#F4F4F5"
                               << "#27272A";
        QTest::newRow("hover") << "#F3F4F6"
                               << "#18181B";
        QTest::newRow("hoverSubtle") << "#F9FAFB"
                                     << "#18181B";
        QTest::newRow("selection") << "#E4E4E7"
                                   << "#3F3F46";
        QTest::newRow("accent") << "#18181B"
                                << "#FAFAFA";
        QTest::newRow("onAccent") << "#FFFFFF"
                                  << "#18181B";
        QTest::newRow("buttonPressed") << "#27272A"
                                       << "#E4E4E7";
        QTest::newRow("buttonDisabled") << "#A1A1AA"
                                        << "#52525B";
        QTest::newRow("sheetHandle") << "#D4D4D8"
                                     << "#52525B";
        QTest::newRow("scrim") << "#000000"
                               << "#000000";
        QTest::newRow("shadow") << "#000000"
                                << "#000000";
        QTest::newRow("danger") << "#EF4444"
                                << "#EF4444";
        QTest::newRow("onDanger") << "#FFFFFF"
                                  << "#FFFFFF";
        QTest::newRow("dangerStrong") << "#DC2626"
                                      << "#DC2626";
        QTest::newRow("dangerSurface") << "#FEF2F2"
                                       << "#2A1515";
        QTest::newRow("dangerBorder") << "#FECACA"
                                      << "#7F1D1D";
        QTest::newRow("success") << "#22C55E"
                                 << "#22C55E";
        QTest::newRow("onSuccess") << "#FFFFFF"
                                   << "#FFFFFF";
        QTest::newRow("warning") << "#F97316"
                                 << "#F97316";
        QTest::newRow("info") << "#3B82F6"
                              << "#3B82F6";
        QTest::newRow("infoSurface") << "#EFF6FF"
                                     << "#172554";
        QTest::newRow("infoTitle") << "#1D4ED8"
                                   << "#93C5FD";
        QTest::newRow("infoText") << "#1E3A8A"
                                  << "#BFDBFE";
        QTest::newRow("infoBorder") << "#BFDBFE"
                                    << "#1E3A8A";
        QTest::newRow("avatarFill") << "#E5E7EB"
                                    << "#3F3F46";
        QTest::newRow("onAvatarFill") << "#111827"
                                      << "#FFFFFF";
        QTest::newRow("avatarGradientStart") << "#18181B"
                                             << "#18181B";
        QTest::newRow("avatarGradientEnd") << "#71717A"
                                           << "#71717A";
        QTest::newRow("onAvatarGradient") << "#FFFFFF"
                                          << "#FFFFFF";
        QTest::newRow("splashBackground") << "#FFFFFF"
                                          << "#FFFFFF";
        QTest::newRow("landingBackground") << "#0A0A0A"
                                           << "#0A0A0A";
        QTest::newRow("onLanding") << "#FFFFFF"
                                   << "#FFFFFF";
        QTest::newRow("onPhoto") << "#FFFFFF"
                                 << "#FFFFFF";
        QTest::newRow("badgeGradientStart") << "#FFFFFF"
                                            << "#27272A";
        QTest::newRow("badgeGradientEnd") << "#F4F4F5"
                                          << "#0A0A0A";
        QTest::newRow("qrModule") << "#000000"
                                  << "#FFFFFF";
        QTest::newRow("qrTile") << "#FFFFFF"
                                << "#000000";
    }
    void semanticColours()
    {
        QFETCH(QString, light);
        QFETCH(QString, dark);
        // The tag of the running row is used as the property name.
        const QByteArray role = QTest::currentDataTag();
        const QMetaObject& meta = ThemeData::staticMetaObject;
        // For an unknown name the index is -1 and the property is not valid; the check below then
        // fails with the name in its message.
        const QMetaProperty property = meta.property(meta.indexOfProperty(role.constData()));
        QVERIFY2(property.isValid(), role.constData());
        const ThemeData l = ThemeData::light();
        const ThemeData d = ThemeData::dark();
        // ThemeData is a gadget and not a QObject, so the property is read through the meta object
        // with a pointer to the value. This is also how QML sees it, which a direct member access
        // would not test.
        QCOMPARE(property.readOnGadget(&l).value<QColor>(), QColor(light));
        QCOMPARE(property.readOnGadget(&d).value<QColor>(), QColor(dark));
        // Half way through a theme change each colour is half way between the two.
        const ThemeData mid = ThemeData::lerp(l, d, 0.5);
        const QColor blended = property.readOnGadget(&mid).value<QColor>();
        const QColor from(light);
        const QColor to(dark);
        // One step of difference is allowed because the division here cuts off while the blend
        // rounds. For the red of textSecondary, 107 and 156, this gives 131 and the blend 132.
        QVERIFY(qAbs(blended.red() - (from.red() + to.red()) / 2) <= 1);
        QVERIFY(qAbs(blended.green() - (from.green() + to.green()) / 2) <= 1);
        QVERIFY(qAbs(blended.blue() - (from.blue() + to.blue()) / 2) <= 1);
    }

    // A pressed primary button is the primary colour darkened by 15 %.
    void primaryPressedDarkensThePrimary()
    {
        // The pressed colour has to be derived again whenever primary changes; darker(115) divides
        // the brightness by 1.15.
        for (const ThemeData& t : {ThemeData::light(), ThemeData::dark()})
            QCOMPARE(t.primaryPressed, t.primary.darker(115));
        // A fixed value beside the formula, so that a changed primary is noticed too: white has
        // 255 per channel, and 255 / 1.15 is about 222, which is DE in hex.
        QCOMPARE(ThemeData::dark().primaryPressed.rgba(), QColor(QStringLiteral("#DEDEDE")).rgba());
    }

    // Every colour member blends; none is left at either end half way.
    void lerpBlendsEveryColour()
    {
        const ThemeData l = ThemeData::light();
        const ThemeData d = ThemeData::dark();
        const ThemeData mid = ThemeData::lerp(l, d, 0.5);
        // The loop walks over pointers to members, so a colour added to that list is covered with
        // no change here. The two ends of a colour must lie more than one step apart in some
        // channel, or the rounded middle falls on one of them and the test fails.
        for (QColor ThemeData::*colour : ThemeData::colourMembers()) {
            // Equal ends leave nothing to blend, so the middle has to be that same colour.
            if (l.*colour == d.*colour)
                QCOMPARE(mid.*colour, l.*colour);
            else
                QVERIFY(mid.*colour != l.*colour && mid.*colour != d.*colour);
        }
    }

    // The always-dark pages bind to Theme.dark, which never follows the mode.
    void fixedThemesIgnoreTheMode()
    {
        PreferenceStore store(freshFile());
        ThemeProvider provider(&store);
        AnimatedTheme theme(&provider);
        // A new file starts dark, so after this toggle the current theme is light and differs from
        // the fixed dark one.
        provider.toggleTheme();
        // The limit is well above the length of the blend, so a slow machine does not fail the
        // test; the wait ends as soon as the animation does.
        QVERIFY(QTest::qWaitFor([&] { return !theme.animating(); }, 2000));
        QCOMPARE(theme.current(), ThemeData::light());
        // Read by name, as a QML binding would, so a renamed or removed property fails here.
        QCOMPARE(theme.property("dark").value<ThemeData>(), ThemeData::dark());
        QCOMPARE(theme.property("light").value<ThemeData>(), ThemeData::light());
    }

    void withAlphaKeepsTheColour_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("expected");
        // alpha goes from 0 to 1. The last two rows show that values outside are held at the
        // nearer end and do not give an invalid colour.
        QTest::newRow("scrim at 55 %") << QColor(Qt::black) << 0.55 << 0.55;
        QTest::newRow("tint at 10 %") << QColor(QStringLiteral("#3B82F6")) << 0.1 << 0.1;
        QTest::newRow("above 1 is opaque") << QColor(Qt::white) << 3.0 << 1.0;
        QTest::newRow("below 0 is clear") << QColor(Qt::white) << -1.0 << 0.0;
    }
    void withAlphaKeepsTheColour()
    {
        QFETCH(QColor, colour);
        QFETCH(double, alpha);
        QFETCH(double, expected);
        const QColor c = AnimatedTheme::withAlpha(colour, alpha);
        // rgb() leaves the alpha out, so this compares the three colour channels alone.
        QCOMPARE(c.rgb(), colour.rgb());
        // QColor keeps alpha as a 16-bit number, so 0.55 comes back slightly off. The limit is far
        // below 1/255, so rounding to 8 bits on the way would be caught.
        QVERIFY(qAbs(c.alphaF() - expected) < 1e-4);
    }

    // The theme screens bind to blends over 200 ms and lands exactly on the target.
    void animatedThemeFollowsToggle()
    {
        PreferenceStore store(freshFile());
        ThemeProvider provider(&store);
        AnimatedTheme theme(&provider);
        // The first theme is taken over at once, without a blend from some other starting value.
        QCOMPARE(theme.current(), ThemeData::dark());
        QList<int> reds; // page background goes from black (0) to #F9FAFB (249)
        // The red channel is noted at each change; it rises from one end to the other, so a single
        // number shows how far the blend has come.
        connect(&theme, &AnimatedTheme::currentChanged, this, [&] { reds << theme.current().pageBackground.red(); });
        provider.toggleTheme();
        // The blend must have started by the time toggleTheme returns; otherwise the wait below
        // would end at once on the old theme.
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
        // 50 ms is less than the length of the blend, so the second toggle arrives while the first
        // is still running and has to turn it round.
        QTest::qWait(50);
        provider.toggleTheme();
        QVERIFY(QTest::qWaitFor([&] { return !theme.animating(); }, 2000));
        // The blend must end on the last mode asked for, whatever colour it had reached when it
        // was interrupted.
        QCOMPARE(theme.current(), ThemeData::dark());
    }
};

NIMBREL_TEST_MAIN(TestTheme)
#include "tst_theme.moc"
