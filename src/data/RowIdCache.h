#pragma once
// The row ids of the views a cursor read last, each valid while its file is
// unchanged: switching back and forth between two views reads neither
// again, and counting a view read before costs nothing.

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <vector>

namespace data {

class RowIdCache {
public:
    explicit RowIdCache(std::size_t capacity = 2) : m_capacity(capacity) {}

    // The row ids of the view while the file is at this change count; null
    // when they are not known.
    const std::vector<qint64> *find(const QString &view, qint64 fileChanges) const;
    // Keeps the row ids of a view; the one kept first makes room.
    void store(const QString &view, qint64 fileChanges, std::vector<qint64> ids);
    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        QString view;
        qint64 fileChanges;
        std::vector<qint64> ids;
    };
    std::size_t m_capacity;
    std::vector<Entry> m_entries;
};

} // namespace data
