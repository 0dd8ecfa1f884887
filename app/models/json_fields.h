#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QLatin1StringView>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>
#include <span>
#include <vector>

namespace nimbrel {

// An ISO 8601 date-time: "yyyy-MM-dd", optionally followed by "T" (or a
// blank) and "HH:mm", ":ss", a fraction of any length and a zone ("Z",
// "+HH:mm", "+HHmm", "+HH"). Without a zone the time is local. Nothing when
// the text is not such a date-time or names a day or time that does not exist.
std::optional<QDateTime> parseIsoDateTime(QStringView text);

// The day of a date-time in its own zone, as "yyyy-MM-dd".
QString isoDatePart(const QDateTime& dateTime);

// The position of `name` in a list of wire names; -1 when it is none of them.
int indexOfWireName(QStringView name, std::span<const QLatin1StringView> names);

// The general display rule of a wire name: underscores become blanks and
// every word is written with a capital first letter and the rest in lower
// case ("NEED_RESCHEDULE" -> "Need Reschedule").
QString displayNameOfWireName(QStringView wireName);

// Finds a key among a fixed list of names, for reading a record in one walk
// over its keys: a small open-addressing table on a few characters of the
// key, confirmed by one comparison. Built once per record type.
class KeyIndex {
public:
    explicit KeyIndex(std::span<const QLatin1StringView> names);
    // The position of `key` in the names; -1 when it is none of them.
    int find(QStringView key) const;

private:
    static unsigned hashOf(QStringView key);
    std::span<const QLatin1StringView> m_names;
    std::vector<qint16> m_slots; // -1: empty
    unsigned m_mask = 0;
};

// Reads the fields of one JSON record. Every failure throws
// RecordFormatException naming the record and the key. Optional readers give
// nothing for an absent key and for null alike.
class JsonFields {
public:
    JsonFields(const QJsonObject& json, QLatin1StringView record)
        : m_json(json)
        , m_record(record)
    {
    }

    QJsonValue value(QLatin1StringView key) const { return m_json.value(key); }

    // Each reader comes twice: for a value already taken from the record
    // (`key` only names it in failures), and looking the key up itself.
    QString requiredText(QLatin1StringView key, const QJsonValue& v) const;
    QString requiredText(QLatin1StringView key) const { return requiredText(key, value(key)); }
    std::optional<QString> optionalText(QLatin1StringView key, const QJsonValue& v) const;
    std::optional<QString> optionalText(QLatin1StringView key) const { return optionalText(key, value(key)); }
    // Checks that the value is a text or null; keeps nothing.
    void checkOptionalText(QLatin1StringView key, const QJsonValue& v) const;
    void checkOptionalText(QLatin1StringView key) const { checkOptionalText(key, value(key)); }

    std::optional<int> optionalInteger(QLatin1StringView key, const QJsonValue& v) const;
    std::optional<int> optionalInteger(QLatin1StringView key) const { return optionalInteger(key, value(key)); }
    bool requiredFlag(QLatin1StringView key, const QJsonValue& v) const;
    bool requiredFlag(QLatin1StringView key) const { return requiredFlag(key, value(key)); }
    std::optional<bool> optionalFlag(QLatin1StringView key, const QJsonValue& v) const;
    std::optional<bool> optionalFlag(QLatin1StringView key) const { return optionalFlag(key, value(key)); }

    QDateTime requiredDateTime(QLatin1StringView key, const QJsonValue& v) const;
    QDateTime requiredDateTime(QLatin1StringView key) const { return requiredDateTime(key, value(key)); }
    std::optional<QDateTime> optionalDateTime(QLatin1StringView key, const QJsonValue& v) const;
    std::optional<QDateTime> optionalDateTime(QLatin1StringView key) const { return optionalDateTime(key, value(key)); }

    std::optional<QJsonObject> optionalObject(QLatin1StringView key, const QJsonValue& v) const;
    std::optional<QJsonObject> optionalObject(QLatin1StringView key) const { return optionalObject(key, value(key)); }
    std::optional<QJsonArray> optionalArray(QLatin1StringView key, const QJsonValue& v) const;
    std::optional<QJsonArray> optionalArray(QLatin1StringView key) const { return optionalArray(key, value(key)); }
    std::optional<QStringList> optionalTextList(QLatin1StringView key, const QJsonValue& v) const;
    std::optional<QStringList> optionalTextList(QLatin1StringView key) const
    {
        return optionalTextList(key, value(key));
    }

    // A wire name from `names`: its index. An unknown name, or a value that
    // is not a text, throws.
    int nameIndex(QLatin1StringView key, const QJsonValue& v, std::span<const QLatin1StringView> names) const;
    int requiredName(QLatin1StringView key, std::span<const QLatin1StringView> names) const
    {
        return nameIndex(key, value(key), names);
    }
    std::optional<int> optionalName(
        QLatin1StringView key, const QJsonValue& v, std::span<const QLatin1StringView> names) const;
    std::optional<int> optionalName(QLatin1StringView key, std::span<const QLatin1StringView> names) const
    {
        return optionalName(key, value(key), names);
    }

    [[noreturn]] void fail(QLatin1StringView key, QLatin1StringView what) const;
    [[noreturn]] void fail(QLatin1StringView key, const QString& what) const;

private:
    static bool isAbsent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

    const QJsonObject& m_json;
    QLatin1StringView m_record;
};

} // namespace nimbrel
