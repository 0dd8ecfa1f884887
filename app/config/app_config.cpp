/*
 * Resolves each setting from the command line, the environment, the settings file or a built-in
 * default, in that order, and records which source won. load() first settles which file to read,
 * then walks the table in settings(), and finally adjusts the base URLs, the preferences path and
 * the splash duration. An unreadable file or a bad duration adds a warning and falls back to other
 * values rather than stopping the load. fromProcess() feeds load() with the real environment, and
 * set() overrides single values afterwards.
 */
#include "app_config.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QSettings>

namespace nimbrel {

namespace {

// Splits "--name=value" or "--name value" pairs out of the argument list.
// Arguments that are not ours (or not flags at all) are ignored: the list
// also carries the toolkit's own options.
std::optional<QString> flagValue(const QStringList& arguments, const QString& flag)
{
    const QString prefix = QStringLiteral("--") + flag;
    std::optional<QString> found;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Compared as a whole, so that "--venue-city-x" is not taken for "--venue-city".
        if (arg == prefix) {
            // A flag at the very end of the list has no value and is ignored; a value found
            // earlier is kept.
            if (i + 1 < arguments.size()) {
                found = arguments.at(i + 1);
                // Steps over the value, so that it is not examined as a flag itself.
                ++i;
            }
        } else if (arg.startsWith(prefix + QLatin1Char('='))) {
            // "--venue-city=" yields an empty string, not a missing value, and so still outranks
            // the environment and the file.
            found = arg.mid(prefix.size() + 1);
        }
    }
    return found; // the last occurrence wins, as with most command lines
}

QString defaultPreferencesFile(const QHash<QString, QString>& environment)
{
    // Lies beside the default settings file, even when another settings file was chosen by flag or
    // environment.
    return QFileInfo(AppConfig::defaultSettingsFile(environment)).dir().filePath(QStringLiteral("preferences.ini"));
}

} // namespace

const QList<AppConfig::Setting>& AppConfig::settings()
{
    // Each row holds the key, the flag without its dashes, the environment variable and the
    // default. The key serves both in the settings file and in value(), so renaming one affects
    // existing files as well as callers. Defaults are decoded as UTF-8, the other columns as
    // Latin-1.
    static const QList<Setting> table {
        {"server_base_url", "server-url", "NIMBREL_SERVER_URL", "http://127.0.0.1:7777"},
        {"web_app_base_url", "web-app-url", "NIMBREL_WEB_APP_URL", "http://127.0.0.1:7777"},
        {"venue_address", "venue-address", "NIMBREL_VENUE_ADDRESS",
            "Avenida das Nações Unidas 12901, Torre Norte, 14º andar"},
        {"venue_city", "venue-city", "NIMBREL_VENUE_CITY", "São Paulo - SP"},
        // The zone of the venue's times (a booking's start time is one), for calendar files.
        {"venue_time_zone", "venue-time-zone", "NIMBREL_VENUE_TIME_ZONE", "America/Sao_Paulo"},
        {"reception_phone", "reception-phone", "NIMBREL_RECEPTION_PHONE", "+55 11 3500-5070"},
        {"guest_wifi_password", "guest-wifi-password", "NIMBREL_GUEST_WIFI_PASSWORD", "Lighthouse5817"},
        {"initial_user_password", "initial-password", "NIMBREL_INITIAL_PASSWORD", "Lumo@507"},
        {"gif_api_key", "gif-api-key", "NIMBREL_GIF_API_KEY", "Qw3Zr8Tn5Lp2Vx7Kd4Hs9Bm6Jc1Fy0Ua"},
        {"developer_email", "developer-email", "NIMBREL_DEVELOPER_EMAIL", "developer@zelvan.example"},
        {"splash_ms", "splash-ms", "NIMBREL_SPLASH_MS", "11200"},
        {"preferences_file", "preferences-file", "NIMBREL_PREFERENCES_FILE", ""},
    };
    return table;
}

QString AppConfig::defaultSettingsFile(const QHash<QString, QString>& environment)
{
    // The XDG rule, read from the given environment so tests can steer it.
    QString base = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // The XDG rule wants an absolute path, so a relative XDG_CONFIG_HOME is treated like a missing
    // one and ".config" in the home directory is used.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
        base = QDir(home).filePath(QStringLiteral(".config"));
    }
#ifdef Q_OS_WIN
    const QString appData = environment.value(QStringLiteral("APPDATA"));
    // On Windows a non-empty APPDATA replaces the base found above, even one from XDG_CONFIG_HOME.
    if (!appData.isEmpty())
        base = appData;
#endif
    return QDir(base).filePath(QStringLiteral("zelvan-nimbrel-scheduler/settings.ini"));
}

