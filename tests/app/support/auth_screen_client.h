#pragma once

// A client window for the sign-in and change-password page tests: a root with
// its own preference file and facilities, the routed application loaded
// offscreen against a given server, and ways to type and press like a user.

#include "my_app.h"
#include "platform/platform_registry.h"
#include "router/app_router.h"
#include "screenshot.h"
#include "test_root.h"

#include <QtCore/QPointF>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

namespace nimbrel::test {

class AuthScreenClient {
public:
    // `registry` may be null (no facilities: the preference file stands in for the secure store).
    AuthScreenClient(const QString& serverUrl, const QString& preferencesFile,
        const platform::PlatformRegistry* registry, QStringList extraArguments = {})
        : m_root(options(serverUrl, preferencesFile, registry, std::move(extraArguments)))
    {
        m_view.resize(900, 820);
        m_loaded = m_root.load(m_view, QStringLiteral("RoutedApp.qml"));
        m_view.show();
        m_view.requestActivate();
    }

    bool loaded() const { return m_loaded; }
    MyApp* root() const { return m_root.root(); }
    AppRouter* router() const { return m_root.root()->router(); }
    QString location() const { return router()->location(); }
    QQuickView& view() { return m_view; }

    // The first item of that name in the visual tree, or null.
    QQuickItem* item(const QString& name) const { return find(m_view.contentItem(), name); }

    // Waits until `page` is shown at `path` and its opening motion has ended.
    bool waitForPage(const QString& path, const QString& page)
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem* shown = item(page);
                return location() == path && shown && shown->property("fade").toDouble() == 1.0
                    && shown->property("rise").toDouble() == 1.0;
            },
            15000);
    }

    // Focuses the field, replaces its text by typing `text`.
    void type(const QString& field, const QString& text)
    {
        QQuickItem* target = item(field);
        QVERIFY2(target, qPrintable(field));
        target->forceActiveFocus();
        QMetaObject::invokeMethod(target, "selectAll");
        QTest::keyClick(&m_view, Qt::Key_Backspace);
        for (QChar ch : text) {
            const auto code = ch.unicode() < 128 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, &m_view, code, QString(ch), Qt::NoModifier);
        }
        QCOMPARE(target->property("text").toString(), text);
    }

    // Presses the item in its middle, as a mouse would.
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(name));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&m_view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

private:
    static TestRoot::Options options(const QString& serverUrl, const QString& preferencesFile,
        const platform::PlatformRegistry* registry, QStringList extra)
    {
        TestRoot::Options o;
        o.registry = registry;
        o.arguments = QStringList {QStringLiteral("--server-url"), serverUrl, QStringLiteral("--preferences-file"),
                          preferencesFile}
            + extra;
        return o;
    }

    static QQuickItem* find(QQuickItem* from, const QString& name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name && from->isVisible())
            return from;
        const auto children = from->childItems();
        for (QQuickItem* child : children)
            if (QQuickItem* hit = find(child, name))
                return hit;
        return nullptr;
    }

    TestRoot m_root;
    QQuickView m_view;
    bool m_loaded = false;
};

} // namespace nimbrel::test
