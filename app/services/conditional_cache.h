#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <any>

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
        // What the body was read into, when its reader kept it (see
        // keepRecords), and about how many bytes that takes.
        std::any records;
        qsizetype recordBytes = 0;
    };

    explicit ConditionalCache(qsizetype maxEntries = 16, qsizetype maxBytes = qsizetype(32) * 1024 * 1024);

    // The entry for `key`, now the most recently used; null when there is none.
    const Entry* find(const QString& key);
    // Keeps `entry` for `key`, replacing what was there (the records read
    // from it stay when the tag is the same). A weak tag ("W/…"), an empty
    // one or a body larger than the whole budget is not kept.
    void store(const QString& key, Entry entry);
    void remove(const QString& key);

    // The records read from the answer kept for `key` while that answer
    // still has `etag` (the answer a 304 or an identical 200 stands for):
    // an unchanged list is then not read again. Empty when there are none.
    // Does not change which entry is the most recently used.
    std::any records(const QString& key, const QByteArray& etag) const;
    // Keeps them beside that answer, counted in the budget as `bytes`; does
    // nothing when the answer for `key` is no longer the one with `etag`.
    void keepRecords(const QString& key, const QByteArray& etag, std::any records, qsizetype bytes);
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
