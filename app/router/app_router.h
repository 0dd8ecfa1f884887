#pragma once

#include "models/user.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

class AuthProvider;

// What the guard knows about the session: nothing else decides where a user may be.
struct SessionFacts {
    bool loading = false;
    bool signedIn = false;
    bool mustChangePassword = false;
    std::optional<UserRole> role; // none when signed out

    static SessionFacts of(bool loading, const std::optional<User>& user);
};

// The guard's answer for one path: stay, or go to `redirect`.
struct RouteDecision {
    std::optional<QString> redirect;

    static RouteDecision stay() { return {}; }
    static RouteDecision go(QString location) { return {std::move(location)}; }
    bool operator==(const RouteDecision&) const = default;
};

// One entry of the route table.
struct RouteEntry {
    QString pattern; // "/app/support/:id"
    QString pageName; // "TicketDetailScreen"; empty for "/app", which always forwards
    bool inLayout = false;
    QStringList queryKeys; // query parameters handed to the page
    QString drawerType; // DrawerRouteScreen only
    QString basePath; // DrawerRouteScreen only
    QString drawerIdArgument; // the drawer argument that takes the path "id"
    QString missingIdText; // the page-build failure when the path "id" is empty
};

// Maps locations to pages and decides, by one guard, where the user may be.
// Navigation replaces the location (no history). The guard runs before every
// navigation and again whenever the session holder notifies.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString path READ path NOTIFY pathChanged)
    Q_PROPERTY(QString pageName READ pageName NOTIFY pageNameChanged)
    // The component of the current page, from the page registry.
    Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY pageNameChanged)
    Q_PROPERTY(bool inLayout READ inLayout NOTIFY inLayoutChanged)
    Q_PROPERTY(QVariantMap params READ params NOTIFY paramsChanged)
    Q_PROPERTY(QString drawerType READ drawerType NOTIFY drawerTypeChanged)
    Q_PROPERTY(QVariantMap drawerArguments READ drawerArguments NOTIFY drawerArgumentsChanged)
    Q_PROPERTY(QString basePath READ basePath NOTIFY basePathChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using Guard = std::function<RouteDecision(const SessionFacts&, const QString& path)>;
    using FactsSource = std::function<SessionFacts()>;

    static constexpr int kRedirectLimit = 5;

    // Follows `auth` (may be null: always signed out) and starts at "/".
    explicit AppRouter(AuthProvider* auth, QObject* parent = nullptr);
    // For tests and special hosts: any source of session facts and any guard.
    // Call `refresh()` when the facts change.
    AppRouter(FactsSource facts, Guard guard, QObject* parent = nullptr);
    // QML's `AppRouter`: the root's one router.
    static AppRouter* create(QQmlEngine* engine, QJSEngine*);

    // The global guard: rules in order, first match wins; `path` has no query.
    static RouteDecision guard(const SessionFacts& facts, const QString& path);
    // Where "/app" forwards to.
    static QString appForward(const SessionFacts& facts);
    static QString startPage(const std::optional<User>& user);
    static QString startPage(std::optional<UserRole> role);
    static const QList<RouteEntry>& routes();

    QString location() const { return m_location; }
    QString path() const { return m_path; }
    QString pageName() const { return m_pageName; }
    QUrl pageUrl() const;
    bool inLayout() const { return m_inLayout; }
    QVariantMap params() const { return m_params; }
    QString drawerType() const { return m_drawerType; }
    QVariantMap drawerArguments() const { return m_drawerArguments; }
    QString basePath() const { return m_basePath; }
    QString errorText() const { return m_errorText; }

    // The component of any page or part of the module by its type name
    // ("SignedInArea", "RouterErrorScreen").
    Q_INVOKABLE QUrl componentUrl(const QString& typeName) const;

    // Goes to `location` (a path with an optional query), through the guard.
    Q_INVOKABLE void navigate(const QString& location);

public Q_SLOTS:
    // Runs the guard again on the current location.
    void refresh();

Q_SIGNALS:
    void locationChanged();
    void pathChanged();
    void pageNameChanged();
    void inLayoutChanged();
    void paramsChanged();
    void drawerTypeChanged();
    void drawerArgumentsChanged();
    void basePathChanged();
    void errorTextChanged();

private:
    struct State {
        QString location;
        QString path;
        QString pageName;
        bool inLayout = false;
        QVariantMap params;
        QString drawerType;
        QVariantMap drawerArguments;
        QString basePath;
        QString errorText;
    };

    State resolve(const QString& location) const;
    void apply(const State& state);

    FactsSource m_facts;
    Guard m_guard;
    QString m_location;
    QString m_path;
    QString m_pageName;
    bool m_inLayout = false;
    QVariantMap m_params;
    QString m_drawerType;
    QVariantMap m_drawerArguments;
    QString m_basePath;
    QString m_errorText;
};

} // namespace nimbrel
