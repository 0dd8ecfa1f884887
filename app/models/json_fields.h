#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QLatin1StringView>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace nimbrel {

// An ISO 8601 date-time: "yyyy-MM-dd", optionally followed by "T" (or a
// blank) and "HH:mm", ":ss", a fraction of any length and a zone ("Z",
// "+HH:mm", "+HHmm", "+HH"). Without a zone the time is local. Nothing when
// the text is not such a date-time or names a day or time that does not exist.
std::optional<QDateTime> parseIsoDateTime(QStringView text);
// The same rule over UTF-8 text.
std::optional<QDateTime> parseIsoDateTime(std::string_view utf8);

// The day of a date-time in its own zone, as "yyyy-MM-dd".
QString isoDatePart(const QDateTime& dateTime);

// The position of `name` in a list of wire names; -1 when it is none of them.
int indexOfWireName(QStringView name, std::span<const QLatin1StringView> names);
int indexOfWireName(std::string_view utf8Name, std::span<const QLatin1StringView> names);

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
    int find(std::string_view utf8Key) const;
    // Whether `key` is the name at `index`.
    bool isAt(int index, QStringView key) const;
    bool isAt(int index, std::string_view utf8Key) const;

private:
    template <class Key> int findKey(Key key) const;
    std::span<const QLatin1StringView> m_names;
    std::vector<qint16> m_slots; // -1: empty
    unsigned m_mask = 0;
};

// The values of a fixed set of keys, taken in one walk over an object (a
// JSON source, json_source.h); a key not there reads as absent. The rules
// then read them in their own order.
template <class V, std::size_t N> std::array<V, N> membersOf(const V& object, const KeyIndex& keys)
{
    std::array<V, N> values;
    std::array<bool, N> seen {};
    object.forEachMember([&](const auto& k, const V& v) {
        const int key = keys.find(k);
        if (key < 0)
            return;
        if (seen[static_cast<std::size_t>(key)])
            V::repeatedKey();
        seen[static_cast<std::size_t>(key)] = true;
        values[static_cast<std::size_t>(key)] = v;
    });
    return values;
}

// Reading many records of one kind in a row. The server writes every record
// of a list with the same keys in the same order, and many values repeat from
// one record to the next (a venue, a start time, a sector). A RecordRun
// remembers, for each key, the key that came after it, so the next record's
// key is usually found with one comparison; and, for sources that hand out
// UTF-8 bytes, the last text read under each key, so a repeated text is
// shared (one QString, counted references) rather than decoded and allocated
// again; the same for date-times. It lives for one list's reading: the bytes
// it remembers point into that list's document.
class RecordRun {
public:
    static constexpr int kMaxKeys = 64;

    explicit RecordRun(const KeyIndex& keys)
        : m_keys(keys)
    {
        m_next.fill(-1);
    }
    // Call at the start of every record.
    void beginRecord() { m_previous = -1; }
    // The position of `key` among the names; -1 when it is none of them.
    template <class Key> int find(const Key& key)
    {
        const int guess = m_previous >= 0 ? m_next[static_cast<std::size_t>(m_previous)] : m_first;
        int found;
        if (guess >= 0 && m_keys.isAt(guess, key))
            found = guess;
        else
            found = m_keys.find(key);
        if (found >= 0) {
            if (m_previous >= 0)
                m_next[static_cast<std::size_t>(m_previous)] = static_cast<qint8>(found);
            else
                m_first = found;
            m_previous = found;
        }
        return found;
    }
    // The text of `utf8` read under `key`: the last one's copy when the bytes are the same.
    QString text(int key, std::string_view utf8)
    {
        Memo& memo = m_memos[static_cast<std::size_t>(key)];
        if (memo.text && memo.bytes == utf8)
            return *memo.text;
        memo.bytes = utf8;
        memo.text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        return *memo.text;
    }
    // The same for a date-time (lists come sorted by day, so days repeat).
    template <class Parse> std::optional<QDateTime> dateTime(int key, std::string_view utf8, Parse&& parse)
    {
        Memo& memo = m_memos[static_cast<std::size_t>(key)];
        if (memo.dateTime && memo.bytes == utf8)
            return memo.dateTime;
        auto parsed = parse();
        if (parsed) {
            memo.bytes = utf8;
            memo.dateTime = parsed;
        }
        return parsed;
    }

private:
    struct Memo {
        std::string_view bytes;
        std::optional<QString> text;
        std::optional<QDateTime> dateTime;
    };
    const KeyIndex& m_keys;
    std::array<qint8, kMaxKeys> m_next;
    std::array<Memo, kMaxKeys> m_memos;
    int m_first = -1;
    int m_previous = -1;
};

// Throws RecordFormatException: "<record> record: "<key>" <what>".
[[noreturn]] void failRecordField(QLatin1StringView record, QLatin1StringView key, const QString& what);

