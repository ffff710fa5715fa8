#include "DirectoryLock.h"

#include <QDir>
#include <QFileInfo>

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
    const bool leftOver = QFileInfo::exists(m_path);
    if (m_file.tryLock(0)) {
        m_staleFound = leftOver;
        return State::Locked;
    }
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

QString DirectoryLock::fileName()
{
    return QStringLiteral("Tourbuch.lck");
}

} // namespace data
