#pragma once

#include "screens/page_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace nimbrel {

class MyApp;
class UnifiedNotificationService;

// The header bell's count: the hub's unread count when the bell starts, then
// every value of the hub's badge stream while the bell exists.
class NotificationBellController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY countChanged)
    Q_PROPERTY(bool badgeVisible READ badgeVisible NOTIFY countChanged)

public:
    explicit NotificationBellController(QObject* parent = nullptr);

    // The hub whose count is shown (QML: the engine's root's).
    void setHub(UnifiedNotificationService* hub);

    int count() const { return m_count; }
    QString badgeText() const { return badgeText(m_count); }
    bool badgeVisible() const { return m_count > 0; }

    // "" for no badge (0 or less), the count up to 99, "99+" from 100 on.
    static QString badgeText(int count);

    void componentComplete() override;

Q_SIGNALS:
    void countChanged();

protected:
    void rootAttached() override;

private:
    void setCount(int count);

    QPointer<UnifiedNotificationService> m_hub;
    QMetaObject::Connection m_subscription;
    int m_count = 0;
};

} // namespace nimbrel
