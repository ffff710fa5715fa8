/*
 * Makes, lists, prunes and restores safety copies of the table files in a folder beside them. Each
 * copy is built in a hidden work folder through SQLite's backup, synced, and then renamed. The new
 * name is an optional import prefix plus the time, and list() uses that name to recognise and date
 * copies. afterRun makes at most one daily copy per day after a run that changed a table, and
 * leaves a notice file when that fails; takeNotice turns the notice into a message once. restore
 * checks a whole copy in a staging folder before handing it to TableSwap::replace.
 */
#include "SafetyCopy.h"

#include "DatabaseError.h"
#include "Schema.h"
#include "Session.h"
#include "TableSwap.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace data {

namespace {

const QString importPrefix = QStringLiteral("Einlesen_");
// Names in this format sort like their times, and parse reads the same format back, so both must
// change together.
const QString timeFormat = QStringLiteral("yyyy-MM-dd_HHmmss");
// Why the copy at the end of the last run was not made.
const QString noticeFile = QStringLiteral("nicht-gemacht.txt");
// Kept with the tables: the import's record of the descriptions it wrote.
const QString importRecord = QStringLiteral("Tourbuch.imp");

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The file names of all tables of the address database, whether present or not.
QStringList tableFiles()
{
    QStringList files;
    for (const TableDef &def : addressDatabase())
        files << def.name + QLatin1String(tableFileExtension);
    return files;
}

QString copyFolder(const QDir &directory)
{
    return directory.filePath(SafetyCopy::folderName());
}

// Flushes a file, or with O_DIRECTORY a folder's entries, to the disk; a path that cannot be
// opened is passed over.
void syncFile(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// One table file into a new one, page by page through SQLite, so that a
// file another connection is writing is copied as of one moment.
void backup(const QString &from, const QString &to)
{
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    const int openedSource = sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY,
                                             nullptr);
    const Connection sourceConnection(source, from);
    if (openedSource != SQLITE_OK)
        throw DatabaseError(
            QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(shown(from), sqliteFailure(source)));
    // Waits up to five seconds for a connection writing the source instead of failing at once.
    sqlite3_busy_timeout(source, 5000);
    const int openedTarget = sqlite3_open_v2(QFile::encodeName(to).constData(), &target,
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const Connection targetConnection(target, to);
    if (openedTarget != SQLITE_OK)
        throw DatabaseError(
            QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2").arg(shown(to), sqliteFailure(target)));
    // A new file of its own: no journal is needed (a failed copy is removed
    // whole), and one sync at the end does what SQLite's many would.
    sqlite3_exec(target, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup *copy = sqlite3_backup_init(target, "main", source, "main");
    if (!copy)
        throw DatabaseError(
            QStringLiteral("\"%1\" kann nicht gesichert werden: %2").arg(shown(from), sqliteFailure(target)));
    // -1 copies all pages in a single step. finish is called before the result is checked, so the
    // backup handle is released on failure as well.
    const int stepped = sqlite3_backup_step(copy, -1);
    sqlite3_backup_finish(copy);
    if (stepped != SQLITE_DONE)
        throw DatabaseError(QStringLiteral("\"%1\" kann nicht nach \"%2\" gesichert werden: %3")
                                .arg(shown(from), shown(to), sqliteFailureText(stepped, sqlite3_system_errno(target))));
    // This single sync stands in for the journal and synchronous settings switched off above.
    syncFile(to, O_RDWR);
}

void copyRecord(const QDir &from, const QDir &to)
{
    // A directory without the import record is no failure; the record is copied only where it
    // exists.
    if (from.exists(importRecord) && !QFile::copy(from.filePath(importRecord), to.filePath(importRecord)))
        throw DatabaseError(
            QStringLiteral("Die Datei \"%1\" kann nicht kopiert werden.").arg(shown(from.filePath(importRecord))));
}

std::optional<SafetyCopy::Copy> parse(const QDir &folder, const QString &name)
{
    // Matches "Einlesen_" plus the time for an import copy and the time alone for a daily one,
    // each with an optional "-n" suffix. The hidden ".neu-" work folders never match.
    static const QRegularExpression pattern(QStringLiteral("^(Einlesen_)?(\\d{4}-\\d\\d-\\d\\d_\\d{6})(-\\d+)?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    SafetyCopy::Copy copy;
    copy.name = name;
    copy.path = folder.filePath(name);
    copy.kind = match.capturedLength(1) > 0 ? SafetyCopy::Kind::BeforeImport : SafetyCopy::Kind::Daily;
    copy.made = QDateTime::fromString(match.captured(2), timeFormat);
    // A name of the right shape with an impossible time, such as a month 13, is not a copy.
    if (!copy.made.isValid())
        return std::nullopt;
    return copy;
}

void prune(const QDir &directory, SafetyCopy::Kind kind)
{
    int seen = 0;
    // list() is newest first, so the first kept copies of this kind survive and every older one is
    // removed. Copies of the other kind are not counted.
    for (const SafetyCopy::Copy &copy : SafetyCopy::list(directory))
        if (copy.kind == kind && ++seen > SafetyCopy::kept)
            QDir(copy.path).removeRecursively();
}

} // namespace

QString SafetyCopy::folderName()
{
    return QStringLiteral("Sicherung");
}

QList<SafetyCopy::Copy> SafetyCopy::list(const QDir &directory)
{
    const QDir folder(copyFolder(directory));
    QList<Copy> copies;
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (const std::optional<Copy> copy = parse(folder, name))
            copies << *copy;
    std::sort(copies.begin(), copies.end(),
              [](const Copy &a, const Copy &b) { return a.made != b.made ? a.made > b.made : a.name > b.name; });
    return copies;
}

std::optional<SafetyCopy::Copy> SafetyCopy::newest(const QDir &directory)
{
    const QList<Copy> copies = list(directory);
    if (copies.isEmpty())
        return std::nullopt;
    return copies.first();
}

SafetyCopy::Copy SafetyCopy::make(const QDir &directory, Kind kind, const QDateTime &when)
{
    const QString folder = copyFolder(directory);
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(shown(folder)));
    // Built inside the copy folder, so the final rename stays within it; the temporary folder
    // removes itself on any throw before the rename.
    QTemporaryDir work(folder + QStringLiteral("/.neu-XXXXXX"));
    if (!work.isValid())
        throw DatabaseError(
            QStringLiteral("In \"%1\" kann nichts angelegt werden: %2").arg(shown(folder), work.errorString()));
    for (const QString &file : tableFiles())
        if (directory.exists(file))
            backup(directory.filePath(file), QDir(work.path()).filePath(file));
    copyRecord(directory, QDir(work.path()));
    // The copied files and the folder's entries reach the disk before the rename makes the copy
    // visible.
    syncFile(work.path(), O_RDONLY | O_DIRECTORY);

    const QString base = (kind == Kind::BeforeImport ? importPrefix : QString()) + when.toString(timeFormat);
    QString name = base;
    // A second copy within the same second gets "-2", then "-3" and so on.
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    if (!QDir().rename(work.path(), QDir(folder).filePath(name)))
        throw DatabaseError(
            QStringLiteral("Die Sicherung \"%1\" kann nicht angelegt werden.").arg(shown(QDir(folder).filePath(name))));
    // The folder now lives under its final name and must stay.
    work.setAutoRemove(false);
    syncFile(folder, O_RDONLY | O_DIRECTORY);
    // Pruning runs after the new copy exists, so the new copy counts among the kept ones.
    prune(directory, kind);
    return *parse(QDir(folder), name);
}

void SafetyCopy::afterRun(const QDir &directory, const QDateTime &runStarted)
{
    const QStringList files = tableFiles();
    // Only a run that touched a table file gets a copy, judged by a modification time at or after
    // the run's start.
    const bool changed = std::any_of(files.cbegin(), files.cend(), [&](const QString &file) {
        const QFileInfo info(directory.filePath(file));
        return info.exists() && info.lastModified() >= runStarted;
    });
    if (!changed)
        return;
    const QDate today = QDate::currentDate();
    // One daily copy per calendar day: a copy made earlier today, by this run or another, is
    // enough.
    for (const Copy &copy : list(directory))
        if (copy.kind == Kind::Daily && copy.made.date() == today)
            return;
    // A failure never leaves this function; the reason goes into the notice file for the next
    // start.
    try {
        make(directory, Kind::Daily);
    } catch (const DatabaseError &e) {
        // On a full disk even these lines may not fit: the empty file says enough.
        QFile notice(QDir(copyFolder(directory)).filePath(noticeFile));
        if (notice.open(QIODevice::WriteOnly | QIODevice::Truncate))
            notice.write(QStringLiteral("%1: %2")
                             .arg(QLocale(QLocale::German)
                                      .toString(QDateTime::currentDateTime(), QStringLiteral("dd.MM.yyyy HH:mm")),
                                  e.message())
                             .toUtf8());
    }
}

QString SafetyCopy::takeNotice(const QDir &directory)
{
    QFile notice(QDir(copyFolder(directory)).filePath(noticeFile));
    if (!notice.open(QIODevice::ReadOnly))
        return QString();
    // The notice is removed once it is read, so its message appears at one start only. An empty
    // file stands for a full disk.
    const QString cause = QString::fromUtf8(notice.readAll());
    notice.close();
    notice.remove();
    return QStringLiteral("Die tägliche Sicherung der Tabellen am Ende des letzten Laufs wurde übersprungen (%1). "
                          "Bitte Platz auf dem Datenträger schaffen; die nächste Sicherung wird am Ende dieses Laufs "
                          "versucht.")
        .arg(cause.isEmpty() ? QStringLiteral("Der Datenträger ist voll.") : cause);
}

void SafetyCopy::restore(const QDir &directory, const QString &name)
{
    const QList<Copy> copies = list(directory);
    // Copies are looked up by their exact folder name, as list() reports it.
    const auto copy = std::find_if(copies.cbegin(), copies.cend(), [&](const Copy &c) { return c.name == name; });
    if (copy == copies.cend()) {
        QStringList names;
        for (const Copy &c : copies)
            names << c.name;
        throw DatabaseError(names.isEmpty()
                                ? QStringLiteral("In \"%1\" gibt es keine Sicherung.").arg(shown(copyFolder(directory)))
                                : QStringLiteral("Die Sicherung \"%1\" gibt es nicht; vorhanden sind: %2.")
                                      .arg(name, names.join(QStringLiteral(", "))));
    }
    const QDir from(copy->path);
    QStringList files;
    for (const QString &file : tableFiles())
        if (from.exists(file))
            files << file;
    // Every table file must be in the copy; a partial copy would mix old and current tables.
    if (files.size() != tableFiles().size())
        throw DatabaseError(QStringLiteral("Die Sicherung \"%1\" ist unvollständig; es wird nichts zurückgespielt.")
                                .arg(shown(copy->path)));
    // The staging folder is made in the program directory itself, named with TableSwap's work
    // prefix.
    QTemporaryDir work(directory.filePath(TableSwap::workFolderPrefix() + QStringLiteral("XXXXXX")));
    if (!work.isValid())
        throw DatabaseError(QStringLiteral("Der Arbeitsordner für die Sicherung kann nicht angelegt werden: %1")
                                .arg(work.errorString()));
    const QDir staging(work.path());
    for (const QString &file : files) {
        backup(from.filePath(file), staging.filePath(file));
        sqlite3 *db = nullptr;
        const QString path = staging.filePath(file);
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        const Connection connection(db, path);
        // Each staged file is checked after copying, and a file that will not open counts as
        // damage with SQLite's message. The first finding stops the restore before anything is
        // replaced.
        const QStringList damage = rc == SQLITE_OK ? findDamage(db, true, 1) : QStringList{sqliteMessage(db)};
        if (!damage.isEmpty())
            throw DatabaseError(QStringLiteral("Die Sicherung \"%1\" ist beschädigt (%2); es wird nichts "
                                               "zurückgespielt.")
                                    .arg(shown(from.filePath(file)), damage.first()));
    }
    if (from.exists(importRecord)) {
        copyRecord(from, staging);
        files << importRecord;
    }
    // Kept past this scope for TableSwap::replace, which receives the file list, including the
    // import record when there is one.
    work.setAutoRemove(false);
    TableSwap::replace(directory, staging, files);
}

QString SafetyCopy::restoreHint(const QDir &directory)
{
    const std::optional<Copy> copy = newest(directory);
    if (!copy)
        return QStringLiteral("In \"%1\" gibt es noch keine Sicherung.").arg(shown(copyFolder(directory)));
    // Names the newest copy of either kind, with the command that restores it while the program is
    // not running.
    return QStringLiteral("Neueste Sicherung: \"%1\" vom %2. Bei beendetem Programm zurückspielen mit: "
                          "tourbuch-db restore \"%3\" %4")
        .arg(shown(copy->path), QLocale(QLocale::German).toString(copy->made, QStringLiteral("dd.MM.yyyy HH:mm")),
             shown(directory.absolutePath()), copy->name);
}

} // namespace data
