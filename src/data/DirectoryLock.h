#pragma once
// One program at a time works on a program directory. The lock lives in a
// file beside the tables and is released by the system when its holder
// dies, so a crash never locks a directory for good.

#include <QLockFile>
#include <QString>

namespace data {

class DirectoryLock {
public:
    enum class State { Locked, HeldByOther, NotWritable };

    // `directory` is the program directory (with or without the separator).
    explicit DirectoryLock(const QString &directory);
    DirectoryLock(const DirectoryLock &) = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;
    ~DirectoryLock(); // releases the lock if held

    // Tries once, without waiting.
    State tryLock();
    bool isLocked() const;

    // After a successful tryLock: a lock file of a process that no longer
    // runs was found, so the previous run did not end cleanly.
    bool previousRunEndedUncleanly() const { return m_staleFound; }

    // "Das Verzeichnis wird schon von einem anderen Tourbuch benutzt."
    static QString inUseMessage();
    // After tryLock said HeldByOther: who holds it. A holder on another
    // machine (the directory on a shared drive) cannot be asked whether it
    // still runs, so the message names the file, the machine and the time
    // and says what to do when that program is gone.
    QString heldByOtherMessage() const;
    // While tourbuch-db import works in the directory.
    static QString importRunningMessage();
    QString directory() const;
    static QString fileName(); // "Tourbuch.lck"

private:
    QString m_path;
    QLockFile m_file;
    bool m_staleFound = false;
};

} // namespace data
