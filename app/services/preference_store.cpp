#include "preference_store.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

namespace nimbrel {

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder = kOwnerOnlyFile | QFileDevice::ExeOwner;

} // namespace

PreferenceStore::PreferenceStore(const QString& file)
    : m_file(file)
{
    // The store may hold fallback copies of secrets: its folder and file are
    // for their owner only.
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, kOwnerOnlyFolder);
    }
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

bool PreferenceStore::flush()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        return false;
    // The file is replaced on every write, with the process's default mode.
    if (QFileInfo::exists(m_file))
        QFile::setPermissions(m_file, kOwnerOnlyFile);
    return true;
}

bool PreferenceStore::write(const QString& key, const QVariant& value)
{
    if (!isReadable())
        return false; // never overwrite a store we could not read
    m_settings->setValue(key, value);
    return flush();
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
    if (!isReadable())
        return false;
    m_settings->remove(key);
    return flush();
}

} // namespace nimbrel
