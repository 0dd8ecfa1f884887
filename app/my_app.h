#pragma once

#include "config/app_config.h"
#include "utils/version_info.h"

#include <QtCore/QObject>
#include <QtQml/QJSEngine>

#include <memory>

class QQmlEngine;

namespace nimbrel {

class AnimatedTheme;
class ApiService;
class TokenStorage;
class UnifiedNotificationService;
class AppAssets;
class AppRouter;
class AppRouterRoot;
class NavigationService;
class AuthProvider;
class PreferenceStore;
class ThemeProvider;

namespace platform {
class PlatformRegistry;
}

// The root of the client: it creates the two state holders and makes them,
// and the theme every screen draws with, reachable from every screen. Each
// is created when first asked for and lives as long as the root.
class MyApp : public QObject {
    Q_OBJECT

public:
    // `registry` and `hub` may be null (tests): no native facilities, no live notifications.
    MyApp(AppConfig config, VersionInfo version, QString dataDir, PreferenceStore* preferences,
        const platform::PlatformRegistry* registry, UnifiedNotificationService* hub = nullptr,
        QObject* parent = nullptr);
    ~MyApp() override;

    // Binds this root to an engine so that the QML singletons find it.
    void attach(QQmlEngine* engine);
    // The root bound to `engine`. Asking before `attach` is a programming error.
    static MyApp* of(QQmlEngine* engine);
    // Hands a root-owned object to QML without giving the engine its ownership.
    template <class T> static T* exposeToQml(QQmlEngine*, T* object)
    {
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    }

    const AppConfig& config() const { return m_config; }
    const VersionInfo& version() const { return m_version; }
    const platform::PlatformRegistry* registry() const { return m_registry; }
    PreferenceStore* preferences() const { return m_preferences; }

    TokenStorage* tokenStorage();
    ApiService* apiService();
    UnifiedNotificationService* notificationHub() const { return m_hub; }
    ThemeProvider* themeProvider();
    AuthProvider* authProvider();
    AnimatedTheme* animatedTheme();
    AppRouterRoot* routerRoot();
    // The one router, created with the session holder it follows.
    AppRouter* router();
    NavigationService* navigationService();
    AppAssets* assets() const { return m_assets; }

private:
    AppConfig m_config;
    VersionInfo m_version;
    PreferenceStore* m_preferences;
    const platform::PlatformRegistry* m_registry;
    UnifiedNotificationService* m_hub;
    std::unique_ptr<TokenStorage> m_tokenStorage;
    ApiService* m_apiService = nullptr;
    ThemeProvider* m_themeProvider = nullptr;
    AuthProvider* m_authProvider = nullptr;
    AnimatedTheme* m_animatedTheme = nullptr;
    AppRouterRoot* m_routerRoot = nullptr;
    AppRouter* m_router = nullptr;
    NavigationService* m_navigationService = nullptr;
    AppAssets* m_assets = nullptr;
};

} // namespace nimbrel
