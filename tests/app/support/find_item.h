#pragma once

#include <QtCore/QList>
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

// Whether `upper` is painted over `lower`: below their nearest common
// ancestor, the branch with the higher z is on top, and of equal z the later
// child. False when they share no ancestor or one holds the other.
inline bool stackedAbove(QQuickItem* upper, QQuickItem* lower)
{
    if (!upper || !lower)
        return false;
    QList<QQuickItem*> upperChain;
    for (QQuickItem* i = upper; i; i = i->parentItem())
        upperChain.prepend(i);
    QList<QQuickItem*> lowerChain;
    for (QQuickItem* i = lower; i; i = i->parentItem())
        lowerChain.prepend(i);
    qsizetype shared = 0;
    while (shared < upperChain.size() && shared < lowerChain.size() && upperChain[shared] == lowerChain[shared])
        ++shared;
    if (shared == 0 || shared == upperChain.size() || shared == lowerChain.size())
        return false;
    QQuickItem* a = upperChain[shared];
    QQuickItem* b = lowerChain[shared];
    if (a->z() != b->z())
        return a->z() > b->z();
    const auto siblings = a->parentItem()->childItems();
    return siblings.indexOf(a) > siblings.indexOf(b);
}

} // namespace nimbrel::test
