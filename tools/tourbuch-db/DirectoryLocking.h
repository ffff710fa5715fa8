#pragma once
// A command that writes into a program directory holds it as the program
// does, so that neither spoils the other's work.

#include "data/DatabaseError.h"
#include "data/DirectoryLock.h"
#include "data/Session.h"

#include <memory>

namespace tourbuchdb {

// Throws DatabaseError ("Das Verzeichnis wird schon von einem anderen
// Tourbuch benutzt.") while the program or another command works there.
// After a run that ended uncleanly every table is checked as it is opened.
inline std::unique_ptr<data::DirectoryLock> lockDirectory(const QString &directory)
{
    auto lock = std::make_unique<data::DirectoryLock>(directory);
    switch (lock->tryLock()) {
    case data::DirectoryLock::State::HeldByOther:
        throw data::DatabaseError(data::DirectoryLock::inUseMessage());
    case data::DirectoryLock::State::NotWritable:
        break;
    case data::DirectoryLock::State::Locked:
        if (lock->previousRunEndedUncleanly())
            data::Session::instance().setCheckOnFirstOpen(true);
        break;
    }
    return lock;
}

} // namespace tourbuchdb
