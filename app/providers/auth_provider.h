#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

// The one observable holder of the signed-in user. Creating it starts the
// session check; every change notifies, and the router's guard re-runs.
class AuthProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(QVariantMap user READ user NOTIFY changed)

public:
    explicit AuthProvider(QObject* parent = nullptr);
    static AuthProvider* create(QQmlEngine* engine, QJSEngine*);

    bool isLoading() const { return m_isLoading; }
    bool isAuthenticated() const { return !m_user.isEmpty(); }
    QVariantMap user() const { return m_user; }

    // Restores the session from the stored cookie. Until the session layer
    // exists there is nothing to restore: the check ends signed out.
    void checkAuth();

Q_SIGNALS:
    void changed();

private:
    bool m_isLoading = true;
    QVariantMap m_user;
};

} // namespace nimbrel
