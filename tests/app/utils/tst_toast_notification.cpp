// The toast model: defaults, colours, several toasts at once, closing and expiry, motion.

#include "providers/theme_provider.h"
#include "services/preference_store.h"
#include "test_main.h"
#include "utils/toast_notification.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// Lists the texts in row order, so one comparison checks both which toasts are left and how they
// are ordered.
QStringList messages(const ToastNotification& toasts)
{
    QStringList list;
    for (int row = 0; row < toasts.count(); ++row)
        list << toasts.messageAt(row);
    return list;
}

// Reads through data() as a view does, not through the typed accessors, so the answer for each
// role is tested as well.
QVariant role(const ToastNotification& toasts, int row, int r)
{
    return toasts.data(toasts.index(row), r);
}

} // namespace

// Qt Test runs the private slots one after another, and a slot ending in _data supplies the rows
// for the slot it is named after. The tests that need a model build their own, so no toast carries
// over. Entering, leaving and expiry take time, so those tests wait with the QTRY macros or a spy,
// which keep the event loop running; a plain QCOMPARE straight after a call checks what must
// already hold at that moment.
class TestToastNotification : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showWithoutOptionsIsAnInfoToastOfSixSeconds()
    {
        ToastNotification toasts(nullptr);
        // The spy has to exist before show(), or the one signal expected below would be missed.
        QSignalSpy countChanged(&toasts, &ToastNotification::countChanged);
        const int id = toasts.show(QStringLiteral("Saved"));
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(countChanged.count(), 1);
        QCOMPARE(toasts.idAt(0), id);
        QCOMPARE(toasts.messageAt(0), QStringLiteral("Saved"));
        QCOMPARE(toasts.typeAt(0), ToastType::Info);
        QCOMPARE(toasts.durationAt(0), 6000);
        QVERIFY(!toasts.closingAt(0));
        // The type is an enum in C++ but reaches a view as a lower-case string.
        QCOMPARE(role(toasts, 0, ToastNotification::TypeRole).toString(), QStringLiteral("info"));
        QCOMPARE(role(toasts, 0, ToastNotification::SymbolRole).toString(), QStringLiteral("info"));
    }

    void givenTypeAndDuration()
    {
        ToastNotification toasts(nullptr);
        toasts.show(QStringLiteral("Careful"), ToastType::Warning, 2500);
        toasts.show(QStringLiteral("Never negative"), ToastType::Error, -5);
        // The newest toast takes row 0, so the warning shown first has moved to row 1 by now.
        QCOMPARE(toasts.typeAt(1), ToastType::Warning);
        QCOMPARE(toasts.durationAt(1), 2500);
        QCOMPARE(toasts.typeAt(0), ToastType::Error);
        // A negative duration is raised to 0, so the -5 passed above is never stored.
        QCOMPARE(toasts.durationAt(0), 0);
    }

    // Every type in both brightnesses; border at 30 % and close cross at 70 %.
    void colours_data()
    {
        // The enum travels through the table as an int and is cast back to ToastType in colours().
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("symbol");
        const auto row = [](const char* name, ToastType type, bool dark, const char* bg, const char* text,
                             const char* accent, const char* symbol) {
            QTest::newRow(name) << static_cast<int>(type) << dark << QString::fromLatin1(bg)
                                << QString::fromLatin1(text) << QString::fromLatin1(accent)
                                << QString::fromLatin1(symbol);
        };
        // Success, error and warning swap background and text between light and dark, while the
        // accent gets a shade of its own. Info does not swap: its dark background is #18181b, not
        // the black of its light text.
        row("success light", ToastType::Success, false, "#bbf7d0", "#14532d", "#16a34a", "check_circle");
        row("success dark", ToastType::Success, true, "#14532d", "#bbf7d0", "#22c55e", "check_circle");
        row("error light", ToastType::Error, false, "#fecdd3", "#7f1d1d", "#dc2626", "error");
        row("error dark", ToastType::Error, true, "#7f1d1d", "#fecdd3", "#ef4444", "error");
        row("info light", ToastType::Info, false, "#ffffff", "#000000", "#000000", "info");
        row("info dark", ToastType::Info, true, "#18181b", "#ffffff", "#ffffff", "info");
        row("warning light", ToastType::Warning, false, "#fef3c7", "#78350f", "#d97706", "warning");
        row("warning dark", ToastType::Warning, true, "#78350f", "#fef3c7", "#f05e1b", "warning");
    }
    void colours()
    {
        QFETCH(int, type);
        QFETCH(bool, dark);
        QFETCH(QString, background);
        QFETCH(QString, text);
        QFETCH(QString, accent);
        QFETCH(QString, symbol);
        ToastNotification toasts(nullptr);
        toasts.setDark(dark);
        toasts.show(QStringLiteral("x"), static_cast<ToastType>(type));
        const auto colour = [&](int r) { return role(toasts, 0, r).value<QColor>(); };
        // name() gives #rrggbb in lower case without the alpha, so the table has to be written
        // that way too.
        QCOMPARE(colour(ToastNotification::BackgroundRole).name(), background);
        QCOMPARE(colour(ToastNotification::TextColorRole).name(), text);
        QCOMPARE(colour(ToastNotification::AccentRole).name(), accent);
        // rgb() leaves the alpha out, so this line checks only that the border takes the accent's
        // hue; the next one checks how transparent it is.
        QCOMPARE(colour(ToastNotification::BorderColorRole).rgb(), QColor(accent).rgb());
        // QColor stores alpha in limited precision, so 0.3 does not come back exactly. Rounding to
        // whole percent keeps the check from failing on that.
        QCOMPARE(qRound(colour(ToastNotification::BorderColorRole).alphaF() * 100), 30);
        // The close cross is derived from the text colour, not from the accent.
        QCOMPARE(colour(ToastNotification::CloseColorRole).rgb(), QColor(text).rgb());
        QCOMPARE(qRound(colour(ToastNotification::CloseColorRole).alphaF() * 100), 70);
        QCOMPARE(role(toasts, 0, ToastNotification::SymbolRole).toString(), symbol);
    }

    void coloursFollowTheTheme()
    {
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("prefs.ini")));
        // Written before the provider is built, so the test starts from a known light theme and
        // not from whatever the default is.
        store.writeBool(ThemeProvider::kThemeModeKey, false);
        ThemeProvider theme(&store);
        ToastNotification toasts(nullptr);
        toasts.followTheme(&theme);
        toasts.show(QStringLiteral("x"), ToastType::Success);
        QCOMPARE(role(toasts, 0, ToastNotification::BackgroundRole).value<QColor>().name(), QStringLiteral("#bbf7d0"));
        // Created after show(), so signals sent while the toast was being added do not count.
        QSignalSpy changed(&toasts, &QAbstractItemModel::dataChanged);
        theme.toggleTheme();
        QVERIFY(toasts.dark());
        QVERIFY(!changed.isEmpty());
        // The toast was shown under the light theme and still changes colour, so a toast must not
        // keep the colours it was created with.
        QCOMPARE(role(toasts, 0, ToastNotification::BackgroundRole).value<QColor>().name(), QStringLiteral("#14532d"));
    }

    void severalAtOnceNewestFirst()
    {
        ToastNotification toasts(nullptr);
        const int a = toasts.show(QStringLiteral("first"));
        const int b = toasts.show(QStringLiteral("second"), ToastType::Success);
        const int c = toasts.show(QStringLiteral("third"), ToastType::Error);
        QCOMPARE(toasts.count(), 3);
        QCOMPARE(messages(toasts),
            (QStringList {QStringLiteral("third"), QStringLiteral("second"), QStringLiteral("first")}));
        // Ids must differ while the toasts are up together, because close() and rowOf() find a
        // toast by its id alone.
        QVERIFY(a != b && b != c && a != c);
        // Each enters on its own.
        QTRY_VERIFY(toasts.progressAt(0) == 1.0 && toasts.progressAt(1) == 1.0 && toasts.progressAt(2) == 1.0);
    }

    void closingOneLeavesTheOthers()
    {
        ToastNotification toasts(nullptr);
        const int a = toasts.show(QStringLiteral("a"));
        const int b = toasts.show(QStringLiteral("b"));
        const int c = toasts.show(QStringLiteral("c"));
        // Lets b finish its entrance first, so that closing starts from the fully shown state.
        QTRY_COMPARE(toasts.progressAt(toasts.rowOf(b)), 1.0);
        QSignalSpy removed(&toasts, &ToastNotification::removed);

        // close() only starts the leaving. The row stays in the model with its closing flag set
        // until removed is emitted. Rows are looked up by id here because they shift as toasts
        // come and go.
        toasts.close(b);
        QVERIFY(toasts.closingAt(toasts.rowOf(b)));
        QVERIFY(!toasts.closingAt(toasts.rowOf(a)));
        QVERIFY(!toasts.closingAt(toasts.rowOf(c)));
        toasts.close(b); // a second press changes nothing
        toasts.close(12345); // nor does an unknown toast

        QTRY_COMPARE(removed.count(), 1);
        // The signal's first argument is the id, which still identifies the toast once its row is
        // gone.
        QCOMPARE(removed.at(0).at(0).toInt(), b);
        // The leaving played the entrance backwards to its start.
        QCOMPARE(messages(toasts), (QStringList {QStringLiteral("c"), QStringLiteral("a")}));
        QVERIFY(!toasts.closingAt(0) && !toasts.closingAt(1));
        // Row 0 is now c. Its own entrance must have run to the end, undisturbed by b leaving
        // below it.
        QCOMPARE(toasts.progressAt(0), 1.0);
    }

    void leavingRunsTheEntranceBackwards()
    {
        ToastNotification toasts(nullptr);
        const int id = toasts.show(QStringLiteral("x"));
        QTRY_COMPARE(toasts.progressAt(0), 1.0);
        QList<double> progress;
        // Connected before close(), so no step of the leaving is missed. Each dataChanged adds the
        // progress the row has at that moment.
        connect(&toasts, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& topLeft) { progress << toasts.progressAt(topLeft.row()); });
        QSignalSpy removed(&toasts, &ToastNotification::removed);
        toasts.close(id);
        // wait() returns false if no signal arrives in time. It counts only signals sent after it
        // starts, so the removal must not happen inside close() itself.
        QVERIFY(removed.wait());
        // With fewer than two samples the order check below would pass without proving anything.
        QVERIFY(progress.size() >= 2);
        // Ascending when read from the back means never rising when read from the front: 0.9, 0.4,
        // 0.0 passes and 0.4, 0.9, 0.0 fails. Equal neighbours are allowed.
        QVERIFY(std::is_sorted(progress.rbegin(), progress.rend()));
        // The row must report exactly 0 before it goes, or it would vanish part of the way through
        // its motion.
        QCOMPARE(progress.last(), 0.0);
        QCOMPARE(toasts.count(), 0);
    }

    void closedWhileEnteringLeavesFromWhereItIs()
    {
        ToastNotification toasts(nullptr);
        const int id = toasts.show(QStringLiteral("x"));
        // The event loop has not been left to run since show(), so the entrance has hardly begun.
        // The toast must still be removed, even with little or no way to go back.
        toasts.close(id);
        QTRY_COMPARE(toasts.count(), 0);
    }

    void expiryRemovesOnlyThatToast()
    {
        ToastNotification toasts(nullptr);
        const int stays = toasts.show(QStringLiteral("stays"));
        // 20 ms against the default 6000 ms of the other toast, so only this one can run out
        // during the test.
        const int expires = toasts.show(QStringLiteral("expires"), ToastType::Error, 20);
        QSignalSpy removed(&toasts, &ToastNotification::removed);
        // Polling can miss the short closing phase altogether, so a removal that has already
        // happened is accepted as well.
        QTRY_VERIFY(toasts.closingAt(toasts.rowOf(expires)) || removed.count() == 1);
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), expires);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.idAt(0), stays);
        QVERIFY(!toasts.closingAt(0));
    }

    void closeAll()
    {
        ToastNotification toasts(nullptr);
        toasts.show(QStringLiteral("a"));
        toasts.show(QStringLiteral("b"));
        toasts.closeAll();
        // Checked before the event loop runs again: both rows are still present and both are
        // already marked as closing.
        QVERIFY(toasts.closingAt(0) && toasts.closingAt(1));
        QTRY_COMPARE(toasts.count(), 0);
    }

    void destroyedWhileShowing()
    {
        // On the heap so the test decides when it dies. At that point one toast is entering with
        // its expiry still ahead, and the other is already leaving.
        auto* toasts = new ToastNotification(nullptr);
        toasts->show(QStringLiteral("a"));
        toasts->close(toasts->show(QStringLiteral("b")));
        delete toasts; // timers and motion go with it, nothing fires afterwards
        // Runs the event loop for 30 ms so that a leftover callback would get its chance to fire.
        // Nothing is compared; a crash here is the failure.
        QTest::qWait(30);
    }

    // Entrance: from 1.2 card heights above at 85 %, fading in during the first 70 %.
    void motion_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("opacity"); // NaN: not checked at that point
        QTest::newRow("start") << 0.0 << -1.2 << 0.85 << 0.0;
        // Only the opacity has a round value here. Offset and scale are still on their curve, so
        // they are left as NaN.
        QTest::newRow("fade complete") << 0.7 << qQNaN() << qQNaN() << 1.0;
        QTest::newRow("end") << 1.0 << 0.0 << 1.0 << 1.0;
        // Progress outside 0 to 1 is held at the nearer end: -0.5 gives the values of 0, and 1.5
        // in the next row those of 1.
        QTest::newRow("below range") << -0.5 << -1.2 << 0.85 << 0.0;
        QTest::newRow("above range") << 1.5 << 0.0 << 1.0 << 1.0;
    }
    void motion()
    {
        QFETCH(double, t);
        QFETCH(double, offset);
        QFETCH(double, scale);
        QFETCH(double, opacity);
        // Every comparison with NaN is false, so without this guard a row that leaves the value
        // open would fail.
        if (!qIsNaN(offset))
            QVERIFY(qAbs(ToastNotification::offsetAt(t) - offset) < 1e-6);
        if (!qIsNaN(scale))
            QVERIFY(qAbs(ToastNotification::scaleAt(t) - scale) < 1e-6);
        // Every row of the table gives an opacity, so this check needs no guard.
        QVERIFY(qAbs(ToastNotification::opacityAt(t) - opacity) < 1e-6);
    }

    void motionCurves()
    {
        // Fast in, slow out: more than half of the way is done at half the time,
        // and the second half moves less than the first.
        const double slideHalf = 1.0 - ToastNotification::offsetAt(0.5) / ToastNotification::kStartOffset;
        // The offset divided by the start offset is the share still to go. With a start of -1.2,
        // an offset of -0.3 leaves 0.25 to go, so 0.75 is done and the check passes.
        QVERIFY(slideHalf > 0.6);
        // The scale grows from 0.85 to 1.0, a span of 0.15, so this is the share of the growth
        // done. It must equal the slide's share, which means both follow the same curve.
        const double growHalf = (ToastNotification::scaleAt(0.5) - 0.85) / 0.15;
        QVERIFY(qAbs(growHalf - slideHalf) < 1e-6);
        // Ease-in fade: half of the fade time gives less than half the opacity.
        QVERIFY(ToastNotification::opacityAt(0.35) < 0.5);
        // Together with the line above: at 0.35, half of the 0.7 fade, the toast is already
        // visible but less than half opaque.
        QVERIFY(ToastNotification::opacityAt(0.35) > 0.0);
        // Monotonic all the way.
        double lastOffset = -2;
        // The starting values lie below anything the curves return (-2 under -1.2, 0 under 0.85,
        // -1 under 0), so the first pass holds.
        double lastScale = 0;
        double lastOpacity = -1;
        // Counting in whole numbers gives 101 points that include exactly 0 and 1, with no
        // rounding error adding up.
        for (int i = 0; i <= 100; ++i) {
            const double t = i / 100.0;
            QVERIFY(ToastNotification::offsetAt(t) >= lastOffset);
            QVERIFY(ToastNotification::scaleAt(t) >= lastScale);
            // Equal values must pass, since the opacity stays at 1 from 0.7 onwards.
            QVERIFY(ToastNotification::opacityAt(t) >= lastOpacity);
            lastOffset = ToastNotification::offsetAt(t);
            lastScale = ToastNotification::scaleAt(t);
            lastOpacity = ToastNotification::opacityAt(t);
        }
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestToastNotification)
#include "tst_toast_notification.moc"
