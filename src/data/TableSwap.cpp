/*
 * Swaps a set of table files in a directory for new ones prepared in a work folder, so that an
 * interrupted swap can be finished or undone at the next start. replace() first writes a plan
 * naming each file and whether an old copy existed, and syncs it. It then moves each old file into
 * the work folder's "alt" subfolder and each new file into place, rolling the moves back in
 * reverse if a rename fails. Once every file is in place it writes the done mark and removes the
 * work folder. recover() reads any work folders left behind: a done mark keeps the new files, a
 * plan lets undo() put the old ones back, and anything else is discarded. The step hook numbers
 * the points of this sequence.
 */
#include "TableSwap.h"

#include "DatabaseError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace data {

namespace {

const QString asideFolder = QStringLiteral("alt");
// Each file and whether an old one existed ("ADRE.FFD;1"), written before
// the first rename.
const QString planFile = QStringLiteral("ersetzen");
// Written once every file is in place: from then on the swap counts as done.
const QString doneFile = QStringLiteral("fertig");

// Function-local static, empty until setStepHook() sets it. Steps::next() calls it with a running
// number, so a hook that throws stops replace() at that point. With two files that both existed,
// the numbers are 0 at the start, 1 to 4 for the renames, 5 before the done mark and 6 before the
// work folder is removed.
std::function<void(int)> &stepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Does nothing if the path cannot be opened, and ignores the result of fsync.
void sync(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Syncing the directory itself makes renames and new entries in it reach the disk.
void syncDirectory(const QString &path)
{
    sync(path, O_RDONLY | O_DIRECTORY);
}

// QSaveFile writes to a temporary file and renames it on commit(), so the plan or the mark is
// either whole or absent.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

class Steps {
public:
    void next()
    {
        if (const auto &hook = stepHook())
            hook(m_step);
        ++m_step;
    }

private:
    int m_step = 0;
};

// QDir::Hidden is needed because the prefix starts with a dot.
QStringList workFolders(const QDir &directory)
{
    return directory.entryList({TableSwap::workFolderPrefix() + QLatin1Char('*')},
                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Puts back what the plan in `work` moved; true when anything was moved.
bool undo(const QDir &directory, const QDir &work)
{
    // With no readable plan, nothing is undone and false is returned.
    QFile plan(work.filePath(planFile));
    if (!plan.open(QIODevice::ReadOnly))
        return false;
    const QDir old(work.filePath(asideFolder));
    bool undone = false;
    while (!plan.atEnd()) {
        const QList<QByteArray> entry = plan.readLine().trimmed().split(';');
        // Lines that do not split into a name and a flag are skipped.
        if (entry.size() != 2)
            continue;
        const QString file = QString::fromUtf8(entry[0]);
        const QString current = directory.filePath(file);
        // An old copy in "alt" replaces whatever now stands at the file's place.
        if (old.exists(file)) {
            QFile::remove(current);
            if (!QFile::rename(old.filePath(file), current))
                throw DatabaseError(QStringLiteral("Ein abgebrochenes Einlesen lässt sich nicht rückgängig "
                                                   "machen: \"%1\" kann nicht zurückgeholt werden.")
                                        .arg(shown(old.filePath(file))));
            undone = true;
        } else if (entry[1] == "0" && !work.exists(file) && QFileInfo::exists(current)) {
            // A file the directory did not have before.
            QFile::remove(current);
            undone = true;
        }
    }
    syncDirectory(directory.path());
    return undone;
}

} // namespace

QString TableSwap::workFolderPrefix()
{
    return QStringLiteral(".tourbuch-import-");
}

void TableSwap::setStepHook(std::function<void(int)> hook)
{
    stepHook() = std::move(hook);
}

void TableSwap::replace(const QDir &directory, const QDir &work, const QStringList &files)
{
    Steps steps;
    steps.next();
    QDir workFolder(work);
    // Removes the work folder before throwing, so recover() later finds no plan to act on. It is
    // used only before any rename or after every move was taken back.
    const auto fail = [&workFolder](const QString &message) {
        workFolder.removeRecursively();
        throw DatabaseError(message);
    };
    // mkdir also fails if "alt" already exists in the work folder.
    if (!work.mkdir(asideFolder))
        fail(QStringLiteral("Der Arbeitsordner \"%1\" kann nicht angelegt werden.")
                 .arg(shown(work.filePath(asideFolder))));
    const QDir old(work.filePath(asideFolder));
    // The new files must be on the disk before the plan says they are there.
    QByteArray plan;
    for (const QString &file : files) {
        sync(work.filePath(file), O_RDONLY);
        // ";1" when the directory already has the file, ";0" when the new file will be the first
        // one there.
        plan += file.toUtf8() + (QFileInfo::exists(directory.filePath(file)) ? ";1\n" : ";0\n");
    }
    if (!writeWhole(work.filePath(planFile), plan))
        fail(QStringLiteral("Der Arbeitsordner \"%1\" ist nicht beschreibbar.").arg(shown(work.path())));
    syncDirectory(work.path());

    struct Move {
        QString from, to;
    };
    std::vector<Move> done;
    const auto move = [&done, &steps](const QString &from, const QString &to) {
        steps.next();
        if (!QFile::rename(from, to))
            return false;
        done.push_back({from, to});
        return true;
    };
    for (const QString &file : files) {
        const QString current = directory.filePath(file);
        // The old file goes aside before the new one moves in. A file the directory lacks is only
        // moved in.
        const bool ok = (!QFileInfo::exists(current) || move(current, old.filePath(file)))
                        && move(work.filePath(file), current);
        if (!ok) {
            bool allBack = true;
            // Renames back in reverse order. Because the rename comes first in the expression,
            // every move is retried even after one fails.
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                allBack = QFile::rename(it->to, it->from) && allBack;
            syncDirectory(directory.path());
            // What could not be moved back stays with the plan for the next start.
            if (!allBack)
                throw DatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden; die alte Datenbank "
                                                   "wird beim nächsten Start wiederhergestellt.")
                                        .arg(shown(current)));
            fail(QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden; die alte Datenbank ist "
                                "unverändert.")
                     .arg(shown(current)));
        }
    }
    syncDirectory(directory.path());
    steps.next();
    // Without this mark a later start would undo a swap that is complete.
    if (writeWhole(work.filePath(doneFile), QByteArray()))
        syncDirectory(work.path());
    steps.next();
    // A stop between the done mark and this removal leaves a folder that recover() reports as
    // Finished.
    workFolder.removeRecursively();
}

