/*
 * Opens SQLite table files through the Session singleton, shares one Connection per file, and
 * turns SQLite result codes into German messages. setAlias maps database names to directories, and
 * tableFilePath resolves a table file inside one. connect() keys each file by its canonical path
 * and keeps only weak references, so a file closes once the last holder drops its Connection. On
 * opening it checks the file, reads sqlite_master, may run one integrity check per file and
 * session, and then holds an exclusive lock. Connection counts nested transactions so that only
 * the outermost level runs BEGIN, COMMIT or ROLLBACK; Transaction rolls back one level unless it
 * was committed.
 */
#include "Session.h"
#include "SafetyCopy.h"

#include "DatabaseError.h"
#include "Schema.h"
#include "Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sqlite3.h>
#include <sys/statvfs.h>

namespace data {

QString sqliteMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unbekannter Fehler");
}

QString sqliteFailureText(int resultCode, int systemErrno)
{
    // ENOSPC is a full disk and EDQUOT a full quota. EACCES, EPERM and EROFS are all treated as
    // missing write rights.
    const bool full = systemErrno == ENOSPC || systemErrno == EDQUOT;
    const bool denied = systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS;
    // The two extended read-only codes are matched whole first. Masking with 0xff would fold them
    // into plain SQLITE_READONLY and lose the more precise text.
    switch (resultCode) {
    case SQLITE_READONLY_ROLLBACK:
        return QStringLiteral("Ein unterbrochener Schreibvorgang muss zurückgenommen werden; dazu braucht das "
                              "Programm Schreibrechte für die Datei und ihr Verzeichnis.");
    case SQLITE_READONLY_DIRECTORY:
        return QStringLiteral("Das Verzeichnis der Datei ist schreibgeschützt.");
    default:
        break;
    }
    if (full) // also a full inode table, which SQLite reports as "cannot open"
        return QStringLiteral("Der Datenträger ist voll.");
    // The low byte is the primary result code, so an extended code such as SQLITE_IOERR_WRITE
    // lands in the SQLITE_IOERR case.
    switch (resultCode & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("Der Datenträger ist voll.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Die Datei ist gesperrt: ein anderes Programm, etwa ein zweites Tourbuch, benutzt sie.");
    case SQLITE_READONLY:
        return QStringLiteral("Die Datei ist schreibgeschützt.");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Der Zugriff auf die Datei ist nicht erlaubt.");
    case SQLITE_CORRUPT:
        return QStringLiteral("Die Datei ist beschädigt.");
    case SQLITE_NOTADB:
        return QStringLiteral("Die Datei ist keine Tabellendatei.");
    case SQLITE_NOMEM:
        return QStringLiteral("Der Arbeitsspeicher reicht nicht aus.");
    case SQLITE_TOOBIG:
        return QStringLiteral("Der Wert ist zu groß.");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("Ein Schlüssel kommt doppelt vor.");
    case SQLITE_IOERR:
        return denied ? QStringLiteral("Die Datei oder ihr Verzeichnis ist schreibgeschützt.")
                      : QStringLiteral("Beim Lesen oder Schreiben der Datei ist ein Ein-/Ausgabefehler aufgetreten.");
    case SQLITE_CANTOPEN:
        if (denied)
            return QStringLiteral("Die Datei oder ihr Verzeichnis ist schreibgeschützt.");
        if (systemErrno == ENOENT)
            return QStringLiteral("Die Datei oder ihr Verzeichnis fehlt.");
        return QStringLiteral("Die Datei kann nicht geöffnet werden.");
    default:
        return QStringLiteral("Die Tabellendatei meldet einen Fehler.");
    }
}

namespace {

// Whether the file system of a database has no free block or no free inode
// left. SQLite does not always keep the system's error number of a failed
// journal creation, so a full disk is recognised by looking.
bool fileSystemFull(sqlite3 *db)
{
    // "main" names the database's own file. The name is empty for an in-memory or temporary
    // database, which has no file system to look at.
    const char *file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return false;
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(QFileInfo(QString::fromUtf8(file)).absolutePath()).constData(), &fs) != 0)
        return false;
    // f_bavail counts the blocks free to ordinary users. The f_files > 0 test avoids reading
    // "full" on a file system that reports no inode count at all.
    return fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0);
}

