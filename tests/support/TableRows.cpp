/*
 * Builds test records whose column names come from the schema and writes a TableRows set into a
 * table file. The row builders look up names by column enum position or, for link and note, take
 * the first two columns, so tests never spell them out. writeTo opens a connection to the table's
 * file in the directory and inserts each row with its own parameterised statement that names only
 * that row's columns. All the inserts share one transaction, committed at the end.
 */
#include "TableRows.h"

#include "data/Schema.h"
#include "data/Session.h"
#include "data/Statement.h"


TableRows &TableRows::values(std::initializer_list<QVariant> values)
{
    // Values pair with m_columns by position: columns {A, B} and values {1, "x"} give the row A=1,
    // B="x". A count mismatch trips the assert in debug builds.
    Q_ASSERT(qsizetype(values.size()) == m_columns.size());
    Row row;
    qsizetype column = 0;
    for (const QVariant &value : values)
        row.with(m_columns[column++], value);
    return add(std::move(row));
}

void TableRows::writeTo(const TempProgramDir &dir) const
{
    const QString table = data::tableNameOf(m_table);
    auto conn = data::Session::instance().connect(dir.file(table + QLatin1String(data::tableFileExtension)), table);
    data::Transaction tx(*conn);
    for (const Row &row : m_rows) {
        QStringList columns, parameters;
        // Rows may name different columns, so the INSERT is built per row, and the columns it
        // leaves out stay NULL.
        for (const auto &[column, value] : row.values()) {
            columns << column;
            parameters << QStringLiteral("?");
        }
        data::Statement insert(
            *conn, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, columns.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", "))));
        int parameter = 0;
        // This walks the row in the same order as the loop above, so the nth placeholder gets the
        // nth column's value; binding starts at 1.
        for (const auto &[column, value] : row.values())
            insert.bindValue(++parameter, value);
        insert.execute();
    }
    // Reached only if every insert returned, so all rows arrive in this single commit.
    tx.commit();
}

Row address(int id, int ref, const QString &name, int sel)
{
    using C = data::AddressColumn;
    return {{data::columnName(C::Id), id},
            {data::columnName(C::Ref), ref},
            {data::columnName(C::Name), name},
            {data::columnName(C::Sel), sel}};
}

Row address(int id, int ref, const QString &name, int sel, const QVariant &memo, int studio, int band, int label)
{
    using C = data::AddressColumn;
    // The memo and the three keys are appended after the four columns of the short form.
    return address(id, ref, name, sel)
        .with(data::columnName(C::Memo), memo)
        .with(data::columnName(C::Studio), studio)
        .with(data::columnName(C::Band), band)
        .with(data::columnName(C::Label), label);
}

Row category(const QString &table, int id, const QString &name, int sel)
{
    using C = data::CategoryColumn;
    const auto &columns = data::tableDef(table).columns;
    return {{columns[int(C::Id)].name, id}, {columns[int(C::Name)].name, name}, {columns[int(C::Sel)].name, sel}};
}

Row link(const QString &table, const QVariant &address, const QVariant &entry)
{
    const auto &columns = data::tableDef(table).columns;
    return {{columns[0].name, address}, {columns[1].name, entry}};
}

Row note(int ref, const QVariant &memo)
{
    const auto &columns = data::tableDef(QStringLiteral("NOTE")).columns;
    return {{columns[0].name, ref}, {columns[1].name, memo}};
}

Row related(const QString &table, int id, const QString &name, const QVariant &text, const QVariant &picture,
            const QString &caption)
{
    using C = data::RelatedColumn;
    const auto &columns = data::tableDef(table).columns;
    return {{columns[int(C::Id)].name, id},
            {columns[int(C::Name)].name, name},
            {columns[int(C::Text)].name, text},
            {columns[int(C::Picture)].name, picture},
            {columns[int(C::Caption)].name, caption}};
}
