#include "preference_store.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

namespace nimbrel {

PreferenceStore::PreferenceStore(const QString& file)
    : m_file(file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

PreferenceStore::~PreferenceStore() = default;

bool PreferenceStore::isReadable() const
{
    return m_settings->status() == QSettings::NoError;
}

std::optional<QVariant> PreferenceStore::read(const QString& key) const
{
    if (!isReadable() || !m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

std::optional<bool> PreferenceStore::readBool(const QString& key) const
{
    const auto v = read(key);
    if (!v)
        return std::nullopt;
    // The INI format keeps every value as text.
    const QString text = v->toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<QString> PreferenceStore::readString(const QString& key) const
{
    const auto v = read(key);
    if (!v)
        return std::nullopt;
    return v->toString();
}

bool PreferenceStore::write(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

bool PreferenceStore::writeBool(const QString& key, bool value)
{
    return write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool PreferenceStore::writeString(const QString& key, const QString& value)
{
    return write(key, value);
}

bool PreferenceStore::remove(const QString& key)
{
    m_settings->remove(key);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace nimbrel
