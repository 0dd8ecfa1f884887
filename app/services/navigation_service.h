#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

class AppRouter;
class MyApp;

// Navigation for code without a screen at hand. Every navigation goes to a
// path (the location is replaced) and only once the root page stack exists;
// before that (during the splash) it does nothing.
//
// C++:  NavigationService::forRoot(app)->navigateTo(QStringLiteral("/app/rooms"));
// QML:  NavigationService.navigateTo("/app/rooms")
class NavigationService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem* context READ context NOTIFY contextChanged)
    Q_PROPERTY(QString currentLocation READ currentLocation NOTIFY currentLocationChanged)
    Q_PROPERTY(QString placedPath READ placedPath NOTIFY pagePlaced)

public:
    NavigationService(AppRouter* router, QObject* parent);
    static NavigationService* create(QQmlEngine* engine, QJSEngine*);
    static NavigationService* forRoot(MyApp* app);

    // The router that owns the root page stack.
    AppRouter* navigatorKey() const;
    // The root page stack, or null before it is first shown.
    QQuickItem* context() const { return m_context; }
    QString currentLocation() const;

    // The root page stack announces itself once it is on screen.
    Q_INVOKABLE void attachContext(QQuickItem* stack);

    // The layout's page stack: the page of `path` is in place, its transition over.
    Q_INVOKABLE void announcePlaced(const QString& path);
    // The path of the page the layout last put in place, and how many it has placed so far.
    QString placedPath() const { return m_placedPath; }
    quint64 placements() const { return m_placements; }

    Q_INVOKABLE void navigateTo(const QString& path);
    Q_INVOKABLE void navigateToApprovalsWithBooking(const QString& bookingId);
    Q_INVOKABLE void navigateToBookingDetails(const QString& bookingId);

Q_SIGNALS:
    void contextChanged();
    void currentLocationChanged();
    void pagePlaced(const QString& path);

private:
    QPointer<AppRouter> m_router;
    QPointer<QQuickItem> m_context;
    QString m_placedPath;
    quint64 m_placements = 0;
};

} // namespace nimbrel
