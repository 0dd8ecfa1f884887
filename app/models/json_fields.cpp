/*
 * Implements the date-time, wire-name and key-lookup rules that record reading rests on, and the
 * exception for a broken field. Date-time parsing and key hashing are templates over unitAt and
 * lengthOf, so UTF-16 and UTF-8 texts run through the same code. A KeyIndex is filled in its
 * constructor and only read afterwards; it views the caller's names without copying them, so they
 * must outlive it. Parsing and lookups answer a mismatch with nothing or -1, and leave it to the
 * caller to throw.
 */
#include "json_fields.h"

#include "services/api_exceptions.h"

#include <QtCore/QTimeZone>

namespace nimbrel {

namespace {

// The date-time and name rules read text as code units, either UTF-16
// (QStringView) or UTF-8 bytes (std::string_view). Every character they accept
// is ASCII, and the bytes of a non-ASCII character in UTF-8 are never ASCII,
// so both forms of one text give the same answer.
char32_t unitAt(QStringView s, qsizetype i)
{
    return s[i].unicode();
}

char32_t unitAt(std::string_view s, qsizetype i)
{
    // A plain char may be signed; without this cast a byte from 0x80 up could widen to a huge
    // value.
    return static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
}

qsizetype lengthOf(QStringView s)
{
    return s.size();
}

qsizetype lengthOf(std::string_view s)
{
    return static_cast<qsizetype>(s.size());
}

// Reads exactly `count` digits at `pos`; -1 when one of them is not a digit.
template <class Text> int digits(Text s, qsizetype pos, int count)
{
    // Covers texts that end early, so callers need no length check of their own. With a count of
    // at most 4, as used here, the value cannot overflow.
    if (pos + count > lengthOf(s))
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char32_t c = unitAt(s, pos + i);
        if (c < U'0' || c > U'9')
            return -1;
        value = value * 10 + static_cast<int>(c - U'0');
    }
    return value;
}

bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

template <class Text> std::optional<QDateTime> parseIsoDateTimeOf(Text text)
{
    // Code unit i, or 0 past the end (0 is never an accepted character).
    const qsizetype size = lengthOf(text);
    const auto at = [&](qsizetype i) { return i < size ? unitAt(text, i) : char32_t(0); };

    // yyyy-MM-dd
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    // The -1 of a failed read must be caught before QDate sees it, because QDate accepts -1 as a
    // year.
    if (year < 0 || month < 0 || day < 0 || at(4) != U'-' || at(7) != U'-')
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    // A day alone means its midnight in local time.
    if (size == 10)
        return QDateTime(date, QTime(0, 0));

    const char32_t sep = at(10);
    if (sep != U'T' && sep != U't' && sep != U' ')
        return std::nullopt;
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    if (hour < 0 || minute < 0 || at(13) != U':')
        return std::nullopt;
    // The first unit after "yyyy-MM-ddTHH:mm"; from here on, pos marks what is still unread.
    qsizetype pos = 16;
    int second = 0;
    int msec = 0;
    if (pos < size && at(pos) == U':') {
        second = digits(text, pos + 1, 2);
        if (second < 0)
            return std::nullopt;
        pos += 3;
        if (pos < size && (at(pos) == U'.' || at(pos) == U',')) {
            ++pos;
            const qsizetype start = pos;
            // The weight of the next digit in milliseconds: ".5" gives 500, and ".1239" gives 100
            // + 20 + 3, the 9 then counting zero times.
            int scale = 100;
            while (pos < size && isDigit(at(pos))) {
                msec += static_cast<int>(at(pos) - U'0') * scale; // digits past milliseconds are dropped
                scale /= 10;
                ++pos;
            }
            if (pos == start)
                return std::nullopt;
        }
    }
    const QTime time(hour, minute, second, msec);
    // Refuses hour 24 and second 60 as well, since QTime holds neither.
    if (!time.isValid())
        return std::nullopt;
    if (pos == size)
        return QDateTime(date, time);

    const char32_t zone = at(pos);
    if ((zone == U'Z' || zone == U'z') && pos + 1 == size)
        return QDateTime(date, time, Qt::UTC);
    if (zone != U'+' && zone != U'-')
        return std::nullopt;
    const int offsetHours = digits(text, pos + 1, 2);
    if (offsetHours < 0)
        return std::nullopt;
    int offsetMinutes = 0;
    // Just past the two hour digits. "+05" ends here; "+0530" reads its minutes from here, and
    // "+05:30" from one further. "+05:" fails because no digits follow, and anything after the
    // minutes fails on end != size.
    qsizetype end = pos + 3;
    if (end < size) {
        if (at(end) == U':')
            ++end;
        offsetMinutes = digits(text, end, 2);
        end += 2;
    }
    if (offsetMinutes < 0 || offsetMinutes > 59 || offsetHours > 23 || end != size)
        return std::nullopt;
    // In seconds east of UTC: "-03:30" gives -(10800 + 1800) = -12600.
    const int offset = (offsetHours * 3600 + offsetMinutes * 60) * (zone == U'-' ? -1 : 1);
    // "+00:00" and "-00:00" thus give the same kind of value as "Z".
    if (offset == 0)
        return QDateTime(date, time, Qt::UTC);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(QStringView text)
{
    return parseIsoDateTimeOf(text);
}

std::optional<QDateTime> parseIsoDateTime(std::string_view utf8)
{
    return parseIsoDateTimeOf(utf8);
}

QString isoDatePart(const QDateTime& dateTime)
{
    return dateTime.date().toString(Qt::ISODate);
}

int indexOfWireName(QStringView name, std::span<const QLatin1StringView> names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The match is exact, letter case included.
        if (names[i].size() == name.size() && names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

int indexOfWireName(std::string_view utf8Name, std::span<const QLatin1StringView> names)
{
    // The names are ASCII: a UTF-8 text is one exactly when its bytes are.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (std::string_view(names[i].data(), static_cast<std::size_t>(names[i].size())) == utf8Name)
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
        // Each separator yields one blank, so runs are not merged and the length stays that of the
        // input.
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

namespace {

// The slot hash of a key from its length and four of its code units. A
// UTF-8 key and a UTF-16 key of the same ASCII text hash alike; non-ASCII
// keys are never among the names, whatever their slot.
template <class Text> unsigned hashOf(Text key)
{
    const auto n = static_cast<qsizetype>(lengthOf(key));
    // An empty key has no units to read; n - 1 would index before its start.
    if (n == 0)
        return 0;
    // For "date" the units are d, t, e and a: 4 becomes 224, 7060, 218961 and then 6787888.
    // Folding in the upper bits gives slot 6 in a table of 16.
    unsigned h = static_cast<unsigned>(n);
    h = h * 31 + unitAt(key, 0);
    h = h * 31 + unitAt(key, n / 2);
    h = h * 31 + unitAt(key, n - 1);
    h = h * 31 + unitAt(key, (n - 1) / 3);
    // The slot mask keeps only low bits, so higher ones are mixed into them first.
    return h ^ (h >> 7);
}

bool sameKey(QLatin1StringView name, QStringView key)
{
    return name.size() == key.size() && name == key;
}

bool sameKey(QLatin1StringView name, std::string_view utf8Key)
{
    return std::string_view(name.data(), static_cast<std::size_t>(name.size())) == utf8Key;
}

} // namespace

KeyIndex::KeyIndex(std::span<const QLatin1StringView> names)
    : m_names(names)
{
    // A power of two, so that the mask can stand in for a modulo, and at least four slots per
    // name: 20 names need 80 and get 128. The empty slots this leaves are what end the search in
    // findKey.
    std::size_t size = 16;
    while (size < names.size() * 4)
        size *= 2;
    m_slots.assign(size, -1);
    m_mask = static_cast<unsigned>(size - 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        unsigned slot = hashOf(std::string_view(names[i].data(), static_cast<std::size_t>(names[i].size()))) & m_mask;
        // A taken slot passes the name on to the next free one, wrapping at the end. findKey must
        // step in the same way or it would miss such names.
        while (m_slots[slot] >= 0)
            slot = (slot + 1) & m_mask;
        // Positions are stored in 16 bits, which limits a table to 32768 names.
        m_slots[slot] = static_cast<qint16>(i);
    }
}

template <class Key> int KeyIndex::findKey(Key key) const
{
    for (unsigned slot = hashOf(key) & m_mask;; slot = (slot + 1) & m_mask) {
        const int index = m_slots[slot];
        // Names are never removed, so an empty slot proves that the key was not placed further
        // along.
        if (index < 0)
            return -1;
        if (sameKey(m_names[static_cast<std::size_t>(index)], key))
            return index;
    }
}

int KeyIndex::find(QStringView key) const
{
    return findKey(key);
}

int KeyIndex::find(std::string_view utf8Key) const
{
    return findKey(utf8Key);
}

bool KeyIndex::isAt(int index, QStringView key) const
{
    // The index is not range-checked: it must be one that find has returned, not its -1.
    return sameKey(m_names[static_cast<std::size_t>(index)], key);
}

bool KeyIndex::isAt(int index, std::string_view utf8Key) const
{
    return sameKey(m_names[static_cast<std::size_t>(index)], utf8Key);
}

// --- JsonFields ---------------------------------------------------------------

void failRecordField(QLatin1StringView record, QLatin1StringView key, const QString& what)
{
    // One call with three arguments replaces all the markers in a single pass, so a "%1" inside
    // the inserted texts stays as it is. The result reads like: time slot record: "maxDuration" is
    // required.
    throw RecordFormatException(QStringLiteral("%1 record: \"%2\" %3").arg(record, key, what));
}

} // namespace nimbrel
