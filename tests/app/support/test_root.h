#pragma once

#include "config/app_config.h"
#include "my_app.h"
#include "services/preference_store.h"

#include <QtCore/QTemporaryDir>

#include <memory>
#include <optional>

class QQuickView;

namespace nimbrel::test {

// A client root for tests: its own preference file in a temporary folder,
// the built assets, and the real QML module.
class TestRoot {
public:
    struct Options {
        std::optional<bool> storedDarkTheme; // the stored "theme_mode", if any
        int splashMs = 11200;
        QStringList arguments;
        // Native facilities handed to the root (none when null).
        const platform::PlatformRegistry* registry = nullptr;
        // The notification hub the root attaches its booking channel to (none when null).
        UnifiedNotificationService* hub = nullptr;
    };

    explicit TestRoot(const Options& options);
    ~TestRoot();

    // The built "data" folder with the client's assets.
    static QString dataDir();

    const AppConfig& config() const { return m_config; }
    PreferenceStore* preferences() const { return m_preferences.get(); }
    MyApp* root() const { return m_root.get(); }

    // Binds the toolkit and this root to the view's engine.
    void attach(QQuickView& view);
    // Loads a QML file of the module (e.g. "LandingScreen.qml") as the view's root.
    bool load(QQuickView& view, const QString& moduleFile);
    // The same with properties set on the root as it is made (a page's routeParams).
    bool load(QQuickView& view, const QString& moduleFile, const QVariantMap& initialProperties);
    // Loads QML given as text (a test's harness around the parts it tries) as the view's root.
    bool loadQml(QQuickView& view, const QByteArray& qml, const QVariantMap& initialProperties = {});

private:
    QTemporaryDir m_dir;
    AppConfig m_config;
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<MyApp> m_root;
};

} // namespace nimbrel::test
