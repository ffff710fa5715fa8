#pragma once
// The SQL text of a cursor's view: which records it holds (index, range,
// record filter), in which order, and the statements that move through it,
// read from it and write to it.

#include "Schema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace data {

class Statement;

// A name as an SQL identifier, in double quotes.
QString quoted(const QString &identifier);

// Range and filter as SQL with ?-parameters. A seek that already has a
// tighter bound on one side leaves the range's bound on that side out:
// SQLite uses only one lower (upper) bound of a row-value range to seek in
// the index, and the range start would make every move a scan from it.
enum class RangeSides { BothEnds, EndOnly, StartOnly };

// What decides which records a view holds and in which order.
struct ViewDef {
    QString table;                   // the SQL table
    QString indexName;               // empty: row id order
    QStringList keyColumns;          // of the index
    std::vector<FieldKind> keyKinds; // of the key columns, for typing bound values
    bool hasRange = false;
    QVariantList rangeStart, rangeEnd; // inclusive; fewer values than key columns bound a prefix
    bool filtered = false;
    QString filterColumn; // "column = value" while filtered
    QVariant filterValue;

    // "key" or "(key1, key2)" of the first n key columns.
    QString keyTuple(int n) const;
    // All key columns and the row id, the order of the view.
    QString keyTupleWithRowId() const;
    QString orderColumns(bool descending) const;
    QString condition(RangeSides sides = RangeSides::BothEnds) const;
    // Binds the parameters of condition() from `pos` on; `pos` ends after them.
    void bind(Statement &stmt, int &pos, RangeSides sides = RangeSides::BothEnds) const;
    // The first record of the view at or after (before, when descending)
    // what `where` admits: a move.
    QString moveSql(const QString &selectList, const QString &where, bool descending, RangeSides sides) const;
    // Row id and these columns of every record of the view, in order.
    QString rowsSql(const QStringList &columns) const;
    QString rowIdsSql() const;
    QString countSql() const;
    // Whether the record with the row id (?1) lies in the view.
    QString containsSql() const;
    // Index, range and record filter as one text: equal texts, equal views.
    QString key() const;
};

// "?" or "(?, ?)" for n values.
QString placeholders(int n);
// One record by its row id (?).
QString rowSql(const QString &table, const QString &selectList);
// One column of the records with `count` row ids (?1 .. ?count).
QString columnBlockSql(const QString &table, const QString &column, int count);
// The same with a second column read beside it.
QString columnBlockSql(const QString &table, const QString &column, const QString &beside, int count);
// A new record with these columns (the others get their defaults).
QString insertSql(const QString &table, const QStringList &columns);
// These columns of the record with a row id (the last parameter).
QString updateSql(const QString &table, const QStringList &columns);

} // namespace data
