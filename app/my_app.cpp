#include "my_app.h"

#include "router/app_router.h"
#include "services/navigation_service.h"

#include "app_router_root.h"
#include "platform/platform_registry.h"
#include "platform/secure_store.h"
#include "providers/animated_theme.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "services/api_service.h"
#include "services/booking_alert_actions.h"
#include "services/realtime_service.h"
#include "services/token_storage.h"
#include "services/unified_notification_service.h"
#include "utils/app_assets.h"
#include "utils/session_network.h"

#include <QtCore/QDir>

#include <QtQml/QQmlEngine>

namespace nimbrel {

namespace {
constexpr const char* kEngineProperty = "_nimbrel_my_app";
}

MyApp::MyApp(AppConfig config, VersionInfo version, QString dataDir, PreferenceStore* preferences,
    const platform::PlatformRegistry* registry, UnifiedNotificationService* hub, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_version(std::move(version))
    , m_preferences(preferences)
    , m_registry(registry)
    , m_hub(hub)
    , m_assets(new AppAssets(QDir(dataDir).filePath(QStringLiteral("assets")), this))
{
}

MyApp::~MyApp()
{
    // Requests still in flight end first, while everything their callers go
    // on to touch is alive; otherwise they would wait on replies that are
    // destroyed with the network manager and never resume.
    if (m_apiService)
        m_apiService->cancelAll();
    // The services and state holders use the token storage: they go first.
    const auto children = findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

void MyApp::attach(QQmlEngine* engine)
{
    engine->setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // The views' own requests to the server carry the session (a ticket's
    // pictures are the ticket's people's only). The factory lives as long as
    // the engine, which does not own it.
    if (!engine->networkAccessManagerFactory()) {
        auto* factory = new SessionNetworkFactory(apiService()->cookieShare());
        engine->setNetworkAccessManagerFactory(factory);
        QObject::connect(engine, &QObject::destroyed, [factory] { delete factory; });
    }
}

MyApp* MyApp::of(QQmlEngine* engine)
{
    auto* app = qobject_cast<MyApp*>(engine->property(kEngineProperty).value<QObject*>());
    Q_ASSERT_X(app, "MyApp::of", "the engine has no root attached");
    return app;
}

TokenStorage* MyApp::tokenStorage()
{
    if (!m_tokenStorage) {
        auto* secure = m_registry ? m_registry->get<platform::SecureStore>() : nullptr;
        m_tokenStorage = std::make_unique<TokenStorage>(secure, m_preferences);
    }
    return m_tokenStorage.get();
}

ApiService* MyApp::apiService()
{
    if (!m_apiService)
        m_apiService = new ApiService(m_config.serverBaseUrl(), tokenStorage(), this);
    return m_apiService;
}

ThemeProvider* MyApp::themeProvider()
{
    if (!m_themeProvider)
        m_themeProvider = new ThemeProvider(m_preferences, this);
    return m_themeProvider;
}

AuthProvider* MyApp::authProvider()
{
    if (!m_authProvider) {
        // The hub opens and closes this root's booking channel around the session.
        if (m_hub)
            m_hub->attachRealtime(RealtimeService::forRoot(this), apiService());
        m_authProvider = new AuthProvider(apiService(), tokenStorage(), m_hub, this);
        // A new booking request's desktop alert acts on this root's session.
        if (m_hub)
            m_hub->attachAlertActions(new BookingAlertActions(this));
    }
    return m_authProvider;
}

AnimatedTheme* MyApp::animatedTheme()
{
    if (!m_animatedTheme)
        m_animatedTheme = new AnimatedTheme(themeProvider(), this);
    return m_animatedTheme;
}

AppRouterRoot* MyApp::routerRoot()
{
    if (!m_routerRoot) {
        // Building the router side of the root reads the session holder, which
        // creates it and starts the session check; the theme loads alongside.
        authProvider();
        themeProvider();
        m_routerRoot = new AppRouterRoot(m_config.splashDelay(), this);
    }
    return m_routerRoot;
}

AppRouter* MyApp::router()
{
    if (!m_router)
        m_router = new AppRouter(authProvider(), this);
    return m_router;
}

NavigationService* MyApp::navigationService()
{
    if (!m_navigationService)
        m_navigationService = new NavigationService(router(), this);
    return m_navigationService;
}

} // namespace nimbrel
