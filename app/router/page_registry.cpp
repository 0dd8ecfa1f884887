/*
 * Turns QML type names into component URLs through an index read from the module's qmldir
 * resource. The index is filled on the first lookup or listing and kept until the process ends, so
 * a failed read leaves it empty for good.
 */
#include "page_registry.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

namespace nimbrel {

namespace {

const QString kModuleRoot = QStringLiteral("qrc:/qt/qml/Nimbrel/App/");

// Type name -> file of the module, from lines such as "LoginScreen 1.0 screens/login/LoginScreen.qml".
QHash<QString, QString> readIndex()
{
    QHash<QString, QString> index;
    QFile qmldir(QStringLiteral(":/qt/qml/Nimbrel/App/qmldir"));
    if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
        return index;
    while (!qmldir.atEnd()) {
        const QString line = QString::fromUtf8(qmldir.readLine()).trimmed();
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The size test must come first, since the others index into the parts. It also drops
        // directives of two words and singleton entries of four.
        if (parts.size() != 3 || !parts.at(2).endsWith(QLatin1String(".qml")) || !parts.at(0).at(0).isUpper())
            continue;
        // A type listed more than once keeps its last file.
        index.insert(parts.at(0), parts.at(2));
    }
    return index;
}

const QHash<QString, QString>& moduleIndex()
{
    static const QHash<QString, QString> index = readIndex();
    return index;
}

} // namespace

QUrl PageRegistry::url(const QString& typeName)
{
    const auto it = moduleIndex().constFind(typeName);
    return it == moduleIndex().cend() ? QUrl() : QUrl(kModuleRoot + *it);
}

QStringList PageRegistry::typeNames()
{
    QStringList names = moduleIndex().keys();
    // Hash order is arbitrary and can differ between runs; sorting makes the list repeatable.
    names.sort();
    return names;
}

} // namespace nimbrel
