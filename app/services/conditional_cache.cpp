#include "conditional_cache.h"

namespace nimbrel {

namespace {

qsizetype weight(const ConditionalCache::Entry& e)
{
    return e.body.size() + e.etag.size() + e.contentType.size();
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
    remove(key);
    const bool strong = entry.etag.size() >= 2 && entry.etag.startsWith('"') && entry.etag.endsWith('"');
    if (!strong || weight(entry) > m_maxBytes)
        return;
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
