#pragma once

#include "find_item.h"

#include <QtCore/QString>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

namespace nimbrel::test {

// Works a window of the routed client as a person would: finds items by
// objectName, waits for the page stacks to stand still (a StackView takes no
// input while it changes pages), clicks the middle of an item, types.
class PageDriver {
public:
    explicit PageDriver(QQuickWindow* window)
        : m_window(window)
    {
    }

    QQuickItem* item(const QString& name) const { return findItem(m_window->contentItem(), name); }

    // Neither the root page stack nor the layout's is changing pages.
    bool settled() const
    {
        for (const char* name : {"rootStack", "layoutStack"}) {
            QQuickItem* stack = item(QString::fromLatin1(name));
            if (stack && stack->property("busy").toBool())
                return false;
        }
        return true;
    }

    // Makes the window the active one first: with several windows on the
    // screen only the active one gives its items the keyboard focus.
    bool click(const QString& name) { return click(item(name)); }
    bool click(QQuickItem* target)
    {
        if (!target || !QTest::qWaitFor([&] { return settled(); }, 5000))
            return false;
        if (!m_window->isActive()) {
            m_window->requestActivate();
            if (!QTest::qWaitForWindowActive(m_window))
                return false;
        }
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    // Clicks the field and types `text` key by key; true when the field then holds it.
    bool type(const QString& field, const QString& text)
    {
        if (!click(field))
            return false;
        for (const QChar ch : text)
            QTest::keyClick(m_window, ch.toLatin1());
        return item(field)->property("text").toString() == text;
    }

private:
    QQuickWindow* m_window;
};

} // namespace nimbrel::test
