/*
 * Wraps one prepared SQLite statement on a data::Connection. The constructor compiles the SQL, the
 * bind methods fill parameters, step advances row by row, the column accessors read the current
 * row, and the destructor finalizes. Every SQLite failure is turned into a data::DatabaseError
 * that names the table file, the SQL and SQLite's own message. The usual order is to bind, step
 * until false (or call execute), then reset before binding again.
 */
#include "Statement.h"

#include "data/DatabaseError.h"
#include "data/Session.h"

#include <QDir>
#include <sqlite3.h>

namespace tourbuchdb {

Statement::Statement(data::Connection &connection, const QString &sql) : m_connection(connection)
{
    const QByteArray utf8 = sql.toUtf8();
    // The SQL goes in as UTF-8 with its exact byte length. Because the tail pointer is nullptr,
    // only the first statement in the text is compiled.
    if (sqlite3_prepare_v2(connection.handle(), utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail(sql);
}

Statement::~Statement()
{
    // Finalizing a null handle is a harmless no-op in SQLite.
    sqlite3_finalize(m_stmt);
}

// Always throws, which is why step needs no return after its final call here.
void Statement::fail(const QString &what) const
{
    throw data::DatabaseError(QStringLiteral("Fehler in der Tabellendatei \"%1\" bei \"%2\": %3")
                                  .arg(QDir::toNativeSeparators(m_connection.filePath()), what,
                                       data::sqliteFailure(m_connection.handle())));
}

void Statement::bindNull(int parameter)
{
    if (sqlite3_bind_null(m_stmt, parameter) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_sql(m_stmt)));
}

void Statement::bindInteger(int parameter, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, parameter, value) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_sql(m_stmt)));
}

void Statement::bindText(int parameter, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because utf8 is destroyed
    // when this method returns.
    if (sqlite3_bind_text(m_stmt, parameter, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_sql(m_stmt)));
}

void Statement::bindBlob(int parameter, const QByteArray &value)
{
    // The blob is copied as well, so later changes to the caller's array do not affect the bound
    // value.
    if (sqlite3_bind_blob(m_stmt, parameter, value.constData(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_sql(m_stmt)));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    // Returns true for each row and false once at the end. Any other code, such as busy or a
    // constraint violation, throws.
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(QString::fromUtf8(sqlite3_sql(m_stmt)));
}

void Statement::execute()
{
    // Runs statements whose rows are not needed, such as an INSERT, then leaves the statement
    // ready to run again.
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Every parameter goes back to NULL, so values must be bound again before each run.
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::text(int column) const
{
    const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The length comes from column_bytes and is read after column_text, so text containing NUL
    // characters stays whole. A NULL column yields an empty string.
    return QString::fromUtf8(chars, sqlite3_column_bytes(m_stmt, column));
}

QByteArray Statement::blob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    // A NULL or empty blob gives an empty array.
    return QByteArray(bytes, sqlite3_column_bytes(m_stmt, column));
}

QString Statement::storageClass(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return QStringLiteral("INTEGER");
    case SQLITE_FLOAT: return QStringLiteral("REAL");
    case SQLITE_TEXT: return QStringLiteral("TEXT");
    case SQLITE_BLOB: return QStringLiteral("BLOB");
    // The default case covers SQLITE_NULL.
    default: return QStringLiteral("NULL");
    }
}

} // namespace tourbuchdb
