#pragma once
// Key values in SQLite's order, so the cursor can compare keys without a
// query.

#include "Schema.h"

#include <QVariant>
#include <vector>

namespace data {

// SQLite's order of key values: null, numbers, text (by UTF-8 bytes), blobs.
// Negative, zero or positive.
int compareValues(const QVariant &a, const QVariant &b);

// Which of two bounds "key >= a" and "key >= b" is looser: negative when a
// admits more. On an equal common prefix the longer bound is the tighter one.
int compareKeys(const QVariantList &a, const QVariantList &b);

// Search values as the key columns store them: whole numbers for integer
// fields (a text that is none stays as it is), text for the others.
QVariantList typedKey(const std::vector<FieldKind> &keyKinds, const QVariantList &values);

// The values up to the first null: what a key buffer searches for.
QVariantList leadingSet(const QVariantList &buffer);

} // namespace data
