#pragma once

#include "config/app_config.h"
#include "platform/host_context.h"
#include "utils/version_info.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickView;

namespace nimbrel {

class MyApp;
class PreferenceStore;
class UnifiedNotificationService;

// The client's start-up: binds the toolkit, sets up the notification hub,
// asks for the microphone permission, then puts the root in the window.
// One per window; it owns the services it creates and lives with the view.
class AppMain : public QObject {
    Q_OBJECT

public:
    struct Options {
        AppConfig config;
        VersionInfo version;
        QString dataDir; // holds assets/
        const platform::PlatformRegistry* registry = nullptr;
        std::function<void(bool ok, const QString& error)> rootReady;
    };

    AppMain(QQuickView* view, Options options);
    ~AppMain() override;

    // Runs the start-up sequence; `rootReady` reports its end.
    QCoro::Task<> run();

    // Makes the toolkit ready for the client's QML: types, import paths,
    // style, locale and the bundled fonts. Safe to call more than once.
    static void bindToolkit(QQmlEngine* engine, const QString& dataDir);
    // Loads every font of <dataDir>/assets/fonts; returns the families found.
    static QStringList loadBundledFonts(const QString& dataDir);

    MyApp* root() const { return m_root; }
    UnifiedNotificationService* notifications() const { return m_notifications; }

    static const QUrl& rootUrl();

private:
    QCoro::Task<> _requestPermissions();
    void startRoot();

    QPointer<QQuickView> m_view;
    Options m_options;
    std::unique_ptr<PreferenceStore> m_preferences;
    UnifiedNotificationService* m_notifications = nullptr;
    MyApp* m_root = nullptr;
};

} // namespace nimbrel