// Why a table file could not be read at all on opening.
DatabaseError openFailure(sqlite3 *db, const QString &tableName, const QString &filePath)
{
    // The order of the tests decides the message. Busy or locked comes first, then the read-only
    // rollback as an exact extended code, then damage with a restore hint. Only SQLITE_NOTADB
    // reaches the text that calls the file no table file.
    const int code = sqlite3_extended_errcode(db);
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        return DatabaseError(QStringLiteral("Die Tabelle \"%1\" ist gesperrt: ein anderes Programm, etwa ein zweites "
                                            "Tourbuch, hat die Datei \"%2\" in Gebrauch.")
                                 .arg(tableName, QDir::toNativeSeparators(filePath)));
    if (code == SQLITE_READONLY_ROLLBACK)
        return DatabaseError(QStringLiteral("Die Tabelle \"%1\" kann nicht geöffnet werden: ein unterbrochener "
                                            "Schreibvorgang muss zurückgenommen werden; dazu braucht das Programm "
                                            "Schreibrechte für die Datei \"%2\" und ihr Verzeichnis.")
                                 .arg(tableName, QDir::toNativeSeparators(filePath)));
    if ((code & 0xff) == SQLITE_CORRUPT)
        return DatabaseError(damagedTableMessage(tableName, filePath, sqliteMessage(db)));
    if ((code & 0xff) != SQLITE_NOTADB)
        return DatabaseError(QStringLiteral("Die Tabelle \"%1\" kann nicht geöffnet werden (%2): %3")
                                 .arg(tableName, QDir::toNativeSeparators(filePath), sqliteFailure(db)));
    return DatabaseError(QStringLiteral("Die Datei \"%1\" ist keine gültige Tabellendatei (Tabelle \"%2\").")
                             .arg(QDir::toNativeSeparators(filePath), tableName));
}

} // namespace

QString sqliteFailure(sqlite3 *db)
{
    if (!db)
        return QStringLiteral("Der Arbeitsspeicher reicht nicht aus.");
    const int code = sqlite3_extended_errcode(db);
    int systemErrno = sqlite3_system_errno(db);
    // This is done only for CANTOPEN and IOERR. When statvfs shows no room, the errno is replaced
    // by ENOSPC, so sqliteFailureText answers that the disk is full.
    if (((code & 0xff) == SQLITE_CANTOPEN || (code & 0xff) == SQLITE_IOERR) && fileSystemFull(db))
        systemErrno = ENOSPC;
    return QStringLiteral("%1 (%2)").arg(sqliteFailureText(code, systemErrno), sqliteMessage(db));
}

