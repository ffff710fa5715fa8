#pragma once
#include "common/AppError.h"

namespace data {

// Every failure of the table layer. The message is German and names the
// table, index or field; the application's error box shows it as it is.
class DatabaseError : public AppError {
public:
    using AppError::AppError;

    // A change that could not be stored because another program holds the
    // file for a moment: the record keeps it, and the next try may succeed.
    static DatabaseError changeKept(const QString &cause)
    {
        DatabaseError error(cause
                            + QStringLiteral(" Die Änderung bleibt erhalten und wird beim nächsten Wechsel "
                                             "gespeichert."));
        error.m_cause = cause;
        return error;
    }
    // A change that could not be stored and is not kept.
    static DatabaseError changeDropped(const QString &cause)
    {
        return DatabaseError(cause + QStringLiteral(" Die Änderung wurde nicht gespeichert."));
    }

    // Whether the cause goes by itself (the change was kept).
    bool isPassing() const { return !m_cause.isEmpty(); }
    // The same failure once a kept change is dropped after all.
    DatabaseError dropped() const { return isPassing() ? changeDropped(m_cause) : *this; }

private:
    QString m_cause;
};

} // namespace data
