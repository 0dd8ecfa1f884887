#pragma once

#include <QtCore/QString>
#include <QtQuick/QQuickItem>

namespace nimbrel::test {

// An item by objectName through the visual tree: delegates and popup contents
// are not QObject children of their view, so findChild misses them.
inline QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    const auto children = from->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* hit = findItem(child, name))
            return hit;
    }
    return nullptr;
}

} // namespace nimbrel::test
