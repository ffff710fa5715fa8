// The table files of an import: the directory and its lock, the tables
// before, the new ones in a work folder, and the swap.
#include "transfer/ImportSteps.h"

#include "transfer/CheckRules.h"

#include "search/IndexFile.h"
#include "data/DatabaseError.h"
#include "data/DirectoryLock.h"
#include "data/Schema.h"
#include "data/SafetyCopy.h"
#include "data/Session.h"
#include "data/TableSwap.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sqlite3.h>

namespace transfer::importing {

namespace {

// The notes are taken over as a file: one damaged by a crash of the
// program must not be carried on unnoticed.
void requireIntact(const QString &copy, const QString &original)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const data::Connection connection(db, copy);
    const QStringList damage = rc == SQLITE_OK ? data::findDamage(db, false, 1) : QStringList{data::sqliteMessage(db)};
    if (!damage.isEmpty())
        throw data::DatabaseError(
            QStringLiteral("Die Notizdatei \"%1\" ist beschädigt (%2); es wird nichts eingelesen.")
                .arg(shown(original), damage.first()));
}

// The directory's state before the import: which table files are there.
bool existingDatabase(const QDir &directory)
{
    QStringList present, missing;
    for (const QString &file : tableFileNames())
        (QFileInfo::exists(directory.filePath(file)) ? present : missing) << file;
    if (present.isEmpty())
        return false;
    if (!missing.isEmpty())
        throw data::DatabaseError(
            QStringLiteral("In \"%1\" fehlen die Tabellendateien %2. Eine unvollständige Datenbank "
                           "wird nicht ergänzt; bitte die fehlenden Dateien zurückholen oder ein "
                           "leeres Verzeichnis angeben.")
                .arg(shown(directory.path()), missing.join(QStringLiteral(", "))));
    return true;
}

} // namespace


ImportState readImportState(const QDir &directory)
{
    ImportState state;
    QFile file(directory.filePath(importStateFileName()));
    if (!file.open(QIODevice::ReadOnly))
        return state;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split(';');
        bool ok = false;
        const int ref = parts.value(0).toInt(&ok);
        if (ok && parts.size() == 2)
            state.insert(ref, parts[1]);
    }
    return state;
}

void writeImportState(const QString &path, const std::vector<AddressEntry> &addresses, const ImportState &state)
{
    QByteArray text = "# tourbuch-db import: Stand jeder Beschreibung beim letzten Einlesen (ADRE_REF;SHA-1)\n";
    for (const AddressEntry &a : addresses)
        text += QByteArray::number(a.ref) + ';' + state.value(a.ref) + '\n';
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw data::DatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(shown(path)));
}

TargetDirectory::TargetDirectory(const ImportOptions &options) : m_dryRun(options.dryRun)
{
    const QFileInfo info(options.directory);
    if (info.exists() && !info.isDir())
        throw data::DatabaseError(QStringLiteral("\"%1\" ist kein Verzeichnis.").arg(shown(options.directory)));
    m_existed = info.exists();
    if (!m_dryRun && !m_existed && !QDir().mkpath(options.directory))
        throw data::DatabaseError(
            QStringLiteral("Das Verzeichnis \"%1\" kann nicht angelegt werden.").arg(shown(options.directory)));
    m_dir = QDir(QFileInfo(options.directory).absoluteFilePath());
    if (m_dryRun || options.lockHeldByCaller)
        return;
    // The program must not hold the files while they are replaced, nor
    // open them half-way through.
    m_lock = std::make_unique<data::DirectoryLock>(m_dir.path());
    switch (m_lock->tryLock()) {
    case data::DirectoryLock::State::Locked:
        return;
    case data::DirectoryLock::State::HeldByOther:
        removeMade();
        throw data::DatabaseError(
            QStringLiteral("Das Programm Tourbuch hat die Datenbank in \"%1\" geöffnet. Bitte das "
                           "Programm beenden und den Befehl dann wiederholen.")
                .arg(shown(m_dir.path())));
    case data::DirectoryLock::State::NotWritable:
        removeMade();
        throw data::DatabaseError(
            QStringLiteral("In das Verzeichnis \"%1\" kann nicht geschrieben werden.").arg(shown(m_dir.path())));
    }
}

TargetDirectory::~TargetDirectory()
{
    removeMade();
}

