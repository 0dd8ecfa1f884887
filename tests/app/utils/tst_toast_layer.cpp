// The toast layer drawn offscreen in both themes: card colours, symbol,
// shadow, the close cross, several toasts at once, and the QML calls.

#include "providers/theme_data.h"
#include "screenshot.h"
#include "test_main.h"
#include "test_root.h"
#include "utils/toast_notification.h"

#include <QtCore/QDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {

// Largest difference of the three channels.
int distance(QColor a, QColor b)
{
    // The channels are not averaged, so one channel that is far off cannot hide behind two that
    // match. Alpha is not compared.
    return std::max({qAbs(a.red() - b.red()), qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())});
}

// One toast layer with a root, a window and a theme of its own, so tests share no toasts. A
// constructor cannot fail a test, so it stores the result of loading in loaded, and each test
// checks that before it touches the view.
struct Layer {
    explicit Layer(bool dark)
        : root(test::TestRoot::Options {dark, 11200, {}})
    {
        view.resize(520, 360);
        // The window gets the theme's page colour, which the shadow check later reads back as its
        // reference.
        view.setColor(dark ? ThemeData::dark().pageBackground : ThemeData::light().pageBackground);
        loaded = root.load(view, QStringLiteral("ToastLayer.qml"));
        toasts = ToastNotification::forRoot(root.root());
    }

    // The drawn toasts (the repeater's items are children of the layer).
    QList<QQuickItem*> cards() const
    {
        // The layer has other children than toasts, so they are picked by object name, and hidden
        // ones are left out.
        QList<QQuickItem*> items;
        for (QQuickItem* item : view.rootObject()->childItems())
            if (item->objectName() == QLatin1String("toast") && item->isVisible())
                items << item;
        return items;
    }
    // The top-most toast (the newest).
    QQuickItem* top() const
    {
        // Stays null when no toast is visible, so the caller has to check before using it.
        QQuickItem* best = nullptr;
        for (QQuickItem* item : cards())
            if (!best || item->z() > best->z())
                best = item;
        return best;
    }
    // Searches the toast's whole object tree by name and gives null if there is no such part; the
    // toast itself must not be null.
    QQuickItem* part(QQuickItem* toast, const char* name) const
    {
        return toast->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    QRectF sceneRect(QQuickItem* item) const
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // Members are destroyed in reverse order, so the view goes before the root it was loaded from.
    // Keep root declared first.
    test::TestRoot root;
    QQuickView view;
    bool loaded = false;
    ToastNotification* toasts = nullptr;
};

} // namespace

class TestToastLayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The folder has to exist before the first screenshot, because saving an image does not create
    // it.
    void initTestCase() { QVERIFY(QDir().mkpath(QStringLiteral(NIMBREL_SCREENSHOT_DIR))); }

    void drawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        // Two themes times four types give eight rows. The row name is also the name of the
        // screenshot, so it must differ in each row.
        for (bool dark : {false, true}) {
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (ToastType type : {ToastType::Success, ToastType::Error, ToastType::Info, ToastType::Warning}) {
                const QString name = QStringLiteral("toast-%1-%2").arg(theme, ToastNotification::typeName(type));
                QTest::newRow(qPrintable(name)) << dark << static_cast<int>(type) << name;
            }
        }
    }
    void drawn()
    {
        QFETCH(bool, dark);
        QFETCH(int, type);
        QFETCH(QString, name);
        Layer layer(dark);
        QVERIFY(layer.loaded);
        const auto toastType = static_cast<ToastType>(type);
        layer.toasts->show(QStringLiteral("Booking saved. The requester gets a notification as soon as an "
                                          "administrator has looked at it."),
            toastType);
        // The picture is taken only once the progress stands at 1.0, because the checks below
        // expect the final place and colours.
        QTRY_COMPARE(layer.toasts->progressAt(0), 1.0);

        QImage image = test::grabAfterFrame(layer.view);
        QVERIFY(!image.isNull());
        QVERIFY(image.save(test::screenshotPath(name)));
        // The screenshot is saved before this conversion. RGB32 has no alpha, so the colours read
        // below are plain opaque ones.
        image = image.convertToFormat(QImage::Format_RGB32);
        const qreal dpr = image.devicePixelRatio();
        // Item positions are in logical units and the image in device pixels: at a ratio of 2 the
        // point (24, 50) is read from pixel (48, 100).
        const auto pixel = [&](QPointF p) { return QColor(image.pixel(qRound(p.x() * dpr), qRound(p.y() * dpr))); };

        const ToastNotification::Palette colours = ToastNotification::palette(toastType, dark);
        QQuickItem* toast = layer.top();
        QVERIFY(toast);
        const QRectF card = layer.sceneRect(layer.part(toast, "toastCard"));
        // In place: 16 from the sides and the top, full width between.
        QCOMPARE(card.left(), 16.0);
        QCOMPARE(card.top(), 16.0);
        QCOMPARE(card.width(), 520.0 - 32.0);
        QVERIFY(card.height() > 40); // the long message wraps to two lines

        // The card's own colour between its border and the symbol.
        QVERIFY2(distance(pixel({card.left() + 8, card.center().y()}), colours.background) <= 2,
            qPrintable(pixel({card.left() + 8, card.center().y()}).name()));
        // The symbol is one glyph of the icon font, 22 wide, drawn in the accent colour.
        QQuickItem* symbol = layer.part(toast, "toastSymbol");
        QVERIFY(symbol->width() <= 24);
        const QRectF symbolRect = layer.sceneRect(symbol);
        bool accentFound = false;
        // Half steps also reach the pixels between whole units on a screen with a higher ratio.
        // One close match is enough, and the tolerance of 24 allows for smoothed glyph edges.
        for (qreal y = symbolRect.top(); y < symbolRect.bottom() && !accentFound; y += 0.5)
            for (qreal x = symbolRect.left(); x < symbolRect.right() && !accentFound; x += 0.5)
                accentFound = distance(pixel({x, y}), colours.accent) <= 24;
        QVERIFY(accentFound);
        // The border: the accent at 30 % over the card's colour.
        const QColor border = pixel({card.left() + 0.5, card.center().y()});
        // Only a visible difference from the card's colour is required, not the exact blend.
        QVERIFY2(distance(border, colours.background) >= 10, qPrintable(border.name()));
        // The shadow darkens the page just below the card and is gone far away from it.
        const QColor page = layer.view.color();
        const QColor below = pixel({card.center().x(), card.bottom() + 6});
        const QColor far = pixel({card.center().x(), card.bottom() + 60});
        // A page with a lightness under 20 passes in any case, since a shadow can hardly darken
        // what is nearly black.
        QVERIFY2(below.lightness() < page.lightness() || page.lightness() < 20, qPrintable(below.name()));
        QVERIFY(distance(far, page) <= 1);
    }

    void closeCrossRemovesOnlyItsToast()
    {
        Layer layer(false);
        QVERIFY(layer.loaded);
        const int older = layer.toasts->show(QStringLiteral("Older toast"), ToastType::Warning);
        const int newer = layer.toasts->show(QStringLiteral("Newer toast"), ToastType::Success);
        // The newest toast is at index 0 and the older one at 1; both must have arrived before
        // they are counted and clicked.
        QTRY_VERIFY(layer.toasts->progressAt(0) == 1.0 && layer.toasts->progressAt(1) == 1.0);
        test::grabAfterFrame(layer.view);
        QCOMPARE(layer.cards().size(), 2);

        // The newest is drawn on top.
        QQuickItem* top = layer.top();
        QCOMPARE(top->property("toastId").toInt(), newer);
        QVERIFY(test::saveScreenshot(layer.view, test::screenshotPath(QStringLiteral("toast-light-two-at-once"))));

        // Scene coordinates are the window's coordinates, so the centre of the cross can be passed
        // to the mouse click directly.
        const QRectF cross = layer.sceneRect(layer.part(top, "toastClose"));
        QTest::mouseClick(&layer.view, Qt::LeftButton, Qt::NoModifier, cross.center().toPoint());
        // The removal may take a while after the click, so the count is awaited. The older toast
        // then moves up from index 1 to 0.
        QTRY_COMPARE(layer.toasts->count(), 1);
        QCOMPARE(layer.toasts->idAt(0), older);
        // The drawn items follow the model and may lag behind it, hence a second wait.
        QTRY_COMPARE(layer.cards().size(), 1);
        QCOMPARE(layer.top()->property("toastId").toInt(), older);
    }

    // Screens call the singleton from QML with and without the options.
    void calledFromQml()
    {
        Layer layer(true);
        QVERIFY(layer.loaded);
        // The component uses the view's own engine, so the singleton it finds has to be the one
        // that belongs to this root.
        QQmlComponent component(layer.view.engine());
        component.setData("import QtQuick\nimport Nimbrel.App\n"
                          "QtObject { property var t: ToastNotification\n Component.onCompleted: {\n"
                          "  ToastNotification.show(\"Plain\")\n"
                          "  ToastNotification.show(\"Typed\", ToastNotification.Error)\n"
                          "  ToastNotification.show(\"Timed\", ToastNotification.Success, 1500)\n"
                          "} }\n",
            QUrl());
        // The caller owns the created object. The three calls run in onCompleted, within create(),
        // so the toasts can be checked without waiting.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // QML reaches the root's model, not one of its own.
        QCOMPARE(object->property("t").value<QObject*>(), layer.toasts);

        // The newest comes first, so "Timed" is at 0, "Typed" at 1 and "Plain" at 2. "Plain" shows
        // the defaults: type Info and a duration of 6000.
        QCOMPARE(layer.toasts->count(), 3);
        QCOMPARE(layer.toasts->typeAt(2), ToastType::Info);
        QCOMPARE(layer.toasts->durationAt(2), 6000);
        QCOMPARE(layer.toasts->typeAt(1), ToastType::Error);
        QCOMPARE(layer.toasts->typeAt(0), ToastType::Success);
        QCOMPARE(layer.toasts->durationAt(0), 1500);
        QVERIFY(layer.toasts->dark()); // the root's theme
    }

    // The shared formatters are singletons of the module as well.
    void utilitiesFromQml()
    {
        Layer layer(false);
        QVERIFY(layer.loaded);
        QQmlComponent component(layer.view.engine());
        // The bindings are evaluated while the object is created. A call that fails in QML leaves
        // its property at a default value, which the comparisons below then catch.
        component.setData(
            "import QtQuick\nimport Nimbrel.App\n"
            "QtObject {\n"
            "  readonly property string slot: TimeFormatter.formatBookingTimeSlot(\"09:30\", \"TWO_HOURS\")\n"
            "  readonly property string icon: FileUtils.getFileIcon(\"https://h/files/report.PDF?x=1\")\n"
            "  readonly property color iconColor: FileUtils.getFileIconColor(\"sheet.xlsx\")\n"
            "  readonly property string safe: FileUtils.safeFileName(\"../../etc/passwd\")\n"
            "  readonly property var device: DeviceInfoHelper.getDeviceInfo()\n"
            "}\n",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("slot").toString(), QStringLiteral("9:30 AM - 11:30 AM"));
        QCOMPARE(object->property("icon").toString(), QStringLiteral("picture_as_pdf"));
        QCOMPARE(object->property("iconColor").value<QColor>().name(), QStringLiteral("#4caf50"));
        QCOMPARE(object->property("safe").toString(), QStringLiteral("passwd"));
        const QVariantMap device = object->property("device").toMap();
        // Version and build number are compared with fixed text, so these two lines have to change
        // along with the app's version.
        QCOMPARE(device.value(QStringLiteral("appVersion")).toString(), QStringLiteral("1.2.12"));
        QCOMPARE(device.value(QStringLiteral("buildNumber")).toString(), QStringLiteral("118"));
    }
};

NIMBREL_TEST_MAIN(TestToastLayer)
#include "tst_toast_layer.moc"
