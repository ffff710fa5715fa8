/*
 * Wraps one SQLite prepared statement. The constructor prepares the SQL, the bind calls fill
 * numbered parameters, step walks the result rows, the column readers read the current row, and
 * reset ends one use so a kept statement can run again. Every SQLite call that reports an error
 * goes through check or fail, which throw the DatabaseError that the statement's Failure function
 * builds from the connection's last error, so callers never test result codes.
 */
#include "Statement.h"

#include "Session.h"
#include "WholeNumber.h"

#include <QDir>
#include <sqlite3.h>

namespace data {

void StatementFinalizer::operator()(sqlite3_stmt *stmt) const
{
    sqlite3_finalize(stmt);
}

Statement::Statement(sqlite3 *db, const QString &sql, Failure failure, Use use)
    : m_db(db),
      m_failure(std::move(failure))
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // A kept statement is prepared with SQLITE_PREPARE_PERSISTENT, SQLite's hint that it will be
    // reused many times; with a null tail pointer, any text after the first statement is ignored.
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()),
                                      use == Use::Kept ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
    m_stmt.reset(stmt);
    // SQLite reports success with a null handle for text that holds no statement, such as an empty
    // string or only a comment; that case throws as well, so a constructed Statement always has a
    // handle.
    if (rc != SQLITE_OK || !stmt)
        fail();
}

// The lambda holds a reference to the connection and a copy of the SQL, and builds its message
// only on failure, so the connection must outlive the statement.
Statement::Statement(Connection &connection, const QString &sql)
    : Statement(connection.handle(), sql, [&connection, sql](sqlite3 *db) {
          return DatabaseError(QStringLiteral("Fehler in der Tabellendatei \"%1\" bei \"%2\": %3")
                                   .arg(QDir::toNativeSeparators(connection.filePath()), sql, sqliteFailure(db)));
      })
{
}

void Statement::fail() const
{
    throw m_failure(m_db);
}

void Statement::check(int resultCode) const
{
    if (resultCode != SQLITE_OK)
        fail();
}

void Statement::bindNull(int parameter)
{
    check(sqlite3_bind_null(m_stmt.get(), parameter));
}

void Statement::bindInteger(int parameter, std::int64_t value)
{
    check(sqlite3_bind_int64(m_stmt.get(), parameter, value));
}

void Statement::bindText(int parameter, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, which is needed because utf8
    // dies at the end of this call.
    check(sqlite3_bind_text64(m_stmt.get(), parameter, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
}

void Statement::bindBlob(int parameter, const QByteArray &value)
{
    check(sqlite3_bind_blob64(m_stmt.get(), parameter, value.constData(), sqlite3_uint64(value.size()),
                              SQLITE_TRANSIENT));
}

void Statement::bindValue(int parameter, const QVariant &value)
{
    // Invalid and null variants bind NULL before the type switch, so they never reach a numeric or
    // text bind.
    if (!value.isValid() || value.isNull()) {
        bindNull(parameter);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        bindInteger(parameter, value.toLongLong());
        break;
    case QMetaType::Double:
        check(sqlite3_bind_double(m_stmt.get(), parameter, value.toDouble()));
        break;
    case QMetaType::QByteArray:
        bindBlob(parameter, value.toByteArray());
        break;
    default:
        bindText(parameter, value.toString());
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail();
}

void Statement::execute()
{
    while (step()) {
    }
    // The reset comes only after the last row, leaving a kept statement ready to be bound and run
    // again.
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_stmt.get());
    // Clearing the bindings makes any parameter left unbound on the next use NULL rather than its
    // previous value.
    sqlite3_clear_bindings(m_stmt.get());
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt.get(), column);
}

QString Statement::text(int column) const
{
    // The pointer is taken before the byte count, the order SQLite needs for the count to be the
    // UTF-8 length; a NULL column gives a null pointer and 0 bytes, so an empty QString.
    const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt.get(), column));
    return QString::fromUtf8(chars, sqlite3_column_bytes(m_stmt.get(), column));
}

QByteArray Statement::blob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt.get(), column));
    return QByteArray(bytes, sqlite3_column_bytes(m_stmt.get(), column));
}

std::optional<int> Statement::wholeNumber(int column) const
{
    sqlite3_stmt *stmt = m_stmt.get();
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        return int(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        // A real is truncated toward zero: 3.9 gives 3, -3.9 gives -3.
        return int(sqlite3_column_double(stmt, column));
    default:
        break;
    }
    const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return data::wholeNumber(QByteArrayView(chars, sqlite3_column_bytes(stmt, column)));
}

QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt.get(), column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(integer(column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt.get(), column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB:
        return QVariant(blob(column));
    default:
        return QVariant();
    }
}

QString Statement::storageClass(int column) const
{
    switch (sqlite3_column_type(m_stmt.get(), column)) {
    case SQLITE_INTEGER:
        return QStringLiteral("INTEGER");
    case SQLITE_FLOAT:
        return QStringLiteral("REAL");
    case SQLITE_TEXT:
        return QStringLiteral("TEXT");
    case SQLITE_BLOB:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("NULL");
    }
}

quint64 Statement::takeMachineSteps()
{
    // The reset flag 1 zeroes SQLite's counter after reading it, so each call reports only the
    // steps since the previous call.
    return quint64(sqlite3_stmt_status(m_stmt.get(), SQLITE_STMTSTATUS_VM_STEP, 1));
}

} // namespace data
