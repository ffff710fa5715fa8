// tourbuch-db search: the program's full-text search on the command line.

#include "Commands.h"
#include "Console.h"
#include "transfer/Directory.h"

#include "data/Session.h"
#include "search/SearchIndex.h"

#include <QDir>
#include <QFileInfo>

namespace tourbuchdb {

using transfer::Access;
using transfer::openTable;

// Parses the arguments, opens ADRE and NOTE read-only, refreshes the search index kept in the
// directory, and prints each hit as a tab-separated line of id, name and where it was found. Bad
// calls throw UsageError.
ExitCode runSearch(const QStringList &arguments)
{
    QString directory;
    QStringList words;
    int limit = 50;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--limit")) {
            bool ok = false;
            // The value consumes the next argument. A missing value sets -1 with ok still false,
            // so a missing and a non-numeric value both throw. "--limit 0" is accepted.
            limit = i + 1 < arguments.size() ? arguments[++i].toInt(&ok) : -1;
            if (!ok || limit < 0)
                throw UsageError(QStringLiteral("--limit braucht eine Zahl ab 0."));
        } else if (argument.startsWith(QLatin1String("--"))) {
            throw UsageError(QStringLiteral("Unbekannte Angabe \"%1\".").arg(argument));
        } else if (directory.isEmpty()) {
            directory = argument;
        } else {
            words << argument;
        }
    }
    if (directory.isEmpty())
        throw UsageError(QStringLiteral("Das Verzeichnis fehlt."));
    if (words.isEmpty())
        throw UsageError(QStringLiteral("Die Suchwörter fehlen."));
    // A missing directory is a runtime failure (exit 1), not a usage error.
    if (!QFileInfo(directory).isDir()) {
        standardError() << QStringLiteral("Fehler: Das Verzeichnis \"%1\" gibt es nicht.\n")
                               .arg(QDir::toNativeSeparators(directory));
        return ExitCode::Failure;
    }

    const QDir dir(directory);
    const auto adre = openTable(dir, QStringLiteral("ADRE"), Access::ReadOnly);
    const auto note = openTable(dir, QStringLiteral("NOTE"), Access::ReadOnly);
    const search::Source source = search::readSource(adre->handle(), note->handle());
    search::SearchIndex index(dir.path());
    // The index is refreshed from the current table contents before the search, so hits never lag
    // behind the tables.
    index.bringUpToDate(source);
    // All words are joined with single spaces into one query.
    const search::Hits hits = index.search(words.join(QLatin1Char(' ')), limit, search::SearchIndex::Counting::Later);
    QTextStream &out = standardOutput();
    for (const search::Hit &hit : hits.hits)
        out << hit.id << '\t' << hit.name << '\t' << search::foundInText(hit.foundIn) << '\n';
    return ExitCode::Ok;
}

} // namespace tourbuchdb
