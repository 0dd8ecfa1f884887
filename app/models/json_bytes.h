#pragma once

// Reading records straight from the bytes of a response: simdjson's DOM of
// the bytes, seen through the same source interface as QJsonSource
// (json_source.h), so every record's reading rules run unchanged over it.
// Only files that read records include this header (simdjson is large).

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLatin1StringView>
#include <QtCore/QString>

#include <simdjson.h>

#include <string_view>

namespace nimbrel {

// Thrown by a byte reading that meets what only QJsonDocument decides — a key
// given twice in one object (QJsonDocument keeps the last one). The caller
// then reads the same bytes through QJsonDocument.
struct JsonBytesDeclined { };

// One value of a parsed document, or an absent one. Cheap to copy; valid as
// long as the JsonBytesDocument it came from.
class JsonBytesValue {
public:
    using Text = std::string_view; // UTF-8, unescaped

    JsonBytesValue() = default; // absent
    explicit JsonBytesValue(simdjson::dom::element element)
        : m_element(element)
        , m_present(true)
    {
    }
    static JsonBytesValue absent() { return {}; }
    [[noreturn]] static void repeatedKey() { throw JsonBytesDeclined(); }

    bool isAbsent() const { return !m_present || is(Type::NULL_VALUE); }
    bool isString() const { return is(Type::STRING); }
    bool isBool() const { return is(Type::BOOL); }
    bool isNumber() const { return is(Type::INT64) || is(Type::UINT64) || is(Type::DOUBLE); }
    bool isObject() const { return is(Type::OBJECT); }
    bool isArray() const { return is(Type::ARRAY); }

    // Only after the matching is…() check.
    Text textView() const { return m_element.get_string().value_unsafe(); }
    QString text() const;
    bool flag() const { return m_element.get_bool().value_unsafe(); }
    double number() const;
    QJsonObject toObject() const;
    // Like QJsonValue, a value that is not a list has no elements and one
    // that is not an object no members.
    qsizetype size() const
    {
        return isArray() ? static_cast<qsizetype>(m_element.get_array().value_unsafe().size()) : 0;
    }
    template <class F> void forEachElement(F&& f) const
    {
        if (!isArray())
            return;
        const simdjson::dom::array array = m_element.get_array().value_unsafe();
        for (simdjson::dom::element e : array)
            f(JsonBytesValue(e));
    }
    // f(std::string_view key, const JsonBytesValue& value), in the document's order.
    template <class F> void forEachMember(F&& f) const
    {
        if (!isObject())
            return;
        const simdjson::dom::object object = m_element.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair& member : object)
            f(member.key, JsonBytesValue(member.value));
    }
    // The value of `key` in an object; absent when missing or not an object.
    JsonBytesValue member(QLatin1StringView key) const;

private:
    using Type = simdjson::dom::element_type;
    bool is(Type type) const { return m_present && m_element.type() == type; }

    simdjson::dom::element m_element;
    bool m_present = false;
};

// One response body parsed by simdjson. A parser is kept per thread and
// reused: a fresh one spends more on first touching its buffers than on the
// parse itself. After an answer larger than kKeptCapacity its buffers are let
// go, so one huge answer does not stay resident.
class JsonBytesDocument {
public:
    static constexpr qsizetype kKeptCapacity = 16 * 1024 * 1024;

    JsonBytesDocument() = default;
    JsonBytesDocument(const JsonBytesDocument&) = delete;
    JsonBytesDocument& operator=(const JsonBytesDocument&) = delete;
    ~JsonBytesDocument();

    // Parses UTF-8 bytes (one leading byte-order mark is skipped, as the
    // text decoders do). False when simdjson does not take them whole: not
    // JSON, invalid UTF-8, empty, nested deeper than 1024, a number beyond
    // 64 bits, an unescaped control character or lone surrogate in a string —
    // the caller then leaves the bytes to QJsonDocument.
    bool parse(const QByteArray& utf8);
    JsonBytesValue root() const { return JsonBytesValue(m_root); }

private:
    simdjson::dom::parser* m_parser = nullptr;
    simdjson::dom::element m_root;
    bool m_large = false;
};

} // namespace nimbrel
