/*
 * Builds a client root for tests on a temporary config folder and shows QML with it. The
 * constructor makes the configuration, then the preference store, then MyApp, each from the ones
 * before. load() and loadQml() both call attach() first, so that the engine has the toolkit and
 * the root bound before any QML is created. Both return false with the QML errors in the test log
 * when nothing could be made.
 */
#include "test_root.h"

#include "main.h"
#include "router/page_registry.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

namespace nimbrel::test {

TestRoot::TestRoot(const Options& options)
{
    // Points the configuration at the temporary folder.
    QHash<QString, QString> env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
    QStringList args = options.arguments;
    args << QStringLiteral("--splash-ms") << QString::number(options.splashMs);
    m_config = AppConfig::load(args, env);
    m_preferences = std::make_unique<PreferenceStore>(m_config.preferencesFile());
    // Written before MyApp is made, so the root finds the stored theme from the start.
    if (options.storedDarkTheme)
        m_preferences->writeBool(QStringLiteral("theme_mode"), *options.storedDarkTheme);
    m_root = std::make_unique<MyApp>(m_config,
        VersionInfo::fromProductVersion(QStringLiteral("Zelvan Nimbrel Scheduler"), QStringLiteral("1.2.12+118")),
        dataDir(), m_preferences.get(), options.registry, options.hub);
}

TestRoot::~TestRoot() = default;

QString TestRoot::dataDir()
{
    return QStringLiteral(NIMBREL_TEST_DATA_DIR);
}

void TestRoot::attach(QQuickView& view)
{
    AppMain::bindToolkit(view.engine(), dataDir());
    m_root->attach(view.engine());
}

bool TestRoot::load(QQuickView& view, const QString& moduleFile)
{
    return load(view, moduleFile, {});
}

bool TestRoot::load(QQuickView& view, const QString& moduleFile, const QVariantMap& initialProperties)
{
    attach(view);
    view.setInitialProperties(initialProperties);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // "LoginScreen.qml" or "LoginScreen": a type of the module, wherever its file sits.
    QString typeName = moduleFile;
    // Page addresses are looked up by type name, so "LoginScreen.qml" is cut to "LoginScreen".
    if (typeName.endsWith(QLatin1String(".qml")))
        typeName.chop(4);
    const QUrl url = PageRegistry::url(typeName);
    if (url.isEmpty()) {
        qWarning().noquote() << "The module has no type" << typeName;
        return false;
    }
    view.setSource(url);
    if (view.status() != QQuickView::Ready) {
        for (const auto& e : view.errors())
            qWarning().noquote() << e.toString();
        return false;
    }
    return true;
}

bool TestRoot::loadQml(QQuickView& view, const QByteArray& qml, const QVariantMap& initialProperties)
{
    attach(view);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // The view is the parent, so a component that fails is freed with it.
    auto* component = new QQmlComponent(view.engine(), &view);
    component->setData(qml, QUrl(QStringLiteral("memory:/Harness.qml")));
    // The module's imports may load after the call returns.
    (void)QTest::qWaitFor([component] { return !component->isLoading(); }, 5000);
    QObject* object = component->isReady()
        ? component->createWithInitialProperties(initialProperties, view.rootContext())
        : nullptr;
    if (!object) {
        qWarning().noquote() << component->errorString();
        return false;
    }
    view.setContent(QUrl(), component, object);
    return true;
}

} // namespace nimbrel::test
