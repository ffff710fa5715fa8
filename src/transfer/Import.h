#pragma once
// tourbuch-db import: builds or updates the database of a program
// directory from a folder of CSV files as dump writes them.

#include "app/FilterSettings.h"
#include "common/AppError.h"
#include "transfer/ChangeReport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

namespace transfer {

// Which description wins when the user changed it in the program and the
// CSV file changed it too.
enum class Prefer { Database, Csv };

struct ImportOptions {
    QString csvDirectory;
    QString directory;
    Prefer prefer = Prefer::Database;
    bool dryRun = false;
    // The program imports into its own directory: it holds the directory
    // lock already and has closed its table connections for the import, so
    // the import neither takes the lock nor refuses because it is held.
    bool lockHeldByCaller = false;
    // A short status of a long run ("Adressen lesen: 12000 von 65536");
    // an empty text when the run is done. Called a few times a second at most.
    std::function<void(const QString &)> progress;
    // The filter the new tables are marked with; without one, the filter
    // in the settings file of `directory`.
    std::optional<FilterSettings> filter;
};

struct ImportSummary {
    bool newDatabase = true;
    QString interruptedImport; // what became of an earlier import that died while replacing files
    int addresses = 0;
    int added = 0;
    int changed = 0;
    int removed = 0;
    int keptNotes = 0;   // notes whose address is still there
    int orphanNotes = 0; // notes of removed addresses, kept in NOTE
    int keptEdits = 0;   // descriptions the user changed, kept as they are
    int conflicts = 0;   // changed on both sides
    Prefer prefer = Prefer::Database;
    int inFilter = 0; // addresses passing the stored filter
    // Every change, hint and conflict as a record: hints on the input first,
    // then the conflicts, then addresses in name order, then the other tables.
    QList<transfer::Change> report;
};

// Faults in the CSV files: each message names the file, line and column.
class ImportInputError : public AppError {
public:
    explicit ImportInputError(QStringList messages)
        : AppError(messages.join(QLatin1Char('\n'))),
          m_messages(std::move(messages))
    {
    }
    const QStringList &messages() const { return m_messages; }

private:
    QStringList m_messages;
};

// All or nothing: on any error (ImportInputError, data::DatabaseError) the
// directory is left as it was.
ImportSummary importDatabase(const ImportOptions &options);

// The file beside the tables that remembers each description as the last
// import wrote it, so that a later import can tell the user's edits.
QString importStateFileName();

} // namespace transfer
