/*
 * Holds the current theme mode, reading it from the preference store on construction and writing
 * it back after each toggle, and works without a store by starting dark and keeping changes in
 * memory.
 */
#include "theme_provider.h"

#include "my_app.h"
#include "services/preference_store.h"
#include "utils/logging.h"

#include <QtCore/QDebug>

namespace nimbrel {

ThemeProvider::ThemeProvider(PreferenceStore* preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    _loadTheme();
}

ThemeProvider* ThemeProvider::create(QQmlEngine* engine, QJSEngine*)
{
    return MyApp::exposeToQml(engine, MyApp::of(engine)->themeProvider());
}

void ThemeProvider::_loadTheme()
{
    // Missing, unreadable or malformed all mean dark.
    const auto stored = m_preferences ? m_preferences->readBool(kThemeModeKey) : std::nullopt;
    const ThemeMode mode = stored.value_or(true) ? ThemeMode::Dark : ThemeMode::Light;
    m_mode = mode;
    Q_EMIT themeModeChanged();
}

void ThemeProvider::toggleTheme()
{
    m_mode = isDark() ? ThemeMode::Light : ThemeMode::Dark;
    Q_EMIT themeModeChanged();
    // isDark() already gives the new mode here. A failed write is only logged, so the choice holds
    // until the provider is gone.
    if (m_preferences && !m_preferences->writeBool(kThemeModeKey, isDark()))
        qCDebug(lcUi).noquote() << "[ThemeProvider] Theme choice could not be stored";
}

} // namespace nimbrel
