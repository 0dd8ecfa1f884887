#pragma once

#include "screens/page_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <QCoro/QCoroTask>

#include <chrono>

namespace nimbrel {

class DrawerService;
class NavigationService;

// A route that shows a sheet over the calendar (DrawerRouteScreen.qml): once
// the page is first placed it waits for the end of the frame, goes to the
// base path so the calendar is the page under the sheet, and opens the sheet
// as soon as the layout's page stack announces the base page in place
// (NavigationService::pagePlaced), however long its transition takes. When
// the sheet is closed and this page is still shown it goes to the base path
// again. A location that leaves the base path first means the user went
// elsewhere: no sheet.
class DrawerRouteScreenController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString drawerType READ drawerType WRITE setDrawerType NOTIFY changed)
    Q_PROPERTY(QVariantMap drawerArguments READ drawerArguments WRITE setDrawerArguments NOTIFY changed)
    Q_PROPERTY(QString basePath READ basePath WRITE setBasePath NOTIFY changed)
    Q_PROPERTY(QQuickItem* page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(bool hasOpened READ hasOpened NOTIFY hasOpenedChanged)

public:
    // Longest wait for the base page to be placed before giving up.
    static constexpr std::chrono::milliseconds kPlacementTimeout {10000};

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

Q_SIGNALS:
    void changed();
    void hasOpenedChanged();
    // The sheet this page opened was closed.
    void sheetClosed();

protected:
    void rootAttached() override;

private:
    QCoro::Task<> run();
    // Waits until the layout places the page of `path` (after `placementsBefore`
    // placements): false when the location leaves `path` first or nothing comes.
    static QCoro::Task<bool> basePlaced(QPointer<NavigationService> navigation, QString path, quint64 placementsBefore);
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