// Reads the fields of one JSON record from a source (json_source.h): the same
// rules whichever source the record comes from. Every failure throws
// RecordFormatException naming the record and the key. Optional readers give
// nothing for an absent key and for null alike; `key` only names the value in
// failures.
template <class V> class JsonFields {
public:
    explicit JsonFields(QLatin1StringView record)
        : m_record(record)
    {
    }

    // Texts read from here on are for key `key` of `run` (which may share them).
    void within(RecordRun* run, int key)
    {
        m_run = run;
        m_key = key;
    }

    QString requiredText(QLatin1StringView key, const V& v) const
    {
        if (!v.isString())
            fail(key, QLatin1StringView("must be a text"));
        return textOf(v);
    }
    std::optional<QString> optionalText(QLatin1StringView key, const V& v) const
    {
        if (v.isString())
            return textOf(v);
        if (!v.isAbsent())
            fail(key, QLatin1StringView("must be a text or null"));
        return std::nullopt;
    }
    // Checks that the value is a text or null; keeps nothing.
    void checkOptionalText(QLatin1StringView key, const V& v) const
    {
        if (!v.isString() && !v.isAbsent())
            fail(key, QLatin1StringView("must be a text or null"));
    }

    std::optional<int> optionalInteger(QLatin1StringView key, const V& v) const
    {
        if (v.isAbsent())
            return std::nullopt;
        const double d = v.isNumber() ? v.number() : std::nan("");
        if (!v.isNumber() || d != std::floor(d) || std::fabs(d) > 2147483647.0)
            fail(key, QLatin1StringView("must be a whole number"));
        return static_cast<int>(d);
    }
    bool requiredFlag(QLatin1StringView key, const V& v) const
    {
        if (!v.isBool())
            fail(key, QLatin1StringView("must be true or false"));
        return v.flag();
    }
    std::optional<bool> optionalFlag(QLatin1StringView key, const V& v) const
    {
        if (v.isBool())
            return v.flag();
        if (!v.isAbsent())
            fail(key, QLatin1StringView("must be true, false or null"));
        return std::nullopt;
    }

    QDateTime requiredDateTime(QLatin1StringView key, const V& v) const
    {
        if (!v.isString())
            fail(key, QLatin1StringView("must be a date-time text"));
        return dateTimeOf(key, v);
    }
    std::optional<QDateTime> optionalDateTime(QLatin1StringView key, const V& v) const
    {
        if (v.isAbsent())
            return std::nullopt;
        if (!v.isString())
            fail(key, QLatin1StringView("must be a date-time text or null"));
        return dateTimeOf(key, v);
    }

    std::optional<QJsonObject> optionalObject(QLatin1StringView key, const V& v) const
    {
        if (v.isObject())
            return v.toObject();
        if (!v.isAbsent())
            fail(key, QLatin1StringView("must be an object or null"));
        return std::nullopt;
    }
    // True for a list, false for absent or null; anything else fails.
    bool isOptionalList(QLatin1StringView key, const V& v) const
    {
        if (v.isArray())
            return true;
        if (!v.isAbsent())
            fail(key, QLatin1StringView("must be a list or null"));
        return false;
    }
    std::optional<QStringList> optionalTextList(QLatin1StringView key, const V& v) const
    {
        if (!isOptionalList(key, v))
            return std::nullopt;
        QStringList list;
        list.reserve(v.size());
        v.forEachElement([&](const V& element) {
            if (!element.isString())
                fail(key, QLatin1StringView("must hold only texts"));
            list.append(element.text());
        });
        return list;
    }

    // A wire name from `names`: its index. An unknown name, or a value that
    // is not a text, throws.
    int nameIndex(QLatin1StringView key, const V& v, std::span<const QLatin1StringView> names) const
    {
        if (!v.isString())
            fail(key, QLatin1StringView("must be a name"));
        const int index = indexOfWireName(v.textView(), names);
        if (index < 0)
            fail(key, QStringLiteral("has an unknown name: %1").arg(v.text()));
        return index;
    }
    std::optional<int> optionalName(QLatin1StringView key, const V& v, std::span<const QLatin1StringView> names) const
    {
        if (v.isAbsent())
            return std::nullopt;
        return nameIndex(key, v, names);
    }

    [[noreturn]] void fail(QLatin1StringView key, QLatin1StringView what) const
    {
        failRecordField(m_record, key, QString(what));
    }
    [[noreturn]] void fail(QLatin1StringView key, const QString& what) const { failRecordField(m_record, key, what); }

private:
    QString textOf(const V& v) const
    {
        if constexpr (std::is_same_v<typename V::Text, std::string_view>) {
            if (m_run)
                return m_run->text(m_key, v.textView());
        }
        return v.text();
    }
    QDateTime dateTimeOf(QLatin1StringView key, const V& v) const
    {
        std::optional<QDateTime> parsed;
        if constexpr (std::is_same_v<typename V::Text, std::string_view>) {
            if (m_run)
                parsed = m_run->dateTime(m_key, v.textView(), [&] { return parseIsoDateTime(v.textView()); });
            else
                parsed = parseIsoDateTime(v.textView());
        } else {
            parsed = parseIsoDateTime(v.textView());
        }
        if (!parsed)
            fail(key, QStringLiteral("is not an ISO 8601 date-time: %1").arg(v.text()));
        return *std::move(parsed);
    }

    QLatin1StringView m_record;
    RecordRun* m_run = nullptr;
    int m_key = 0;
};

} // namespace nimbrel
