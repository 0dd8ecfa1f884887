// The title bar follows the desktop's colour-scheme preference published by
// the settings portal. A small portal stands in on a private session bus.

#include "platform/title_bar_color_mode.h"
#include "test_main.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtGui/QWindow>
#include <QtTest/QTest>

using nimbrel::host::kTitleBarModeProperty;
using nimbrel::host::TitleBarColorMode;

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
} // namespace

class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The rows below treat 1 as dark, 2 as light and 0 as no preference.
    uint scheme = 0;
    bool hasReadOne = true;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& ns, const QString& key)
    {
        // With hasReadOne off, the slot answers as if it did not exist, which pushes the caller to
        // the older Read. Once an error reply is sent, QtDBus ignores the slot's return value, so
        // the empty one never reaches the bus.
        if (!hasReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            return {};
        }
        return value(ns, key);
    }
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        // The older call wraps the value once more.
        return QDBusVariant(QVariant::fromValue(value(ns, key)));
    }

Q_SIGNALS:
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    // Runs inside a call to ReadOne or Read, because sendErrorReply needs the message being
    // handled. For an unknown key the error is the reply, even when Read goes on to wrap the empty
    // result.
    QDBusVariant value(const QString& ns, const QString& key)
    {
        if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(scheme));
    }
};

class TestTitleBarMode : public QObject {
    Q_OBJECT

private:
    QDBusConnection portalBus()
    {
        // Asking again for the same name returns the connection already open, so publish, announce
        // and unpublish act on one bus client.
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    }

    std::unique_ptr<FakePortal> publish(uint scheme, bool hasReadOne)
    {
        auto portal = std::make_unique<FakePortal>();
        portal->scheme = scheme;
        portal->hasReadOne = hasReadOne;
        QDBusConnection bus = portalBus();
        // The object is registered before the name, so whoever sees the service appear can already
        // call it. The caller owns the returned portal and must keep it alive while it is
        // published.
        bus.registerObject(kPath, portal.get(), QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        bus.registerService(kPortalService);
        return portal;
    }

    // The portal's change signal for one appearance setting.
    bool announce(const QString& key, uint value)
    {
        QDBusMessage changed = QDBusMessage::createSignal(
            kPath, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        // The value goes in as a variant, matching the third parameter of SettingChanged.
        changed << QStringLiteral("org.freedesktop.appearance") << key
                << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        return portalBus().send(changed);
    }

    void unpublish()
    {
        QDBusConnection bus = portalBus();
        bus.unregisterObject(kPath);
        bus.unregisterService(kPortalService);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run inside a private session bus"); }

    void followsThePreference_data()
    {
        QTest::addColumn<bool>("portalPresent");
        QTest::addColumn<bool>("hasReadOne");
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<QString>("expected"); // empty: left alone
        QTest::newRow("prefers dark") << true << true << 1u << "dark";
        QTest::newRow("prefers light") << true << true << 2u << "light";
        QTest::newRow("no preference") << true << true << 0u << "";
        QTest::newRow("older portal, dark") << true << false << 1u << "dark";
        QTest::newRow("no portal") << false << true << 1u << "";
    }
    void followsThePreference()
    {
        QFETCH(bool, portalPresent);
        QFETCH(bool, hasReadOne);
        QFETCH(uint, scheme);
        QFETCH(QString, expected);
        std::unique_ptr<FakePortal> portal;
        if (portalPresent)
            portal = publish(scheme, hasReadOne);
        QWindow window;
        auto mode = TitleBarColorMode::create();
        mode->attach(&window);
        if (expected.isEmpty()) {
            // Absence cannot be polled for, so the test allows 300 ms for an unwanted value to
            // arrive and then checks that none was set.
            QTest::qWait(300);
            QVERIFY(!window.property(kTitleBarModeProperty).isValid());
        } else {
            // Polling runs the event loop, which also lets the portal's slots answer in this same
            // thread.
            QTRY_COMPARE(window.property(kTitleBarModeProperty).toString(), expected);
        }
        unpublish();
    }

    void followsChangesWhileRunning()
    {
        auto portal = publish(1, true);
        QWindow window;
        auto mode = TitleBarColorMode::create();
        mode->attach(&window);
        QTRY_COMPARE(window.property(kTitleBarModeProperty).toString(), QStringLiteral("dark"));

        // The portal object still holds 1, so a fresh read would say dark; light can only come
        // from the signal's own value.
        QVERIFY(announce(QStringLiteral("color-scheme"), 2));
        QTRY_COMPARE(window.property(kTitleBarModeProperty).toString(), QStringLiteral("light"));

        // Other settings do not touch the title bar.
        QVERIFY(announce(QStringLiteral("accent-color"), 1));
        // The announced value 1 would mean dark if the key were ignored.
        QTest::qWait(200);
        QCOMPARE(window.property(kTitleBarModeProperty).toString(), QStringLiteral("light"));
        unpublish();
    }
};

NIMBREL_TEST_MAIN(TestTitleBarMode)
#include "tst_title_bar_mode.moc"
