#include "auth_provider.h"

#include "my_app.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace nimbrel {

AuthProvider::AuthProvider(QObject* parent)
    : QObject(parent)
{
    // Started without waiting, like the real check: it ends on a later turn
    // of the event loop.
    QTimer::singleShot(0, this, &AuthProvider::checkAuth);
}

AuthProvider* AuthProvider::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, MyApp::of(engine)->authProvider());
}

void AuthProvider::checkAuth()
{
    m_user.clear();
    m_isLoading = false;
    Q_EMIT changed();
}

} // namespace nimbrel
