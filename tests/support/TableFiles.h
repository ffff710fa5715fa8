#pragma once
// Table files as tests reach them from outside the program: copied as a
// user copies a folder, read and changed by plain SQL.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <map>
#include <sqlite3.h>

// Every file below `from` (hidden ones too) into `to`, folders made as needed.
inline bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(path, target))
            return false;
    }
    return true;
}

// Every file below `dir` (hidden ones too) by relative path, as a hash of
// its bytes: what must stay byte-identical.
inline std::map<QString, QByteArray> fileHashes(const QString &dir)
{
    std::map<QString, QByteArray> hashes;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        hashes[QDir(dir).relativeFilePath(path)] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    return hashes;
}

// Runs `sql` on the table file TABLE.FFD in `dir`; the first value of its
// first row ("<null>" for NULL), empty when there is none.
inline QString sqlOnTable(const QString &dir, const QString &table, const QString &sql)
{
    sqlite3 *db = nullptr;
    QString result;
    sqlite3_open_v2(QFile::encodeName(QDir(dir).filePath(table + QStringLiteral(".FFD"))).constData(), &db,
                    SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        result = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                     ? QStringLiteral("<null>")
                     : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}
