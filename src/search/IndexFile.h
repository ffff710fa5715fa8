#pragma once
// The index file beside the tables, known without the index itself: the
// import removes the index of the tables it replaces and needs no RTF
// reader for that.

#include <QDir>
#include <QFile>
#include <QString>

namespace search {

// "Tourbuch.idx": no table file, so the table checks pass it by.
inline QString indexFileName()
{
    return QStringLiteral("Tourbuch.idx");
}

// A SQLite file and what SQLite keeps beside it.
inline void removeDatabaseFile(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Removes the index of the tables in `directory`, after they were replaced.
inline void discardIndex(const QString &directory)
{
    removeDatabaseFile(QDir(directory).filePath(indexFileName()));
}

} // namespace search