AppConfig AppConfig::load(
    const QStringList& arguments, const QHash<QString, QString>& environment, const QString& settingsFile)
{
    AppConfig config;

    // The first non-empty path wins: the parameter, "--config", NIMBREL_CONFIG, then the default
    // place. Unlike for the settings below, an empty value counts as not given here.
    config.m_settingsFile = settingsFile;
    if (config.m_settingsFile.isEmpty())
        config.m_settingsFile = flagValue(arguments, QStringLiteral("config")).value_or(QString());
    if (config.m_settingsFile.isEmpty())
        config.m_settingsFile = environment.value(QStringLiteral("NIMBREL_CONFIG"));
    if (config.m_settingsFile.isEmpty())
        config.m_settingsFile = defaultSettingsFile(environment);

    QHash<QString, QString> fromFile;
    const QFileInfo info(config.m_settingsFile);
    // A missing file is normal and gives no warning.
    if (info.exists()) {
        QSettings file(config.m_settingsFile, QSettings::IniFormat);
        if (file.status() != QSettings::NoError) {
            config.m_warnings
                << QStringLiteral("Settings file could not be read, using defaults: %1").arg(config.m_settingsFile);
        } else {
            // QSettings reports keys as "section/key", except those of [General]. A setting placed
            // in any other section therefore does not match its table key.
            const QStringList keys = file.allKeys();
            for (const QString& key : keys)
                fromFile.insert(key, file.value(key).toString());
        }
    }

    for (const Setting& s : settings()) {
        const QString key = QString::fromLatin1(s.key);
        const QString envName = QString::fromLatin1(s.environment);
        // Presence decides, not content: an environment variable that is set but empty still hides
        // the value from the file.
        if (auto v = flagValue(arguments, QString::fromLatin1(s.flag))) {
            config.m_values.insert(key, *v);
            config.m_sources.insert(key, QStringLiteral("flag"));
        } else if (environment.contains(envName)) {
            config.m_values.insert(key, environment.value(envName));
            config.m_sources.insert(key, QStringLiteral("environment"));
        } else if (fromFile.contains(key)) {
            config.m_values.insert(key, fromFile.value(key));
            config.m_sources.insert(key, QStringLiteral("file"));
        } else {
            config.m_values.insert(key, QString::fromUtf8(s.defaultValue));
            config.m_sources.insert(key, QStringLiteral("default"));
        }
    }

    // Base URLs are used as prefixes: a trailing slash would double up.
    for (const char* key : {"server_base_url", "web_app_base_url"}) {
        // Surrounding blanks go first, since a blank at the end would hide the slash. A value
        // ending in "/api//" then ends in "/api"; its recorded source stays as it was.
        QString v = config.value(key).trimmed();
        while (v.endsWith(QLatin1Char('/')))
            v.chop(1);
        config.m_values.insert(QString::fromLatin1(key), v);
    }

    // Applies to an empty path from whichever source; sourceOf() keeps naming that source.
    if (config.value("preferences_file").isEmpty())
        config.m_values.insert(QStringLiteral("preferences_file"), defaultPreferencesFile(environment));

    bool ok = false;
    const qint64 splash = config.value("splash_ms").toLongLong(&ok);
    // "5s" fails to parse and "-1" parses but is refused; "0" is accepted.
    if (!ok || splash < 0) {
        config.m_warnings << QStringLiteral("Ignoring splash duration \"%1\": not a number of milliseconds")
                                 .arg(config.value("splash_ms"));
        // The stored text itself is replaced, so that splashDelay() can convert it without a
        // check. The number repeats the table's default, and the two must be changed together.
        config.m_values.insert(QStringLiteral("splash_ms"), QStringLiteral("11200"));
        config.m_sources.insert(QStringLiteral("splash_ms"), QStringLiteral("default"));
    }
    return config;
}

AppConfig AppConfig::fromProcess(const QStringList& arguments)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> map;
    const QStringList keys = env.keys();
    for (const QString& k : keys)
        map.insert(k, env.value(k));
    return load(arguments, map);
}

std::chrono::milliseconds AppConfig::splashDelay() const
{
    // load() leaves a valid number here. If set() later stores text that is not a number, the
    // conversion gives 0 and thus no delay.
    return std::chrono::milliseconds(value("splash_ms").toLongLong());
}

QString AppConfig::value(const char* key) const
{
    // An unknown key gives an empty string rather than an error, so a misspelt key looks like an
    // empty setting.
    return m_values.value(QString::fromLatin1(key));
}

QString AppConfig::sourceOf(const char* key) const
{
    return m_sources.value(QString::fromLatin1(key));
}

void AppConfig::set(const char* key, const QString& value)
{
    // Stored as given: the slash trimming and the duration check belong to load() and are not
    // repeated here.
    m_values.insert(QString::fromLatin1(key), value);
    m_sources.insert(QString::fromLatin1(key), QStringLiteral("override"));
}

} // namespace nimbrel
