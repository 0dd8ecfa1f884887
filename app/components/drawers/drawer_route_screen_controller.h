#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <QCoro/QCoroTask>

#include <chrono>

namespace nimbrel {

class DrawerService;
class NavigationService;

// A route that shows a sheet over the calendar (DrawerRouteScreen.qml): once
// the page is first placed it waits for the end of the frame, goes to the
// base path so the calendar is the page under the sheet, waits 100 ms, opens
// the sheet while the page is still shown, and when the sheet is closed and
// the page is still shown goes to the base path again.
class DrawerRouteScreenController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString drawerType READ drawerType WRITE setDrawerType NOTIFY changed)
    Q_PROPERTY(QVariantMap drawerArguments READ drawerArguments WRITE setDrawerArguments NOTIFY changed)
    Q_PROPERTY(QString basePath READ basePath WRITE setBasePath NOTIFY changed)
    Q_PROPERTY(QQuickItem* page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(bool hasOpened READ hasOpened NOTIFY hasOpenedChanged)

public:
    static constexpr std::chrono::milliseconds kOpenDelay {100};

    explicit DrawerRouteScreenController(QObject* parent = nullptr);
    ~DrawerRouteScreenController() override;

    QString drawerType() const { return m_drawerType; }
    QVariantMap drawerArguments() const { return m_arguments; }
    QString basePath() const { return m_basePath; }
    QQuickItem* page() const { return m_page; }
    bool hasOpened() const { return m_hasOpened; }
    void setDrawerType(const QString& value);
    void setDrawerArguments(const QVariantMap& value);
    void setBasePath(const QString& value);
    void setPage(QQuickItem* value);

    // For hosts without QML: the services to use (otherwise the root's).
    void setServices(DrawerService* drawers, NavigationService* navigation);

    // The page was placed: runs the sequence, the first time only.
    Q_INVOKABLE void placed();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void hasOpenedChanged();
    // The sheet this page opened was closed.
    void sheetClosed();

private:
    QCoro::Task<> run();
    bool shown() const;

    QString m_drawerType;
    QVariantMap m_arguments;
    QString m_basePath;
    QPointer<QQuickItem> m_page;
    QPointer<DrawerService> m_drawers;
    QPointer<NavigationService> m_navigation;
    bool m_hasOpened = false;
    bool m_destroying = false;
};

} // namespace nimbrel
