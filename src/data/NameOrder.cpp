#include "NameOrder.h"

#include <QCollator>

namespace data {

namespace {

const QCollator &nameCollator()
{
    // One collator per thread: QCollator is not thread-safe and costly to build.
    thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

} // namespace

int compareNames(const QString &a, const QString &b)
{
    return nameCollator().compare(a, b);
}

QCollatorSortKey nameSortKey(const QString &name)
{
    return nameCollator().sortKey(name);
}

} // namespace data
