/*
 * Gives a German reason for a failed write by asking the file system. Checks run in a fixed order
 * and the first match wins: a directory under the name, a missing folder, statvfs flags and free
 * space, the errno seen, then write access. writeFailedMessage puts the native path and this
 * sentence together.
 */
#include "FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

namespace common {

namespace {

// The nearest folder on the path that exists: where the file would go.
QString existingFolder(const QString &path)
{
    QString folder = QFileInfo(path).absolutePath();
    // Climbs parent by parent and stops at the root, so a path with no existing parent still ends.
    // For example, /a/b/c.txt with only /a existing gives /a.
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

} // namespace

FileProblem fileProblem(const QString &path, int systemErrno)
{
    const QFileInfo info(path);
    // A directory under the name takes precedence over every other cause, and a missing parent
    // folder over the state of the disk.
    if (info.isDir() || systemErrno == EISDIR)
        return FileProblem::IsDirectory;
    if (!QFileInfo(info.absolutePath()).isDir() || systemErrno == ENOENT || systemErrno == ENOTDIR)
        return FileProblem::NoFolder;
    const QByteArray folder = QFile::encodeName(existingFolder(path));
    struct statvfs fs {};
    // The file system's own state is checked before errno, since the errno seen may be 0. If
    // statvfs fails, the errno and access checks decide.
    if (::statvfs(folder.constData(), &fs) == 0) {
        if ((fs.f_flag & ST_RDONLY) != 0)
            return FileProblem::ReadOnlyFileSystem;
        // Zero free blocks or zero free inodes for unprivileged users both count as a full disk.
        if (fs.f_bavail == 0 || fs.f_favail == 0)
            return FileProblem::DiskFull;
    }
    switch (systemErrno) {
    case ENOSPC:
    case EDQUOT:
        return FileProblem::DiskFull;
    case EROFS:
        return FileProblem::ReadOnlyFileSystem;
    case EACCES:
    case EPERM:
        return FileProblem::NoPermission;
    default:
        break;
    }
    // An existing file is tested for write access itself; otherwise the folder it would go into is
    // tested.
    const QByteArray target = info.exists() ? QFile::encodeName(info.absoluteFilePath()) : folder;
    if (::access(target.constData(), W_OK) != 0)
        return FileProblem::NoPermission;
    return FileProblem::Other;
}

QString fileProblemText(FileProblem problem)
{
    switch (problem) {
    case FileProblem::DiskFull:
        return QStringLiteral("Der Datenträger ist voll.");
    case FileProblem::ReadOnlyFileSystem:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case FileProblem::NoPermission:
        return QStringLiteral("Es fehlt die Berechtigung, dort zu schreiben.");
    case FileProblem::IsDirectory:
        return QStringLiteral("Unter diesem Namen gibt es schon einen Ordner.");
    case FileProblem::NoFolder:
        return QStringLiteral("Den Ordner gibt es nicht.");
    case FileProblem::Other:
        break;
    }
    // Other, and any value outside the enum, gets the general I/O sentence.
    return QStringLiteral("Ein Ein-/Ausgabefehler ist aufgetreten.");
}

QString writeFailedMessage(const QString &path, int systemErrno)
{
    return QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
        .arg(QDir::toNativeSeparators(path), fileProblemText(fileProblem(path, systemErrno)));
}

} // namespace common
