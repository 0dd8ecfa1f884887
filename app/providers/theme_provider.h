#pragma once

#include "theme_data.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nimbrel {

class PreferenceStore;

// The light or dark theme of the whole client, kept across restarts under
// the preference key "theme_mode" (true means dark).
class ThemeProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ThemeMode themeMode READ themeMode NOTIFY themeModeChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY themeModeChanged)
    Q_PROPERTY(nimbrel::ThemeData lightTheme READ lightTheme CONSTANT)
    Q_PROPERTY(nimbrel::ThemeData darkTheme READ darkTheme CONSTANT)

public:
    enum class ThemeMode { Light, Dark };
    Q_ENUM(ThemeMode)

    static inline const QString kThemeModeKey = QStringLiteral("theme_mode");

    // Starts dark and loads the stored mode right away.
    explicit ThemeProvider(PreferenceStore* preferences, QObject* parent = nullptr);

    static ThemeProvider* create(QQmlEngine* engine, QJSEngine*);

    ThemeMode themeMode() const { return m_mode; }
    bool isDark() const { return m_mode == ThemeMode::Dark; }
    ThemeData lightTheme() const { return ThemeData::light(); }
    ThemeData darkTheme() const { return ThemeData::dark(); }
    ThemeData currentTheme() const { return isDark() ? darkTheme() : lightTheme(); }

    // Flips the mode, notifies at once, then stores it.
    Q_INVOKABLE void toggleTheme();

Q_SIGNALS:
    void themeModeChanged();

private:
    void _loadTheme();

    PreferenceStore* m_preferences;
    ThemeMode m_mode = ThemeMode::Dark;
};

} // namespace nimbrel