void TargetDirectory::removeMade()
{
    m_lock.reset();
    if (!m_keep && !m_dryRun && !m_existed)
        QDir().rmdir(m_dir.path());
}
void readDatabaseBefore(const TargetDirectory &target, const ImportOptions &options, Before &before,
                        ImportSummary &summary, Progress &progress)
{
    if (!options.dryRun && target.existed())
        summary.interruptedImport = data::TableSwap::recover(target.dir()).message;
    if (target.existed() && existingDatabase(target.dir())) {
        summary.newDatabase = false;
        progress.phase(QStringLiteral("Datenbank lesen"));
        before.tables = readDirectory(target.dir(), options.dryRun ? Access::ReadOnly : Access::ReadWrite);
        before.state = readImportState(target.dir());
        for (const QString &file : tableFileNames())
            if (QFileInfo::exists(target.dir().filePath(file + QStringLiteral("-journal"))))
                throw data::DatabaseError(
                    QStringLiteral("Zu \"%1\" gibt es ein unvollständig geschriebenes Journal; bitte "
                                   "das Programm einmal starten und beenden.")
                        .arg(shown(target.dir().filePath(file))));
    }
    for (const AddressEntry &a : before.tables.addresses)
        before.byRef.insert(a.ref, &a);
}

// The new table files in a work folder beside the old ones (away from the
// directory for a dry run), with the notes and the record of this import.
std::unique_ptr<QTemporaryDir> writeStagingTables(const TargetDirectory &target, const Directory &next,
                                                  const ImportState &state, const ImportOptions &options,
                                                  const ImportSummary &summary, Progress &progress)
{
    progress.phase(QStringLiteral("Tabellen schreiben"));
    auto staging = options.dryRun ? std::make_unique<QTemporaryDir>()
                                  : std::make_unique<QTemporaryDir>(target.dir().filePath(
                                      data::TableSwap::workFolderPrefix() + QStringLiteral("XXXXXX")));
    if (!staging->isValid())
        throw data::DatabaseError(
            QStringLiteral("Der Arbeitsordner für die neuen Dateien kann nicht angelegt werden: %1")
                .arg(staging->errorString()));
    const QDir stagingDir(staging->path());
    writeDirectory(stagingDir, next);
    const QString noteFile = QStringLiteral("NOTE") + QLatin1String(data::tableFileExtension);
    if (summary.newDatabase) {
        data::createTableFile(stagingDir.filePath(noteFile), *data::findTableDef(QStringLiteral("NOTE")));
    } else if (!QFile::copy(target.dir().filePath(noteFile), stagingDir.filePath(noteFile))) {
        throw data::DatabaseError(QStringLiteral("Die Notizen \"%1\" können nicht übernommen werden.")
                                      .arg(shown(target.dir().filePath(noteFile))));
    } else {
        requireIntact(stagingDir.filePath(noteFile), target.dir().filePath(noteFile));
    }
    writeImportState(stagingDir.filePath(importStateFileName()), next.addresses, state);
    return staging;
}

// The new tables must pass every rule of check before they replace the old.
void checkStagingTables(const QDir &staging, const QDir &target, Progress &progress)
{
    progress.phase(QStringLiteral("Prüfen"));
    CheckReport report;
    // Every picture was decoded when the input was read.
    checkDatabase(staging, report, PictureCheck::AlreadyDecoded);
    if (report.errors() > 0)
        throw data::DatabaseError(
            QStringLiteral("Die neue Datenbank besteht die Prüfung nicht; \"%1\" bleibt unverändert:\n%2")
                .arg(shown(target.path()), report.errorTexts().mid(0, 20).join(QLatin1Char('\n'))));
}

// A safety copy of the old tables, then all files at once; a kill from here
// on is finished or undone by the next start.
void swapInNewTables(const TargetDirectory &target, QTemporaryDir &staging, const ImportSummary &summary,
                     Progress &progress)
{
    if (!summary.newDatabase) {
        progress.phase(QStringLiteral("Sicherung anlegen"));
        data::SafetyCopy::make(target.dir(), data::SafetyCopy::Kind::BeforeImport);
    }
    progress.phase(QStringLiteral("Dateien ersetzen"));
    staging.setAutoRemove(false);
    data::TableSwap::replace(target.dir(), QDir(staging.path()), tableFileNames() << importStateFileName());
    // The search index of the old tables goes with them; the first search builds the new one.
    search::discardIndex(target.dir().path());
}

} // namespace transfer::importing
