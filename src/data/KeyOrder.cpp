/*
 * Orders QVariant key values first by rank (null, number, text, bytes) and then within the rank.
 * On this it builds a comparison of key lists and two helpers that shape search values.
 */
#include "KeyOrder.h"

#include <QByteArray>
#include <cstring>

namespace data {

int compareValues(const QVariant &a, const QVariant &b)
{
    auto rank = [](const QVariant &v) {
        if (v.isNull())
            return 0;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
        case QMetaType::Double:
            return 1;
        case QMetaType::QByteArray:
            return 3;
        default:
            return 2;
        }
    };
    // Different ranks decide alone: 3 sorts before "3", and null sorts before both.
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 2 || ra == 3) {
        const QByteArray x = ra == 2 ? a.toString().toUtf8() : a.toByteArray();
        const QByteArray y = ra == 2 ? b.toString().toUtf8() : b.toByteArray();
        // Bytes are compared up to the shorter length, then the shorter value comes first, so "ab"
        // sorts before "abc".
        const int c = std::memcmp(x.constData(), y.constData(), size_t(qMin(x.size(), y.size())));
        return c != 0 ? (c < 0 ? -1 : 1) : (x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0));
    }
    return 0;
}

int compareKeys(const QVariantList &a, const QVariantList &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (const int c = compareValues(a[i], b[i]))
            return c;
    // With equal common values, [5] against [5, "x"] gives -1, because the shorter bound admits
    // more.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

QVariantList typedKey(const std::vector<FieldKind> &keyKinds, const QVariantList &values)
{
    QVariantList out;
    // Stops at the shorter of the two lists. Kinds [Integer, String] with values ["42", 7] give
    // [42, "7"], and "x" for the integer stays "x".
    for (qsizetype i = 0; i < values.size() && size_t(i) < keyKinds.size(); ++i) {
        QVariant v = values[i];
        const bool integer = keyKinds[size_t(i)] == FieldKind::Integer;
        if (integer && !v.isNull()) {
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            v = ok ? QVariant(n) : v;
        } else if (!integer && !v.isNull()) {
            v = QVariant(v.toString());
        }
        out << v;
    }
    return out;
}

QVariantList leadingSet(const QVariantList &buffer)
{
    QVariantList out;
    // [1, "a", null, 3] gives [1, "a"]; a leading null gives an empty list.
    for (const QVariant &v : buffer) {
        if (v.isNull())
            break;
        out << v;
    }
    return out;
}

} // namespace data
