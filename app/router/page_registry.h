#pragma once

#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace nimbrel {

// Where each QML type of the client's module lives. The route table and the
// sheet kinds name pages by their type ("LoginScreen"); this registry turns a
// name into the component's address, read once from the module's own type
// index (its qmldir), so a file can sit in any folder of the module.
class PageRegistry {
public:
    // The component of a type of the module; empty when the module has no such type.
    static QUrl url(const QString& typeName);
    // Every type of the module that is made from a QML file.
    static QStringList typeNames();
};

} // namespace nimbrel
