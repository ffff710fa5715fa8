#pragma once
#include "DatabaseError.h"

namespace data {

// An integer field holds, or is given, a text that is no integer.
inline DatabaseError notAnInteger(const QString &text, const QString &field, const QString &table)
{
    return DatabaseError(QStringLiteral("\"%1\" ist kein gültiger ganzzahliger Wert für das Feld \"%2\" "
                                        "der Tabelle \"%3\".")
                             .arg(text, field, table));
}

} // namespace data