TableSwap::Recovery TableSwap::recover(const QDir &directory)
{
    Recovery result;
    // Each work folder found is handled, so several interrupted swaps can be cleaned up in one
    // call.
    for (const QString &name : workFolders(directory)) {
        QDir work(directory.filePath(name));
        // A folder with neither a done mark nor anything undone counts as Discarded.
        Outcome outcome = Outcome::Discarded;
        if (work.exists(doneFile))
            outcome = Outcome::Finished;
        else if (work.exists(planFile) && undo(directory, work))
            outcome = Outcome::Undone;
        // Not reached when undo() throws, so the folder stays in place for the next attempt.
        work.removeRecursively();
        // The result keeps the greatest outcome by the enum's order over all folders.
        result.outcome = std::max(result.outcome, outcome);
    }
    switch (result.outcome) {
    case Outcome::Nothing:
        break;
    case Outcome::Finished:
        result.message = QStringLiteral("Ein abgebrochenes Einlesen war schon vollständig; es gelten die neuen "
                                        "Tabellen, sein Arbeitsordner wurde entfernt.");
        break;
    case Outcome::Undone:
        result.message = QStringLiteral("Ein abgebrochenes Einlesen wurde zuerst rückgängig gemacht; es gelten "
                                        "wieder die Tabellen von vorher.");
        break;
    case Outcome::Discarded:
        result.message = QStringLiteral("Ein abgebrochenes Einlesen hatte noch nichts ersetzt; sein Arbeitsordner "
                                        "wurde entfernt.");
        break;
    }
    return result;
}

bool TableSwap::pending(const QDir &directory)
{
    // Any folder with the prefix counts, whatever it contains.
    return !workFolders(directory).isEmpty();
}

} // namespace data
