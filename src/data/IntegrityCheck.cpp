/*
 * Checks the address database's table files on a worker thread, opening each one read-only. It
 * reports the first finding of damage per file through damageFound, then sends finished. The
 * connection in use is published under a mutex, so the destructor can interrupt it and join the
 * thread.
 */
#include "IntegrityCheck.h"

#include "Schema.h"
#include "Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace data {

IntegrityCheck::IntegrityCheck(QString directory, QObject *parent) : QObject(parent), m_directory(std::move(directory))
{
}

IntegrityCheck::~IntegrityCheck()
{
    // Set before the interrupt, so the loop stops at the next table once the current check
    // returns.
    m_stop = true;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (m_current)
            sqlite3_interrupt(m_current);
    }
    if (m_thread.joinable())
        m_thread.join();
}

void IntegrityCheck::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void IntegrityCheck::run()
{
    for (const TableDef &def : addressDatabase()) {
        if (m_stop)
            break;
        const QString path = QDir(m_directory).filePath(def.name + QLatin1String(tableFileExtension));
        if (!QFileInfo::exists(path))
            continue; // the program reports a missing file when it opens it
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_current = db;
        }
        QStringList damage;
        if (rc == SQLITE_OK) {
            // A table being written waits for the writer, never the other way.
            sqlite3_busy_timeout(db, 2000);
            damage = findDamage(db, true, 1);
        }
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_current = nullptr;
        }
        // Read before closing, because the error code belongs to the connection.
        const int failed = sqlite3_errcode(db);
        sqlite3_close(db);
        // Stopped, or the file busy for longer: no finding.
        if (m_stop || failed == SQLITE_INTERRUPT || failed == SQLITE_BUSY || failed == SQLITE_LOCKED)
            continue;
        if (!damage.isEmpty())
            emit damageFound(def.name, path, damage.first());
    }
    if (!m_stop)
        emit finished();
}

} // namespace data
