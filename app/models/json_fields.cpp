#include "json_fields.h"

#include "services/api_exceptions.h"

#include <QtCore/QTimeZone>

#include <cmath>

namespace nimbrel {

namespace {

// Reads exactly `count` digits at `pos`; -1 when one of them is not a digit.
int digits(QStringView s, qsizetype pos, int count)
{
    if (pos + count > s.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(QStringView s)
{
    // yyyy-MM-dd
    const int year = digits(s, 0, 4);
    const int month = digits(s, 5, 2);
    const int day = digits(s, 8, 2);
    if (year < 0 || month < 0 || day < 0 || s[4] != u'-' || s[7] != u'-')
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (s.size() == 10)
        return QDateTime(date, QTime(0, 0));

    const char16_t sep = s[10].unicode();
    if (sep != u'T' && sep != u't' && sep != u' ')
        return std::nullopt;
    const int hour = digits(s, 11, 2);
    const int minute = digits(s, 14, 2);
    if (hour < 0 || minute < 0 || s[13] != u':')
        return std::nullopt;
    qsizetype pos = 16;
    int second = 0;
    int msec = 0;
    if (pos < s.size() && s[pos] == u':') {
        second = digits(s, pos + 1, 2);
        if (second < 0)
            return std::nullopt;
        pos += 3;
        if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
            ++pos;
            const qsizetype start = pos;
            int scale = 100;
            while (pos < s.size() && isDigit(s[pos])) {
                msec += (s[pos].unicode() - u'0') * scale; // digits past milliseconds are dropped
                scale /= 10;
                ++pos;
            }
            if (pos == start)
                return std::nullopt;
        }
    }
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    if (pos == s.size())
        return QDateTime(date, time);

    const char16_t zone = s[pos].unicode();
    if ((zone == u'Z' || zone == u'z') && pos + 1 == s.size())
        return QDateTime(date, time, Qt::UTC);
    if (zone != u'+' && zone != u'-')
        return std::nullopt;
    const int offsetHours = digits(s, pos + 1, 2);
    if (offsetHours < 0)
        return std::nullopt;
    int offsetMinutes = 0;
    qsizetype end = pos + 3;
    if (end < s.size()) {
        if (s[end] == u':')
            ++end;
        offsetMinutes = digits(s, end, 2);
        end += 2;
    }
    if (offsetMinutes < 0 || offsetMinutes > 59 || offsetHours > 23 || end != s.size())
        return std::nullopt;
    const int offset = (offsetHours * 3600 + offsetMinutes * 60) * (zone == u'-' ? -1 : 1);
    if (offset == 0)
        return QDateTime(date, time, Qt::UTC);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

QString isoDatePart(const QDateTime& dateTime)
{
    return dateTime.date().toString(Qt::ISODate);
}

int indexOfWireName(QStringView name, std::span<const QLatin1StringView> names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].size() == name.size() && names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

QString displayNameOfWireName(QStringView wireName)
{
    QString out;
    out.reserve(wireName.size());
    bool wordStart = true;
    for (const QChar c : wireName) {
        if (c == u'_' || c == u' ') {
            out += u' ';
            wordStart = true;
            continue;
        }
        out += wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out;
}

// --- KeyIndex -----------------------------------------------------------------

unsigned KeyIndex::hashOf(QStringView key)
{
    const auto n = static_cast<unsigned>(key.size());
    if (n == 0)
        return 0;
    unsigned h = n;
    h = h * 31 + key[0].unicode();
    h = h * 31 + key[n / 2].unicode();
    h = h * 31 + key[n - 1].unicode();
    h = h * 31 + key[(n - 1) / 3].unicode();
    return h ^ (h >> 7);
}

KeyIndex::KeyIndex(std::span<const QLatin1StringView> names)
    : m_names(names)
{
    std::size_t size = 16;
    while (size < names.size() * 4)
        size *= 2;
    m_slots.assign(size, -1);
    m_mask = static_cast<unsigned>(size - 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString name(names[i]);
        unsigned slot = hashOf(name) & m_mask;
        while (m_slots[slot] >= 0)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = static_cast<qint16>(i);
    }
}

int KeyIndex::find(QStringView key) const
{
    for (unsigned slot = hashOf(key) & m_mask;; slot = (slot + 1) & m_mask) {
        const int index = m_slots[slot];
        if (index < 0)
            return -1;
        const QLatin1StringView name = m_names[static_cast<std::size_t>(index)];
        if (name.size() == key.size() && name == key)
            return index;
    }
}

// --- JsonFields ---------------------------------------------------------------

void JsonFields::fail(QLatin1StringView key, const QString& what) const
{
    throw RecordFormatException(QStringLiteral("%1 record: \"%2\" %3").arg(m_record, key, what));
}

void JsonFields::fail(QLatin1StringView key, QLatin1StringView what) const
{
    fail(key, QString(what));
}

QString JsonFields::requiredText(QLatin1StringView key, const QJsonValue& v) const
{
    if (!v.isString())
        fail(key, QLatin1StringView("must be a text"));
    return v.toString();
}

std::optional<QString> JsonFields::optionalText(QLatin1StringView key, const QJsonValue& v) const
{
    if (v.isString())
        return v.toString();
    if (!isAbsent(v))
        fail(key, QLatin1StringView("must be a text or null"));
    return std::nullopt;
}

void JsonFields::checkOptionalText(QLatin1StringView key, const QJsonValue& v) const
{
    if (!v.isString() && !isAbsent(v))
        fail(key, QLatin1StringView("must be a text or null"));
}

std::optional<int> JsonFields::optionalInteger(QLatin1StringView key, const QJsonValue& v) const
{
    if (isAbsent(v))
        return std::nullopt;
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || d != std::floor(d) || std::fabs(d) > 2147483647.0)
        fail(key, QLatin1StringView("must be a whole number"));
    return static_cast<int>(d);
}

bool JsonFields::requiredFlag(QLatin1StringView key, const QJsonValue& v) const
{
    if (!v.isBool())
        fail(key, QLatin1StringView("must be true or false"));
    return v.toBool();
}

std::optional<bool> JsonFields::optionalFlag(QLatin1StringView key, const QJsonValue& v) const
{
    if (v.isBool())
        return v.toBool();
    if (!isAbsent(v))
        fail(key, QLatin1StringView("must be true, false or null"));
    return std::nullopt;
}

QDateTime JsonFields::requiredDateTime(QLatin1StringView key, const QJsonValue& v) const
{
    if (!v.isString())
        fail(key, QLatin1StringView("must be a date-time text"));
    const QString text = v.toString();
    auto parsed = parseIsoDateTime(text);
    if (!parsed)
        fail(key, QStringLiteral("is not an ISO 8601 date-time: %1").arg(text));
    return *std::move(parsed);
}

std::optional<QDateTime> JsonFields::optionalDateTime(QLatin1StringView key, const QJsonValue& v) const
{
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isString())
        fail(key, QLatin1StringView("must be a date-time text or null"));
    const QString text = v.toString();
    auto parsed = parseIsoDateTime(text);
    if (!parsed)
        fail(key, QStringLiteral("is not an ISO 8601 date-time: %1").arg(text));
    return parsed;
}

std::optional<QJsonObject> JsonFields::optionalObject(QLatin1StringView key, const QJsonValue& v) const
{
    if (v.isObject())
        return v.toObject();
    if (!isAbsent(v))
        fail(key, QLatin1StringView("must be an object or null"));
    return std::nullopt;
}

std::optional<QJsonArray> JsonFields::optionalArray(QLatin1StringView key, const QJsonValue& v) const
{
    if (v.isArray())
        return v.toArray();
    if (!isAbsent(v))
        fail(key, QLatin1StringView("must be a list or null"));
    return std::nullopt;
}

std::optional<QStringList> JsonFields::optionalTextList(QLatin1StringView key, const QJsonValue& v) const
{
    const auto array = optionalArray(key, v);
    if (!array)
        return std::nullopt;
    QStringList list;
    list.reserve(array->size());
    for (const QJsonValue& element : *array) {
        if (!element.isString())
            fail(key, QLatin1StringView("must hold only texts"));
        list.append(element.toString());
    }
    return list;
}

int JsonFields::nameIndex(
    QLatin1StringView key, const QJsonValue& value, std::span<const QLatin1StringView> names) const
{
    if (!value.isString())
        fail(key, QLatin1StringView("must be a name"));
    const QString name = value.toString();
    const int index = indexOfWireName(name, names);
    if (index < 0)
        fail(key, QStringLiteral("has an unknown name: %1").arg(name));
    return index;
}

std::optional<int> JsonFields::optionalName(
    QLatin1StringView key, const QJsonValue& v, std::span<const QLatin1StringView> names) const
{
    if (isAbsent(v))
        return std::nullopt;
    return nameIndex(key, v, names);
}

} // namespace nimbrel
