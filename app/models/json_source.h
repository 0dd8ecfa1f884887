#pragma once

// The records' reading rules are written once, over a "JSON source": one value
// of a parsed document behind this interface —
//   isAbsent()                   undefined or null
//   isString() isBool() isNumber() isObject() isArray()
//   textView()                   the text without a copy where the source can
//                                (QStringView-compatible or UTF-8 std::string_view)
//   text() flag() number()       the value, after the matching check
//   toObject()                   a copy in Qt's form, for values a record keeps whole
//   size() forEachElement(f)     a list: its length, f(value) for each element
//   forEachMember(f)             an object: f(key, value) for each member
//   member(key)                  an object's value of one key (absent when missing)
//   absent() repeatedKey()       an absent value; what a key given twice in one
//                                object means to this source
// QJsonSource (here) reads a QJsonValue; JsonBytesValue (json_bytes.h) reads
// simdjson's DOM of the response bytes.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QLatin1StringView>
#include <QtCore/QString>

namespace nimbrel {

class QJsonSource {
public:
    using Text = QString;

    QJsonSource() = default; // absent
    explicit QJsonSource(QJsonValue value)
        : m_value(std::move(value))
    {
    }
    static QJsonSource absent() { return {}; }
    // Cannot happen: a QJsonObject holds each key once (QJsonDocument keeps the last one).
    static void repeatedKey() { }

    bool isAbsent() const { return m_value.isUndefined() || m_value.isNull(); }
    bool isString() const { return m_value.isString(); }
    bool isBool() const { return m_value.isBool(); }
    bool isNumber() const { return m_value.isDouble(); }
    bool isObject() const { return m_value.isObject(); }
    bool isArray() const { return m_value.isArray(); }

    QString textView() const { return m_value.toString(); }
    QString text() const { return m_value.toString(); }
    bool flag() const { return m_value.toBool(); }
    double number() const { return m_value.toDouble(); }
    QJsonObject toObject() const { return m_value.toObject(); }
    qsizetype size() const { return m_value.toArray().size(); }

    template <class F> void forEachElement(F&& f) const
    {
        const QJsonArray array = m_value.toArray();
        for (const QJsonValue& element : array)
            f(QJsonSource(element));
    }
    // f(QString key, const QJsonSource& value), in the object's (sorted) order.
    template <class F> void forEachMember(F&& f) const
    {
        const QJsonObject object = m_value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            f(it.key(), QJsonSource(it.value()));
    }
    QJsonSource member(QLatin1StringView key) const { return QJsonSource(m_value.toObject().value(key)); }

private:
    QJsonValue m_value {QJsonValue::Undefined};
};

} // namespace nimbrel
