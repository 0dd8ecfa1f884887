#include "json_bytes.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>

namespace nimbrel {

namespace {

using Element = simdjson::dom::element;
using Type = simdjson::dom::element_type;

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A value in Qt's form, numbers as QJsonDocument stores them: whole numbers
// within 64 bits signed as integers, everything else as doubles.
QJsonValue qtValueOf(Element e)
{
    switch (e.type()) {
    case Type::STRING:
        return textOf(e.get_string().value_unsafe());
    case Type::INT64:
        return static_cast<qint64>(e.get_int64().value_unsafe());
    case Type::UINT64:
        return static_cast<double>(e.get_uint64().value_unsafe());
    case Type::DOUBLE:
        return e.get_double().value_unsafe();
    case Type::BOOL:
        return e.get_bool().value_unsafe();
    case Type::NULL_VALUE:
        return QJsonValue(QJsonValue::Null);
    case Type::ARRAY: {
        QJsonArray array;
        const simdjson::dom::array elements = e.get_array().value_unsafe();
        for (Element element : elements)
            array.append(qtValueOf(element));
        return array;
    }
    case Type::OBJECT: {
        QJsonObject object;
        const simdjson::dom::object members = e.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair& member : members)
            object.insert(textOf(member.key), qtValueOf(member.value)); // a repeated key: the last one stays
        return object;
    }
    }
    return {};
}

simdjson::dom::parser& threadParser()
{
    thread_local simdjson::dom::parser parser;
    return parser;
}

} // namespace

QString JsonBytesValue::text() const
{
    return textOf(textView());
}

double JsonBytesValue::number() const
{
    switch (m_element.type()) {
    case Type::INT64:
        return static_cast<double>(m_element.get_int64().value_unsafe());
    case Type::UINT64:
        return static_cast<double>(m_element.get_uint64().value_unsafe());
    default:
        return m_element.get_double().value_unsafe();
    }
}

QJsonObject JsonBytesValue::toObject() const
{
    // Written back as compact JSON and parsed by QJsonDocument, which builds
    // its storage in one pass: several times cheaper than inserting member by
    // member, and the same values (numbers are written so they read back
    // exactly; a repeated key keeps its last value either way).
    const std::string compact = simdjson::to_string(m_element);
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(compact.data(), static_cast<qsizetype>(compact.size())));
    return document.isObject() ? document.object() : qtValueOf(m_element).toObject();
}

JsonBytesValue JsonBytesValue::member(QLatin1StringView key) const
{
    if (!isObject())
        return {};
    const std::string_view wanted(key.data(), static_cast<std::size_t>(key.size()));
    JsonBytesValue found;
    const simdjson::dom::object members = m_element.get_object().value_unsafe();
    for (const simdjson::dom::key_value_pair& m : members) {
        if (m.key != wanted)
            continue;
        if (found.m_present)
            repeatedKey();
        found = JsonBytesValue(m.value);
    }
    return found;
}

// --- JsonBytesDocument ----------------------------------------------------------

JsonBytesDocument::~JsonBytesDocument()
{
    if (m_parser && m_large)
        *m_parser = simdjson::dom::parser(); // lets the buffers of a huge answer go
}

bool JsonBytesDocument::parse(const QByteArray& utf8)
{
    const char* data = utf8.constData();
    qsizetype size = utf8.size();
    if (size >= 3 && data[0] == '\xEF' && data[1] == '\xBB' && data[2] == '\xBF') {
        data += 3;
        size -= 3;
    }
    if (size == 0)
        return false;
    m_parser = &threadParser();
    m_large = size > kKeptCapacity;
    // The bytes are copied into a padded buffer unless the array's own spare room serves as padding.
    const bool padded = utf8.capacity() - utf8.size() >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);
    return m_parser->parse(data, static_cast<std::size_t>(size), !padded).get(m_root) == simdjson::SUCCESS;
}

} // namespace nimbrel
