#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace nimbrel {

// The last answers that came with a strong ETag, kept to ask again with
// If-None-Match: an unchanged answer (a whole booking list, reloaded at every
// live booking event) then comes back as 304 with no body and is taken from
// here. Bounded by entries and bytes; the least recently used goes first.
class ConditionalCache {
public:
    struct Entry {
        QByteArray etag;
        QByteArray contentType;
        QByteArray body;
    };

    explicit ConditionalCache(qsizetype maxEntries = 16, qsizetype maxBytes = qsizetype(32) * 1024 * 1024);

    // The entry for `key`, now the most recently used; null when there is none.
    const Entry* find(const QString& key);
    // Keeps `entry` for `key`, replacing what was there. A weak tag ("W/…"),
    // an empty one or a body larger than the whole budget is not kept.
    void store(const QString& key, Entry entry);
    void remove(const QString& key);
    void clear();

    qsizetype size() const { return m_items.size(); }
    qsizetype bytes() const { return m_bytes; }

private:
    struct Item {
        QString key;
        Entry entry;
    };
    void _trim();

    QList<Item> m_items; // most recently used first
    qsizetype m_maxEntries;
    qsizetype m_maxBytes;
    qsizetype m_bytes = 0;
};

} // namespace nimbrel
