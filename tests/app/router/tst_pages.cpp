// Every page the route table names, every sheet content and the root files
// resolve to a component of the module that compiles and can be made.

#include "router/app_router.h"
#include "router/page_registry.h"
#include "services/drawer_service.h"
#include "test_main.h"
#include "test_root.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

using namespace nimbrel;

// Instantiates each component by type name inside one shared view, one test row per name, so a
// broken file fails under its own label.
class PagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestRoot> m_root;
    // Declared after the root so it is destroyed before it even if cleanupTestCase() does not run.
    std::unique_ptr<QQuickView> m_view;

private Q_SLOTS:
    void initTestCase()
    {
        m_root = std::make_unique<test::TestRoot>(test::TestRoot::Options {});
        m_view = std::make_unique<QQuickView>();
        m_root->attach(*m_view);
    }

    void cleanupTestCase()
    {
        m_view.reset();
        m_root.reset();
    }

    void everyComponentLoads_data()
    {
        QTest::addColumn<QString>("typeName");
        // Several routes share a page, as notifications and bookings both use DrawerRouteScreen,
        // so a name gets one row, labelled with the first place it was found.
        QSet<QString> seen;
        auto add = [&seen](const QString& name, const QString& from) {
            if (name.isEmpty() || seen.contains(name))
                return;
            seen.insert(name);
            QTest::newRow(qPrintable(name + QStringLiteral(" (") + from + QLatin1Char(')'))) << name;
        };
        for (const RouteEntry& route : AppRouter::routes())
            add(route.pageName, route.pattern);
        for (const DrawerKind& kind : DrawerService::kinds())
            add(kind.contentType, QStringLiteral("sheet ") + kind.name);
        for (const char* root : {"MyApp", "RoutedApp", "SignedInArea", "RouterErrorScreen", "AnimatedSplashScreen"})
            add(QString::fromLatin1(root), QStringLiteral("root"));
    }

    void everyComponentLoads()
    {
        QFETCH(QString, typeName);
        const QUrl url = PageRegistry::url(typeName);
        QVERIFY2(!url.isEmpty(), qPrintable(typeName + QStringLiteral(" is no type of the module")));

        QQmlComponent component(m_view->engine(), url);
        // Loading may finish asynchronously; this keeps the event loop running until it ends or
        // the wait times out.
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // Declared after the component, so the object is deleted first.
        std::unique_ptr<QObject> object(component.createWithInitialProperties({}, m_view->rootContext()));
        QVERIFY2(object, qPrintable(component.errorString()));
        // Only visual items can join the scene. The parent item is a visual parent and takes no
        // ownership, so the unique_ptr still deletes the object when the row ends.
        if (auto* item = qobject_cast<QQuickItem*>(object.get()))
            item->setParentItem(m_view->contentItem());
    }

    void unknownTypesResolveToNothing()
    {
        QVERIFY(PageRegistry::url(QStringLiteral("NoSuchScreen")).isEmpty());
        // everyComponentLoads() relies on an empty URL to mean an unknown type.
        QVERIFY(PageRegistry::url(QString()).isEmpty());
        QVERIFY(PageRegistry::typeNames().contains(QStringLiteral("LoginScreen")));
    }
};

NIMBREL_TEST_MAIN(PagesTest)
#include "tst_pages.moc"