bool isDamage(sqlite3 *db)
{
    // This reads the code of the last call on this handle, so it must be asked right after the
    // failing call.
    const int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_OK;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

QStringList findDamage(sqlite3 *db, bool thorough, int limit)
{
    QStringList found;
    const QByteArray sql = QByteArray(thorough ? "PRAGMA integrity_check(" : "PRAGMA quick_check(")
                           + QByteArray::number(qMax(1, limit)) + ')';
    try {
        Statement check(db, QString::fromLatin1(sql),
                        [](sqlite3 *failed) { return DatabaseError(sqliteMessage(failed)); });
        while (check.step()) {
            const QString line = check.text(0);
            // A sound file answers a single row "ok", so an empty list means no damage was found.
            if (line != QLatin1String("ok"))
                found << line;
        }
    } catch (const DatabaseError &e) {
        found << e.message(); // a file too damaged even to check
    }
    return found;
}

QString damagedTableMessage(const QString &tableName, const QString &filePath, const QString &finding)
{
    // The restore hint is looked up in the table file's own directory, where the Sicherung folder
    // of safety copies sits.
    return QStringLiteral("Die Tabelle \"%1\" ist beschädigt (Datei \"%2\"; %3). Bitte eine Sicherung "
                          "zurückspielen. %4")
        .arg(tableName, QDir::toNativeSeparators(filePath), finding,
             SafetyCopy::restoreHint(QFileInfo(filePath).absoluteDir()));
}

// --- Session ---

Session &Session::instance()
{
    static Session s;
    return s;
}

void Session::setAlias(const QString &databaseName, const QString &directory)
{
    // The name is upper-cased here because tableFilePath upper-cases it for the lookup too, which
    // makes database names case-insensitive.
    m_aliases.insert(databaseName.toUpper(), directory);
}

namespace {
QString canonicalKey(const QString &filePath)
{
    const QFileInfo info(filePath);
    // canonicalFilePath resolves links but is empty for a missing file, hence the fallback to the
    // absolute path. connect() builds its key the same way, so a damage mark and a connection for
    // one file share a key.
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}
} // namespace

void Session::markDamaged(const QString &filePath, const QString &message)
{
    m_damaged.insert(canonicalKey(filePath), message);
}

QString Session::damage(const QString &filePath) const
{
    return m_damaged.value(canonicalKey(filePath));
}

// For example, with the alias "Tour" set to /data, the table "adre" gives /data/ADRE.FFD if that
// exists. Otherwise it gives /data/adre.FFD if that exists, and otherwise /data/ADRE.FFD, which
// connect() then reports as missing. An unknown alias throws.
QString Session::tableFilePath(const QString &databaseName, const QString &tableName) const
{
    const auto it = m_aliases.constFind(databaseName.toUpper());
    if (it == m_aliases.constEnd())
        throw DatabaseError(QStringLiteral("Die Datenbank \"%1\" ist nicht bekannt.").arg(databaseName));
    QString file = tableName.trimmed();
    if (!file.endsWith(QLatin1String(tableFileExtension), Qt::CaseInsensitive))
        file += QLatin1String(tableFileExtension);
    const QDir dir(*it);
    // Table files carry upper-case names; accept the name as written too.
    const QString upper = dir.filePath(file.toUpper());
    if (QFileInfo::exists(upper))
        return upper;
    const QString asWritten = dir.filePath(file);
    if (QFileInfo::exists(asWritten))
        return asWritten;
    return upper;
}

std::shared_ptr<Connection> Session::connect(const QString &filePath, const QString &tableName)
{
    const QFileInfo info(filePath);
    const QString key = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    // A live Connection to the same file is returned as it is, so all users share one handle and
    // one transaction depth.
    if (auto existing = m_connections.value(key).lock())
        return existing;

    if (!info.exists())
        throw DatabaseError(QStringLiteral("Die Tabelle \"%1\" kann nicht geöffnet werden: die Datei \"%2\" "
                                           "existiert nicht.")
                                .arg(tableName, QDir::toNativeSeparators(filePath)));
    // A file of size zero is rejected here because SQLite would open an empty file as a new, empty
    // database.
    if (!info.isFile() || info.size() == 0)
        throw DatabaseError(QStringLiteral("Die Datei \"%1\" ist keine gültige Tabellendatei (Tabelle \"%2\").")
                                .arg(QDir::toNativeSeparators(filePath), tableName));

    sqlite3 *db = nullptr;
    // Never SQLITE_OPEN_CREATE: opening must not make a file appear.
    const int rc = sqlite3_open_v2(QFile::encodeName(filePath).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = sqliteFailure(db);
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Die Tabelle \"%1\" kann nicht geöffnet werden (%2): %3")
                                .arg(tableName, QDir::toNativeSeparators(filePath), msg));
    }
    // Extended codes are switched on because sqliteFailureText and openFailure test exact codes
    // such as SQLITE_READONLY_ROLLBACK. The busy timeout makes SQLite wait up to 2000 ms on a lock
    // before it reports busy.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // The Connection is made before the first access so that it owns the handle from here on. If
    // the probe or the check throws, its destructor closes the file.
    auto conn = std::make_shared<Connection>(db, filePath);
    // Reading the schema is the first real access: a file that is no
    // SQLite database fails here.
    Statement(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), [&](sqlite3 *failed) {
        return openFailure(failed, tableName, filePath);
    }).step();
    // A file is added to m_checked only after a clean check, so it is not checked again when
    // reopened later in the session. A damaged file is never added and is checked again on every
    // open.
    if (m_checkOnFirstOpen && !m_checked.contains(key)) {
        const QStringList damage = findDamage(db, true, 1);
        if (!damage.isEmpty())
            throw DatabaseError(damagedTableMessage(tableName, filePath, damage.first()));
        m_checked.insert(key);
    }
    // The program is the only user of its tables while it runs. Holding the
    // file lock instead of taking it anew for every statement makes a move
    // a few microseconds instead of tens (each lock is several system calls).
    conn->exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    // The connection is registered only after every check has passed, so a failed open leaves no
    // entry behind.
    m_connections.insert(key, conn);
    return conn;
}

