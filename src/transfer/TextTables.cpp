/*
 * Stands between dump/import and the files: isWorkbook and besideFolder decide by the path, while
 * existingTables, writeTables and readTables pass the path on to the functions for a folder of CSV
 * files. Writing builds each CSV in memory and saves it file by file, taking back what it wrote
 * when one fails. Reading takes the files of allFiles() in order and reports a missing or
 * unreadable one instead of stopping.
 */
#include "transfer/TextTables.h"

#include "transfer/TransferFormat.h"

#include "data/DatabaseError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace transfer {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// --- a folder of CSV files ---

QStringList existingCsvFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList existing;
    // Only the file names of allFiles() are looked for, so other files in the folder are ignored.
    for (const QString &file : allFiles())
        if (dir.exists(file))
            existing << file;
    return existing;
}

QStringList writeCsvFolder(const QString &folder, const std::vector<TextTable> &tables)
{
    if (!QDir().mkpath(folder))
        throw data::DatabaseError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(shown(folder)));
    const QDir dir(folder);
    QStringList written;
    for (const TextTable &table : tables) {
        CsvWriter csv(table.header);
        for (const CsvRecord &record : table.records)
            csv.add(record.fields);
        const QByteArray bytes = csv.bytes();
        const QString path = dir.filePath(table.name + csvSuffix);
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so the file
        // that failed keeps its old content; the files already written in this call are removed.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            for (const QString &done : written)
                QFile::remove(done);
            throw data::DatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                                          .arg(shown(path), file.errorString()));
        }
        written << path;
    }
    return written;
}

std::vector<TextTable> readCsvFolder(const QString &folder, std::vector<InputError> &errors, QList<Change> &hints)
{
    Q_UNUSED(hints);
    const QDir dir(folder);
    std::vector<TextTable> tables;
    for (const QString &file : allFiles()) {
        QFile input(dir.filePath(file));
        if (!input.exists()) {
            // A missing or unreadable file gets an error with no line and is left out, so fewer
            // tables than allFiles() may come back.
            errors.push_back({file, 0, 0, QString(), QStringLiteral("Die Datei fehlt in \"%1\".").arg(shown(folder))});
            continue;
        }
        if (!input.open(QIODevice::ReadOnly)) {
            errors.push_back({file, 0, 0, QString(),
                              QStringLiteral("Die Datei kann nicht gelesen werden: %1").arg(input.errorString())});
            continue;
        }
        CsvContent content = parseCsv(input.readAll(), file, errors);
        tables.push_back({tableName(file), file, std::move(content.header), std::move(content.records)});
    }
    return tables;
}

} // namespace

bool isWorkbook(const QString &path)
{
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

QDir besideFolder(const QString &path)
{
    // For a CSV folder the whole path, made absolute, is the folder.
    return isWorkbook(path) ? QFileInfo(path).absoluteDir() : QDir(QFileInfo(path).absoluteFilePath());
}

QStringList existingTables(const QString &path)
{
    return existingCsvFiles(path);
}

QStringList writeTables(const QString &path, const std::vector<TextTable> &tables)
{
    return writeCsvFolder(path, tables);
}

std::vector<TextTable> readTables(const QString &path, std::vector<InputError> &errors, QList<Change> &hints)
{
    return readCsvFolder(path, errors, hints);
}

} // namespace transfer
