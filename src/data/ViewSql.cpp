/*
 * Builds the SQL text for a cursor's view from a ViewDef, plus the plain row reads and writes that
 * use the table name alone. Every statement filters with condition() and sorts with
 * orderColumns(), so moves, full reads, counts and membership tests all see the same records in
 * the same order. Each ? in condition() is filled by bind(), which walks the same cases in the
 * same order. A statement with further parameters must have them bound after the ones bind()
 * fills.
 */
#include "ViewSql.h"

#include "Statement.h"

namespace data {

// Each double quote inside the name is doubled, so a"b becomes "a""b", which SQLite reads back as
// the name a"b.
QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

namespace {

// A single part stays bare, so a one-column key is compared as a plain value and not as a row
// value: {"?"} gives ?, while {"?", "?"} gives (?, ?).
QString parenthesized(const QStringList &parts)
{
    return parts.size() == 1 ? parts.first() : QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

QString placeholders(int n)
{
    return parenthesized(QStringList(n, QStringLiteral("?")));
}

// n must not exceed the number of key columns. With keys NAME and ORT, n = 1 gives "NAME", so a
// range with one value bounds only the first column.
QString ViewDef::keyTuple(int n) const
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << quoted(keyColumns[i]);
    return parenthesized(parts);
}

// The row id comes last, so the tuple names one record even when several records share the same
// key values.
QString ViewDef::keyTupleWithRowId() const
{
    QStringList parts;
    for (const QString &c : keyColumns)
        parts << quoted(c);
    parts << QStringLiteral("rowid");
    return parenthesized(parts);
}

// Every column takes the same direction, so a descending walk is the exact reverse of an ascending
// one. The row id at the end breaks ties between equal keys. With no index the key list is empty
// and the order is by row id alone.
QString ViewDef::orderColumns(bool descending) const
{
    QStringList cols;
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    for (const QString &k : keyColumns)
        cols << quoted(k) + dir;
    cols << QStringLiteral("rowid") + dir;
    return cols.join(QStringLiteral(", "));
}

// The row-value comparison (A, B) >= (?, ?) compares column by column. A side with no values, or
// one left out by `sides`, adds nothing. With no condition at all, "1" keeps "WHERE 1 AND ..."
// valid SQL.
QString ViewDef::condition(RangeSides sides) const
{
    QStringList conds;
    if (hasRange) {
        if (!rangeStart.isEmpty() && sides != RangeSides::EndOnly)
            conds << keyTuple(int(rangeStart.size())) + QStringLiteral(" >= ") + placeholders(int(rangeStart.size()));
        if (!rangeEnd.isEmpty() && sides != RangeSides::StartOnly)
            conds << keyTuple(int(rangeEnd.size())) + QStringLiteral(" <= ") + placeholders(int(rangeEnd.size()));
    }
    if (filtered && !filterColumn.isEmpty())
        conds << quoted(filterColumn) + QStringLiteral(" = ?");
    return conds.isEmpty() ? QStringLiteral("1") : conds.join(QStringLiteral(" AND "));
}

// This must test the same cases in the same order as condition(): range start values, range end
// values, then the filter value. Otherwise a value lands on the wrong ?.
void ViewDef::bind(Statement &stmt, int &pos, RangeSides sides) const
{
    auto bindKey = [&](const QVariantList &values) {
        for (int i = 0; i < values.size(); ++i) {
            QVariant v = values[i];
            // A value for an Integer key column is bound as a 64-bit number, so SQLite compares
            // number with number; the text "42" becomes 42. Null values, and columns with no known
            // kind, are bound as they are.
            if (size_t(i) < keyKinds.size() && keyKinds[size_t(i)] == FieldKind::Integer && !v.isNull())
                v = QVariant(v.toLongLong());
            stmt.bindValue(pos++, v);
        }
    };
    if (hasRange) {
        if (sides != RangeSides::EndOnly)
            bindKey(rangeStart);
        if (sides != RangeSides::StartOnly)
            bindKey(rangeEnd);
    }
    if (filtered && !filterColumn.isEmpty())
        stmt.bindValue(pos++, filterValue);
}

QString ViewDef::moveSql(const QString &selectList, const QString &where, bool descending, RangeSides sides) const
{
    // `where` is put in parentheses, so an OR inside it cannot escape the AND. Its parameters come
    // after those of condition().
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND (%4) ORDER BY %5 LIMIT 1")
        .arg(selectList, quoted(table), condition(sides), where, orderColumns(descending));
}

QString ViewDef::rowsSql(const QStringList &columns) const
{
    // The row id is result column 0 and the requested columns follow from 1 on, the offset
    // ViewReader adds to each column number.
    QStringList cols{QStringLiteral("rowid")};
    for (const QString &c : columns)
        cols << quoted(c);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
        .arg(cols.join(QStringLiteral(", ")), quoted(table), condition(), orderColumns(false));
}

QString ViewDef::rowIdsSql() const
{
    return QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3")
        .arg(quoted(table), condition(), orderColumns(false));
}

QString ViewDef::countSql() const
{
    return QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(quoted(table), condition());
}

QString ViewDef::containsSql() const
{
    return QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ? AND %2").arg(quoted(table), condition());
}

// Null range values are written as the empty-set sign, so they differ from the text of an actual
// value. For example, index IDX with range start {A}, range end {B} and no filter gives "IDX|A|B".
QString ViewDef::key() const
{
    QStringList parts{indexName};
    if (hasRange)
        for (const QVariantList *bound : {&rangeStart, &rangeEnd}) {
            QStringList values;
            for (const QVariant &v : *bound)
                values << (v.isNull() ? QStringLiteral("\u2205") : v.toString());
            parts << values.join(QLatin1Char(','));
        }
    if (filtered)
        parts << filterColumn << filterValue.toString();
    return parts.join(QLatin1Char('|'));
}

QString rowSql(const QString &table, const QString &selectList)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(selectList, quoted(table));
}

QString columnBlockSql(const QString &table, const QString &column, int count)
{
    // The row id is read alongside each value because IN without ORDER BY returns rows in no
    // promised order.
    return QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
        .arg(quoted(column), quoted(table), QStringList(count, QStringLiteral("?")).join(QLatin1Char(',')));
}

QString columnBlockSql(const QString &table, const QString &column, const QString &beside, int count)
{
    return QStringLiteral("SELECT rowid, %1, %2 FROM %3 WHERE rowid IN (%4)")
        .arg(quoted(column), quoted(beside), quoted(table),
             QStringList(count, QStringLiteral("?")).join(QLatin1Char(',')));
}

QString insertSql(const QString &table, const QStringList &columns)
{
    // With no columns, DEFAULT VALUES is used, because an empty column list is not valid SQL.
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table));
    QStringList cols;
    for (const QString &c : columns)
        cols << quoted(c);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(table), cols.join(QStringLiteral(", ")),
             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

QString updateSql(const QString &table, const QStringList &columns)
{
    QStringList sets;
    for (const QString &c : columns)
        sets << quoted(c) + QStringLiteral(" = ?");
    // The row id's ? comes after all the column values, so it is bound last.
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(table), sets.join(QStringLiteral(", ")));
}

} // namespace data
