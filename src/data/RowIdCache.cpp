/*
 * Keeps at most capacity entries in storing order; find scans them all and returns the first with
 * a matching view and change count.
 */
#include "RowIdCache.h"

namespace data {

const std::vector<qint64> *RowIdCache::find(const QString &view, qint64 fileChanges) const
{
    for (const Entry &e : m_entries)
        if (e.view == view && e.fileChanges == fileChanges)
            return &e.ids;
    return nullptr;
}

void RowIdCache::store(const QString &view, qint64 fileChanges, std::vector<qint64> ids)
{
    if (m_capacity == 0)
        return;
    // With capacity 2, storing C after A and B drops A; with capacity 0, nothing is kept.
    if (m_entries.size() >= m_capacity)
        m_entries.erase(m_entries.begin());
    m_entries.push_back({view, fileChanges, std::move(ids)});
}

} // namespace data
