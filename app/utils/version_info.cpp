/*
 * Splits a product version into version and build, and offers the result to QML through one
 * AppInfo per root, found again among the root's children on later calls.
 */
#include "version_info.h"

#include "my_app.h"

namespace nimbrel {

VersionInfo VersionInfo::fromProductVersion(const QString& name, const QString& productVersion)
{
    VersionInfo info;
    info.name = name;
    // Cuts at the first plus: "2.0+7+x" gives "2.0" and "7+x". Without one, the whole text is the
    // version and the build stays empty.
    const qsizetype plus = productVersion.indexOf(QLatin1Char('+'));
    info.version = (plus < 0 ? productVersion : productVersion.left(plus)).trimmed();
    info.buildNumber = plus < 0 ? QString() : productVersion.mid(plus + 1).trimmed();
    return info;
}

AppInfo::AppInfo(VersionInfo info, QObject* parent)
    : QObject(parent)
    , m_info(std::move(info))
{
}

AppInfo* AppInfo::create(QQmlEngine* engine, QJSEngine*)
{
    auto* app = MyApp::of(engine);
    // One per engine, owned by the root.
    auto* info = app->findChild<AppInfo*>(QString(), Qt::FindDirectChildrenOnly);
    if (!info)
        info = new AppInfo(app->version(), app);
    return MyApp::exposeToQml(engine, info);
}

} // namespace nimbrel
