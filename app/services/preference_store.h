#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace nimbrel {

// The key-value preference store: small, non-secret values such as the theme
// choice, kept in one file. Reads never fail towards the caller: a missing or
// unreadable store gives "no value".
class PreferenceStore {
public:
    explicit PreferenceStore(const QString& file);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The stored boolean, or nothing when missing, not a boolean or unreadable.
    std::optional<bool> readBool(const QString& key) const;
    std::optional<QString> readString(const QString& key) const;

    // Writes and flushes; false when the store could not be written.
    bool writeBool(const QString& key, bool value);
    bool writeString(const QString& key, const QString& value);
    bool remove(const QString& key);

    // Whether the underlying file could be read.
    bool isReadable() const;
    QString file() const { return m_file; }

private:
    std::optional<QVariant> read(const QString& key) const;
    bool write(const QString& key, const QVariant& value);
    bool flush();

    QString m_file;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace nimbrel
