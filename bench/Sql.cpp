/*
 * Thin RAII wrappers over the SQLite C API: SqlDatabase owns a connection it opened or borrows a
 * handle it leaves open, and SqlStatement prepares, binds, steps and finalizes one statement on a
 * handle it does not own. Every failure is thrown as SqlError carrying up to 60 characters of the
 * SQL or file name and SQLite's message. Text parameters are bound without copying, so the
 * statement keeps their UTF-8 bytes itself.
 */
#include "Sql.h"

#include <QFile>
#include <sqlite3.h>
#include <utility>

namespace bench {

namespace {

// The message is the connection's latest error, so this must be called right after the failing
// call.
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw SqlError((what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

} // namespace

SqlDatabase::SqlDatabase(const QString &file)
{
    // Without SQLITE_OPEN_CREATE a missing file fails here instead of being created.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        // SQLite may hand back a handle even when opening fails, so it is closed once its message
        // has been read.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqlError((file + QStringLiteral(": ") + message).toStdString());
    }
    // The program's own connections may hold the file for a moment.
    sqlite3_busy_timeout(m_db, 5000);
}

SqlDatabase SqlDatabase::borrow(sqlite3 *handle)
{
    return SqlDatabase(handle, false);
}

// The moved-from object is left with a null handle, so its destructor closes nothing.
SqlDatabase::SqlDatabase(SqlDatabase &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_owned(other.m_owned)
{
}

SqlDatabase::~SqlDatabase()
{
    // Borrowed handles stay open for their owner.
    if (m_owned && m_db)
        sqlite3_close_v2(m_db);
}

void SqlDatabase::exec(const QString &sql)
{
    char *error = nullptr;
    // SQLite allocates the error text, so it is freed with sqlite3_free once copied.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        throw SqlError((sql.left(60) + QStringLiteral(": ") + message).toStdString());
    }
}

qint64 SqlDatabase::queryInt(const QString &sql)
{
    SqlStatement statement(m_db, sql);
    // -1 when there is no row, which cannot be told apart from a stored -1.
    return statement.step() ? statement.integer(0) : -1;
}

SqlStatement::SqlStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(db, sql.left(60));
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqlStatement::bind(int position, qint64 value)
{
    sqlite3_bind_int64(m_stmt, position, value);
}

void SqlStatement::bind(int position, const QString &value)
{
    // SQLITE_STATIC lets SQLite use the bytes without copying, so they are kept in a member slot;
    // positions 1 to 4 each have their own slot.
    QByteArray &text = m_boundText[(position - 1) % 4];
    text = value.toUtf8();
    sqlite3_bind_text(m_stmt, position, text.constData(), int(text.size()), SQLITE_STATIC);
}

bool SqlStatement::step()
{
    // SQLITE_ROW gives true, SQLITE_DONE false, and any other code throws.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail(m_db, QString::fromUtf8(sqlite3_sql(m_stmt)).left(60));
    return false;
}

void SqlStatement::reset()
{
    // Resetting keeps the bindings; the next bind replaces them one by one.
    sqlite3_reset(m_stmt);
}

qint64 SqlStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString SqlStatement::text(int column) const
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                             sqlite3_column_bytes(m_stmt, column));
}

} // namespace bench