// --- Connection ---

Connection::Connection(sqlite3 *db, QString filePath) : m_db(db), m_path(std::move(filePath)) {}

Connection::~Connection()
{
    // A connection destroyed inside an open transaction rolls it back before closing.
    if (m_depth > 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // sqlite3_close_v2 delays the actual close until statements that are still prepared on the
    // handle are finalized.
    sqlite3_close_v2(m_db);
}

void Connection::exec(const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message comes from the handle's error state; the text SQLite returned in err is only
        // freed.
        const QString msg = sqliteFailure(m_db);
        sqlite3_free(err);
        throw DatabaseError(
            QStringLiteral("Fehler in der Tabellendatei \"%1\": %2").arg(QDir::toNativeSeparators(m_path), msg));
    }
}

void Connection::begin()
{
    // Only the step from depth 0 to 1 runs BEGIN IMMEDIATE, which takes the write lock at once,
    // and clears m_failed for the new transaction. If BEGIN fails, the depth is reset to 0 so that
    // a later commit or rollback does not act on a transaction that never opened.
    if (m_depth++ == 0) {
        m_failed = false;
        try {
            exec(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (...) {
            m_depth = 0;
            throw;
        }
    }
}

void Connection::commit()
{
    // A commit or rollback without a matching begin is ignored.
    if (m_depth == 0)
        return;
    if (--m_depth == 0) {
        // For example: begin, begin, rollback (depth 1, m_failed set), then commit. The commit
        // brings the depth to 0, rolls everything back and throws.
        if (m_failed) {
            exec(QStringLiteral("ROLLBACK"));
            throw DatabaseError(
                QStringLiteral("Die Änderungen an \"%1\" wurden verworfen.").arg(QDir::toNativeSeparators(m_path)));
        }
        try {
            exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // A failed COMMIT can leave the transaction open; the ROLLBACK ends it so that the
            // next begin starts clean.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

void Connection::rollback()
{
    if (m_depth == 0)
        return;
    if (--m_depth == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    else
        m_failed = true; // an inner level failed: the outer one must not commit
}

Transaction::~Transaction()
{
    if (!m_done)
        m_c.rollback();
}

void Transaction::commit()
{
    // m_done is set before the commit so that, if the commit throws, the destructor does not also
    // roll back a level that was already taken off.
    m_done = true;
    m_c.commit();
}

// --- table files ---

void createTableFile(const QString &filePath, const TableDef &table)
{
    // Without this check, the open with SQLITE_OPEN_CREATE below would simply open an existing
    // file.
    if (QFileInfo::exists(filePath))
        throw DatabaseError(QStringLiteral("Die Datei \"%1\" existiert bereits und wird nicht überschrieben.")
                                .arg(QDir::toNativeSeparators(filePath)));
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(filePath).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        const QString msg = sqliteMessage(db);
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2")
                                .arg(QDir::toNativeSeparators(filePath), msg));
    }
    // conn owns the handle and closes it when the function ends. The transaction makes the table
    // and its indexes appear together; if one exec throws, tx's destructor rolls the statements
    // back.
    Connection conn(db, filePath);
    Transaction tx(conn);
    for (const QString &sql : createStatements(table))
        conn.exec(sql);
    tx.commit();
}

} // namespace data
