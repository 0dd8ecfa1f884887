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

    QString requiredText(QLatin1StringView key) const;
    std::optional<QString> optionalText(QLatin1StringView key) const;
    // Checks that the key holds a text or null; keeps nothing.
    void checkOptionalText(QLatin1StringView key) const;

    std::optional<int> optionalInteger(QLatin1StringView key) const;
    int integerOr(QLatin1StringView key, int fallback) const { return optionalInteger(key).value_or(fallback); }
    bool requiredFlag(QLatin1StringView key) const;
    std::optional<bool> optionalFlag(QLatin1StringView key) const;
    bool flagOr(QLatin1StringView key, bool fallback) const { return optionalFlag(key).value_or(fallback); }

    QDateTime requiredDateTime(QLatin1StringView key) const;
    std::optional<QDateTime> optionalDateTime(QLatin1StringView key) const;

    std::optional<QJsonObject> optionalObject(QLatin1StringView key) const;
    std::optional<QJsonArray> optionalArray(QLatin1StringView key) const;
    std::optional<QStringList> optionalTextList(QLatin1StringView key) const;

    // A wire name from `names`: its index. An unknown name, or a value that
    // is not a text, throws.
    int requiredName(QLatin1StringView key, std::span<const QLatin1StringView> names) const;
    std::optional<int> optionalName(QLatin1StringView key, std::span<const QLatin1StringView> names) const;
    // The index of a wire name that was read from `key`, or a throw.
    int nameIndex(QLatin1StringView key, const QJsonValue& value, std::span<const QLatin1StringView> names) const;

    [[noreturn]] void fail(QLatin1StringView key, QLatin1StringView what) const;
    [[noreturn]] void fail(QLatin1StringView key, const QString& what) const;

private:
    static bool isAbsent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

    const QJsonObject& m_json;
    QLatin1StringView m_record;
};

} // namespace nimbrel
