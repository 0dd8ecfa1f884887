#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <optional>

namespace nimbrel {

// The client's settings. Each value comes from, in order of precedence:
// a command-line flag, an environment variable, the settings file in the
// user's configuration folder, and the built-in default.
class AppConfig {
public:
    // One entry of the settings table.
    struct Setting {
        const char* key; // key in the settings file
        const char* flag; // command-line flag without the leading "--"
        const char* environment; // environment variable
        const char* defaultValue; // built-in default
    };

    static const QList<Setting>& settings();

    // Reads the settings. `arguments` are the client's command-line arguments
    // (without the program name), `environment` the process environment
    // (name → value) and `settingsFile` the file to read; when empty, the file
    // named by "--config" or the default location is used.
    static AppConfig load(
        const QStringList& arguments, const QHash<QString, QString>& environment, const QString& settingsFile = {});
    // Convenience for the running program: the real environment.
    static AppConfig fromProcess(const QStringList& arguments);

    // Default location: <user configuration folder>/zelvan-nimbrel-scheduler/settings.ini
    static QString defaultSettingsFile(const QHash<QString, QString>& environment);

    // Server base URL (scheme and host, no trailing slash).
    QString serverBaseUrl() const { return value("server_base_url"); }
    // Base of the share and copy links.
    QString webAppBaseUrl() const { return value("web_app_base_url"); }
    QString venueAddress() const { return value("venue_address"); }
    QString venueCity() const { return value("venue_city"); }
    // An IANA zone name ("America/Sao_Paulo").
    QString venueTimeZone() const { return value("venue_time_zone"); }
    QString receptionPhone() const { return value("reception_phone"); }
    QString guestWifiPassword() const { return value("guest_wifi_password"); }
    QString initialUserPassword() const { return value("initial_user_password"); }
    QString gifApiKey() const { return value("gif_api_key"); }
    QString developerEmail() const { return value("developer_email"); }
    // How long the splash stays; a development setting, 11,200 ms unless changed.
    std::chrono::milliseconds splashDelay() const;
    // Where preferences (theme and the like) are kept.
    QString preferencesFile() const { return value("preferences_file"); }

    QString value(const char* key) const;
    // Where a value came from: "flag", "environment", "file" or "default".
    QString sourceOf(const char* key) const;
    // The settings file that was read (it may not exist).
    QString settingsFile() const { return m_settingsFile; }
    // Problems met while reading (unreadable file, bad number); never fatal.
    const QStringList& warnings() const { return m_warnings; }

    // Overrides a value in memory (tests, and settings derived at start).
    void set(const char* key, const QString& value);

private:
    QHash<QString, QString> m_values;
    QHash<QString, QString> m_sources;
    QString m_settingsFile;
    QStringList m_warnings;
};

} // namespace nimbrel
