/*
 * Holds the one-way switch from splash to routed application; QML is handed the instance MyApp
 * keeps for its engine, so both sides see the same state.
 */
#include "app_router_root.h"

#include "my_app.h"

namespace nimbrel {

AppRouterRoot::AppRouterRoot(std::chrono::milliseconds splashDelay, QObject* parent)
    : QObject(parent)
    , m_splashDelay(splashDelay)
{
}

AppRouterRoot* AppRouterRoot::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, MyApp::of(engine)->routerRoot());
}

QString AppRouterRoot::applicationTitle()
{
    return QStringLiteral("Quorin Scheduler | Enterprise Office Visit Scheduling System");
}

void AppRouterRoot::_onSplashComplete()
{
    // A repeated call ends here, so the signal is emitted at most once.
    if (!m_showSplash)
        return;
    m_showSplash = false;
    Q_EMIT showSplashChanged();
}

} // namespace nimbrel
