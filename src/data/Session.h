#pragma once
// The database session: resolves a database name ("Tourbuch") to a
// directory and hands out one SQLite connection per table file, shared by
// every cursor on that file.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;

namespace data {

class Connection;

class Session {
public:
    static Session &instance();

    // Binds a database name to the directory of its table files.
    void setAlias(const QString &databaseName, const QString &directory);

    // The full path of a table's file: "ADRE" and "ADRE.FFD" both name
    // <dir>/ADRE.FFD. Throws when the database name is unknown.
    QString tableFilePath(const QString &databaseName, const QString &tableName) const;

    // The shared connection of a table file; opens it on first use. Never
    // creates the file: a missing or invalid file is an error.
    std::shared_ptr<Connection> connect(const QString &filePath, const QString &tableName);

    // Every table file is checked for damage when it is first opened in
    // this run (set after a run that did not end cleanly). A damaged file is
    // refused.
    void setCheckOnFirstOpen(bool on) { m_checkOnFirstOpen = on; }
    bool checkOnFirstOpen() const { return m_checkOnFirstOpen; }

    // A table file found damaged in this run (by a check or by reading it)
    // takes no more changes; `message` is the German damage message.
    void markDamaged(const QString &filePath, const QString &message);
    // The damage message of a file marked damaged, else empty.
    QString damage(const QString &filePath) const;
    void forgetDamage() { m_damaged.clear(); }

private:
    Session() = default;
    bool m_checkOnFirstOpen = false;
    QSet<QString> m_checked;                                 // canonical paths checked this run
    QHash<QString, QString> m_damaged;                       // canonical path -> damage message
    QHash<QString, QString> m_aliases;                       // upper-case name -> dir
    QHash<QString, std::weak_ptr<Connection>> m_connections; // canonical path -> connection
};

// One open SQLite database file.
class Connection {
public:
    Connection(sqlite3 *db, QString filePath);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }
    const QString &filePath() const { return m_path; }

    void exec(const QString &sql);

    // Nested use is allowed: only the outermost level commits or rolls back.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

private:
    sqlite3 *m_db;
    QString m_path;
    int m_depth = 0;
    bool m_failed = false;
};

// Commits on commit(), rolls back when left without it (also by an exception).
class Transaction {
public:
    explicit Transaction(Connection &c) : m_c(c) { m_c.begin(); }
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &m_c;
    bool m_done = false;
};

// Message text of the last SQLite error on a handle.
QString sqliteMessage(sqlite3 *db);

// The last SQLite error on a handle as a German sentence, SQLite's own
// words in parentheses: "Der Datenträger ist voll. (database or disk is full)".
QString sqliteFailure(sqlite3 *db);
// The German sentence for a result code (extended codes are understood) and
// the system's error number of the failed file operation, 0 when unknown.
QString sqliteFailureText(int resultCode, int systemErrno);
// Whether the last error on a handle means a damaged file.
bool isDamage(sqlite3 *db);

// What SQLite's own check finds wrong in a database file, at most `limit`
// lines; empty when the file is sound. `thorough` also compares every index
// with its table (integrity_check); otherwise only the structure of the
// file is read (quick_check).
QStringList findDamage(sqlite3 *db, bool thorough, int limit);

// "Die Tabelle "ADRE" ist beschädigt ..." with the first finding.
QString damagedTableMessage(const QString &tableName, const QString &filePath, const QString &finding);

} // namespace data

namespace data {
struct TableDef;
// Makes a new table file with the table and its indexes. Refuses to touch
// an existing file. Only tools and tests create tables; the program never does.
void createTableFile(const QString &filePath, const TableDef &table);
} // namespace data
