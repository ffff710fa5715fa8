#pragma once
// Small helpers shared by the filter tests: rows for the category and link
// tables, and the marks as they are stored.

#include "TableRows.h"
#include "TempProgramDir.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace fixture {

// Category entries (id, name, sel).
inline void categories(const TempProgramDir &dir, const QString &table, const QList<QList<int>> &entries)
{
    TableRows rows(table);
    for (const QList<int> &e : entries)
        rows.add(category(table, e[0], QStringLiteral("%1 %2").arg(table).arg(e[0]), e[1]));
    rows.writeTo(dir);
}

inline void links(const TempProgramDir &dir, const QString &table, const QString &idField, int address,
                  const QList<int> &ids)
{
    TableRows rows(table);
    for (int id : ids)
        rows.add({{QStringLiteral("ADRE_ID"), address}, {idField, id}});
    if (!rows.isEmpty())
        rows.writeTo(dir);
}

inline void address(const TempProgramDir &dir, int id, const QVariant &plz, int type, int sel)
{
    TableRows(QStringLiteral("ADRE"))
        .add(::address(id, id + 1000, QStringLiteral("Adresse %1").arg(id), sel)
                 .with(QStringLiteral("ADRE_PLZ"), plz)
                 .with(QStringLiteral("ADRE_TYP"), type))
        .writeTo(dir);
}

} // namespace fixture
