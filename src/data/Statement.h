#pragma once
// A prepared SQLite statement that owns its handle. A failed prepare, bind
// or step throws DatabaseError; the user of the statement says what the
// message names (its table, its file), SQLite's own words follow in
// parentheses.

#include "DatabaseError.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

class Connection;

struct StatementFinalizer {
    void operator()(sqlite3_stmt *stmt) const;
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

class Statement {
public:
    // Makes the error of a failed call from the connection's last error.
    using Failure = std::function<DatabaseError(sqlite3 *db)>;
    // A kept statement is prepared once and stepped many times.
    enum class Use { Once, Kept };

    Statement(sqlite3 *db, const QString &sql, Failure failure, Use use = Use::Once);
    // Errors name the connection's file and the statement's text.
    Statement(Connection &connection, const QString &sql);
    Statement(Statement &&) noexcept = default;
    Statement &operator=(Statement &&) noexcept = default;

    sqlite3_stmt *handle() const { return m_stmt.get(); }

    // Parameters count from 1, as in SQLite.
    void bindNull(int parameter);
    void bindInteger(int parameter, std::int64_t value);
    void bindText(int parameter, const QString &value);
    void bindBlob(int parameter, const QByteArray &value);
    // By the value's type: numbers as integers or reals, bytes as a blob,
    // anything else as text; an invalid or null value as NULL.
    void bindValue(int parameter, const QVariant &value);

    // True while there is a row to read.
    bool step();
    // Runs a statement that returns no rows, then makes it ready for reuse.
    void execute();
    // Ends the current use: the statement holds no read lock afterwards.
    void reset();

    // Columns count from 0.
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    // The value as an integer field reads it: null gives 0, a real loses
    // its fraction, a text must hold a whole number (nothing otherwise).
    std::optional<int> wholeNumber(int column) const;
    // The stored value: qlonglong, double, QString, QByteArray or null.
    QVariant value(int column) const;
    // The storage class of the value: "INTEGER", "TEXT", "BLOB", "REAL" or "NULL".
    QString storageClass(int column) const;

    // Virtual machine steps since the last call.
    quint64 takeMachineSteps();

    [[noreturn]] void fail() const;

private:
    void check(int resultCode) const;

    sqlite3 *m_db;
    StatementHandle m_stmt;
    Failure m_failure;
};

// Resets a statement when a use of it ends, also by an exception, so a
// kept statement holds no read lock between uses.
class StatementUse {
public:
    explicit StatementUse(Statement &statement) : m_statement(statement) {}
    ~StatementUse() { m_statement.reset(); }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    Statement &m_statement;
};

} // namespace data
