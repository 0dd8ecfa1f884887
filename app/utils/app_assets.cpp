#include "app_assets.h"

#include "my_app.h"

#include <QtCore/QDir>

namespace nimbrel {

AppAssets::AppAssets(QString assetsDir, QObject* parent)
    : QObject(parent)
    , m_dir(std::move(assetsDir))
{
}

AppAssets* AppAssets::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, MyApp::of(engine)->assets());
}

QString AppAssets::path(const QString& relative) const
{
    // Only names below the assets folder: no way out of it.
    const QString clean = QDir::cleanPath(relative);
    if (clean.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(clean))
        return {};
    return QDir(m_dir).filePath(clean);
}

QUrl AppAssets::url(const QString& relative) const
{
    const QString p = path(relative);
    return p.isEmpty() ? QUrl() : QUrl::fromLocalFile(p);
}

} // namespace nimbrel
