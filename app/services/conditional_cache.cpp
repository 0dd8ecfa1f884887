/*
 * Keeps answers in a list ordered by use: find moves a hit to the front, store prepends, and _trim
 * drops from the back until both limits hold. m_bytes is the running sum of weight() over the
 * list, so a change to an entry takes its old weight off and adds the new one. Records are matched
 * by tag as well as key, which keeps them from being paired with a different body.
 */
#include "conditional_cache.h"

namespace nimbrel {

namespace {

qsizetype weight(const ConditionalCache::Entry& e)
{
    return e.body.size() + e.etag.size() + e.contentType.size() + e.recordBytes;
}

} // namespace

ConditionalCache::ConditionalCache(qsizetype maxEntries, qsizetype maxBytes)
    : m_maxEntries(maxEntries)
    , m_maxBytes(maxBytes)
{
}

const ConditionalCache::Entry* ConditionalCache::find(const QString& key)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).key == key) {
            if (i > 0)
                m_items.move(i, 0);
            return &m_items.first().entry;
        }
    }
    return nullptr;
}

void ConditionalCache::store(const QString& key, Entry entry)
{
    // The same strong tag is the same bytes: what was read from them stays.
    for (const Item& item : m_items) {
        // Records the caller supplies win over the ones already kept.
        if (item.key == key && item.entry.etag == entry.etag && !entry.records.has_value()) {
            entry.records = item.entry.records;
            entry.recordBytes = item.entry.recordBytes;
        }
    }
    // Removing first gives the old bytes back, and an entry refused below still displaces the
    // outdated one.
    remove(key);
    // The length check stops a lone quote from counting as both the opening and the closing one.
    const bool strong = entry.etag.size() >= 2 && entry.etag.startsWith('"') && entry.etag.endsWith('"');
    if (!strong || weight(entry) > m_maxBytes)
        return;
    // Weighed before the move empties the entry.
    m_bytes += weight(entry);
    m_items.prepend(Item {key, std::move(entry)});
    _trim();
}

void ConditionalCache::remove(const QString& key)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).key == key) {
            m_bytes -= weight(m_items.at(i).entry);
            m_items.removeAt(i);
            return;
        }
    }
}

std::any ConditionalCache::records(const QString& key, const QByteArray& etag) const
{
    if (etag.isEmpty())
        return {};
    for (const Item& item : m_items) {
        if (item.key == key)
            return item.entry.etag == etag ? item.entry.records : std::any();
    }
    return {};
}

void ConditionalCache::keepRecords(const QString& key, const QByteArray& etag, std::any records, qsizetype bytes)
{
    if (etag.isEmpty())
        return;
    for (Item& item : m_items) {
        if (item.key != key)
            continue;
        if (item.entry.etag != etag)
            return;
        // The old weight must come off before recordBytes changes, or the total would drift.
        m_bytes -= weight(item.entry);
        item.entry.records = std::move(records);
        item.entry.recordBytes = bytes;
        m_bytes += weight(item.entry);
        _trim();
        return;
    }
}

void ConditionalCache::clear()
{
    m_items.clear();
    m_bytes = 0;
}

void ConditionalCache::_trim()
{
    while (!m_items.isEmpty() && (m_items.size() > m_maxEntries || m_bytes > m_maxBytes)) {
        m_bytes -= weight(m_items.last().entry);
        m_items.removeLast();
    }
}

} // namespace nimbrel
