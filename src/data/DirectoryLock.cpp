/*
 * Wraps a QLockFile named by fileName() in the program directory. tryLock maps its outcome to
 * three states and remembers whether a leftover lock file was taken over. The message functions
 * turn a held lock into German text for the user.
 */
#include "DirectoryLock.h"

#include <QDir>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

namespace data {

DirectoryLock::DirectoryLock(const QString &directory) : m_path(QDir(directory).filePath(fileName())), m_file(m_path)
{
    // Only a dead holder makes a lock stale, never its age: a program may
    // run for days.
    m_file.setStaleLockTime(0);
}

DirectoryLock::~DirectoryLock() = default;

DirectoryLock::State DirectoryLock::tryLock()
{
    if (m_file.isLocked())
        return State::Locked;
    // Checked before locking: a file already present when the lock succeeds was left behind by a
    // holder that is gone.
    const bool leftOver = QFileInfo::exists(m_path);
    if (m_file.tryLock(0)) {
        m_staleFound = leftOver;
        return State::Locked;
    }
    // Only a lock held by a live process counts as HeldByOther; a permission or unknown failure
    // means the lock file cannot be written.
    switch (m_file.error()) {
    case QLockFile::LockFailedError:
        return State::HeldByOther;
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
    case QLockFile::NoError:
        break;
    }
    return State::NotWritable;
}

bool DirectoryLock::isLocked() const
{
    return m_file.isLocked();
}

QString DirectoryLock::inUseMessage()
{
    return QStringLiteral("Das Verzeichnis wird schon von einem anderen Tourbuch benutzt.");
}

QString DirectoryLock::heldByOtherMessage() const
{
    qint64 pid = 0;
    QString host, application;
    // The short message is enough when the lock info cannot be read or the holder is on this
    // machine. Only a holder on another host gets the detailed message.
    if (!m_file.getLockInfo(&pid, &host, &application) || host.isEmpty() || host == QSysInfo::machineHostName())
        return inUseMessage();
    const QDateTime since = QFileInfo(m_path).lastModified();
    return QStringLiteral("Das Verzeichnis wird von einem Tourbuch auf dem Rechner \"%1\" benutzt (seit %2; "
                          "Sperrdatei \"%3\"). Läuft das Programm dort nicht mehr, bitte die Sperrdatei löschen "
                          "und das Programm erneut starten.")
        .arg(host, QLocale(QLocale::German).toString(since, QStringLiteral("dd.MM.yyyy HH:mm")),
             QDir::toNativeSeparators(m_path));
}

QString DirectoryLock::importRunningMessage()
{
    return QStringLiteral("In diesem Verzeichnis werden gerade Tabellen eingelesen (tourbuch-db import). Bitte "
                          "warten, bis das Einlesen fertig ist, und das Programm dann erneut starten.");
}

QString DirectoryLock::directory() const
{
    return QFileInfo(m_path).absolutePath();
}

QString DirectoryLock::fileName()
{
    return QStringLiteral("Tourbuch.lck");
}

} // namespace data
