#pragma once
// Cursors and their errors as tests use them.

#include "data/DatabaseError.h"
#include "data/Table.h"

#include <QString>
#include <functional>
#include <memory>

// A fresh cursor, so it sees what others have stored.
inline std::unique_ptr<data::Table> openTable(const QString &name, const QString &index = QString())
{
    auto t = std::make_unique<data::Table>();
    t->setTableName(name);
    if (!index.isEmpty())
        t->setIndexName(index);
    t->open();
    return t;
}

// The message of the database error the action raises, empty when none.
inline QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const data::DatabaseError &e) {
        return e.message();
    }
    return QString();
}
