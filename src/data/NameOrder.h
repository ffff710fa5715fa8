#pragma once
#include <QCollatorSortKey>
#include <QString>

namespace data {

// The order of address names: German, locale-aware and case-insensitive,
// fixed to one locale so the stored order never depends on the user's.
// Negative when a sorts before b, 0 when equal, positive after.
int compareNames(const QString &a, const QString &b);

// A key that orders like compareNames, for sorting many names: comparing
// two keys is far cheaper than comparing the names.
QCollatorSortKey nameSortKey(const QString &name);

inline bool nameSortsBefore(const QString &name, const QString &key)
{
    return compareNames(name, key) < 0;
}

} // namespace data
