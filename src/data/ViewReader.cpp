#include "ViewReader.h"

#include "Session.h"
#include "TableImpl.h"

#include <QVariant>
#include <sqlite3.h>

namespace data {

ViewReader::ViewReader(const Table &table, const QStringList &columns) : m_columns(int(columns.size()))
{
    table.requireActive("ViewReader");
    const QString sql = table.m_d->view.rowsSql(table.fieldNames(columns));
    // A statement of its own, not one of the cursor's cached ones: the
    // cursor may move while a reader is open.
    m_statement = std::make_unique<Statement>(table.m_d->conn->handle(), sql,
                                              table.m_d->sqlFailure(QStringLiteral("Lesen")));
    m_stmt = m_statement->handle();
    ++table.m_d->statementCount;
    int pos = 1;
    table.m_d->view.bind(*m_statement, pos);
}

ViewReader::~ViewReader() = default;

bool ViewReader::next()
{
    if (m_done)
        return false;
    m_done = true;
    if (m_statement->step()) {
        m_done = false;
        return true;
    }
    // Ends the read at once, so the file is not held for the reader's life.
    m_statement->reset();
    return false;
}

qint64 ViewReader::rowId() const
{
    return sqlite3_column_int64(m_stmt, 0);
}

bool ViewReader::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column + 1) == SQLITE_NULL;
}

QByteArrayView ViewReader::utf8(int column) const
{
    const int col = column + 1;
    const char *bytes = nullptr;
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL:
        return QByteArrayView();
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        m_number = text(column).toUtf8();
        return m_number;
    case SQLITE_BLOB:
        bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, col));
        break;
    default:
        bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        break;
    }
    return QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, col));
}

QString ViewReader::text(int column) const
{
    const int col = column + 1;
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_INTEGER:
        return QString::number(qlonglong(sqlite3_column_int64(m_stmt, col)));
    case SQLITE_FLOAT:
        // As a stored value would show it anywhere else.
        return QVariant(sqlite3_column_double(m_stmt, col)).toString();
    default:
        return QString::fromUtf8(utf8(column));
    }
}

} // namespace data
