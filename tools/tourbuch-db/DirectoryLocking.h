#pragma once
// A command that writes into a program directory holds it as the program
// does, so that neither spoils the other's work. Every command first
// finishes or undoes an import that died while replacing the table files.

#include "Console.h"

#include "data/DatabaseError.h"
#include "data/DirectoryLock.h"
#include "data/Session.h"
#include "data/TableSwap.h"

#include <QDir>
#include <memory>

namespace tourbuchdb {

// Under the lock: an interrupted import is finished or undone, and what
// became of it is said in one line.
inline void recoverInterruptedImport(const QString &directory)
{
    const data::TableSwap::Recovery recovery = data::TableSwap::recover(QDir(directory));
    if (!recovery.message.isEmpty())
        standardOutput() << recovery.message << QLatin1Char('\n');
}

inline QString importRunningMessage(const QString &directory)
{
    return QStringLiteral("In \"%1\" werden gerade Tabellen eingelesen; bitte warten, bis das Einlesen fertig ist, "
                          "und den Befehl dann wiederholen.")
        .arg(QDir::toNativeSeparators(directory));
}

inline QString cannotRecoverMessage(const QString &directory)
{
    return QStringLiteral("In \"%1\" liegt ein abgebrochenes Einlesen, das sich ohne Schreibrecht im Verzeichnis "
                          "nicht abschließen oder rückgängig machen lässt.")
        .arg(QDir::toNativeSeparators(directory));
}

// Throws DatabaseError ("Das Verzeichnis wird schon von einem anderen
// Tourbuch benutzt.") while the program or another command works there.
// After a run that ended uncleanly every table is checked as it is opened.
inline std::unique_ptr<data::DirectoryLock> lockDirectory(const QString &directory)
{
    auto lock = std::make_unique<data::DirectoryLock>(directory);
    switch (lock->tryLock()) {
    case data::DirectoryLock::State::HeldByOther:
        throw data::DatabaseError(data::TableSwap::pending(QDir(directory)) ? importRunningMessage(directory)
                                                                            : data::DirectoryLock::inUseMessage());
    case data::DirectoryLock::State::NotWritable:
        if (data::TableSwap::pending(QDir(directory)))
            throw data::DatabaseError(cannotRecoverMessage(directory));
        break;
    case data::DirectoryLock::State::Locked:
        recoverInterruptedImport(directory);
        if (lock->previousRunEndedUncleanly())
            data::Session::instance().setCheckOnFirstOpen(true);
        break;
    }
    return lock;
}

// A command that only reads works beside the program, but never on the
// files of an import half-way through. It takes the lock only when an
// import left its work folder: a lock file left by a crashed program must
// stay for the program's next start, which checks the tables then.
inline std::unique_ptr<data::DirectoryLock> readDirectoryReady(const QString &directory)
{
    if (!data::TableSwap::pending(QDir(directory)))
        return nullptr;
    auto lock = std::make_unique<data::DirectoryLock>(directory);
    switch (lock->tryLock()) {
    case data::DirectoryLock::State::HeldByOther:
        throw data::DatabaseError(importRunningMessage(directory));
    case data::DirectoryLock::State::NotWritable:
        throw data::DatabaseError(cannotRecoverMessage(directory));
    case data::DirectoryLock::State::Locked:
        recoverInterruptedImport(directory);
        break;
    }
    return lock;
}

} // namespace tourbuchdb
