#pragma once
// What an import changes, or would change in a dry run: one record per
// change, so that the command line prints it as lines and the program shows
// it as a table the user can read row by row before anything is written.

#include <QList>
#include <QString>

namespace transfer {

struct Change {
    enum class Kind { Added, Removed, Renamed, Changed, Hint, Conflict };
    Kind kind = Kind::Changed;
    QString subject;  // "Adresse", "Adresstyp", "Studio", ...
    QString name;     // the address's or entry's name
    QString field;    // German column name ("PLZ", "Beschreibung"); empty for a whole record
    QString oldValue; // as the user reads it (plain text of a description), empty when new
    QString newValue; // empty when removed
    QString where;    // for hints and conflicts: "adressen.csv, Zeile 12, Spalte PLZ"
    QString note;     // for hints and conflicts: what the import made of it, a German sentence
    int number = 0;   // the entry's number, the address's reference; 0 when it has none yet
};

struct ChangeCounts {
    int added = 0;
    int removed = 0;
    int renamed = 0;
    int changed = 0;
    int hints = 0;
    int conflicts = 0;
};

inline ChangeCounts countChanges(const QList<Change> &changes)
{
    ChangeCounts counts;
    for (const Change &c : changes) {
        switch (c.kind) {
        case Change::Kind::Added:
            ++counts.added;
            break;
        case Change::Kind::Removed:
            ++counts.removed;
            break;
        case Change::Kind::Renamed:
            ++counts.renamed;
            break;
        case Change::Kind::Changed:
            ++counts.changed;
            break;
        case Change::Kind::Hint:
            ++counts.hints;
            break;
        case Change::Kind::Conflict:
            ++counts.conflicts;
            break;
        }
    }
    return counts;
}

// "neu", "entfernt", "umbenannt", "geändert", "Hinweis", "Konflikt"
inline QString kindName(Change::Kind kind)
{
    switch (kind) {
    case Change::Kind::Added:
        return QStringLiteral("neu");
    case Change::Kind::Removed:
        return QStringLiteral("entfernt");
    case Change::Kind::Renamed:
        return QStringLiteral("umbenannt");
    case Change::Kind::Changed:
        return QStringLiteral("geändert");
    case Change::Kind::Hint:
        return QStringLiteral("Hinweis");
    case Change::Kind::Conflict:
        return QStringLiteral("Konflikt");
    }
    return {};
}

} // namespace transfer
