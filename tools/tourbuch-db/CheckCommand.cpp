// tourbuch-db check: the schema of every table file and the rules the
// program relies on when it reads the addresses.

#include "transfer/CheckRules.h"
#include "Commands.h"
#include "Console.h"
#include "DirectoryLocking.h"

#include "data/SafetyCopy.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace tourbuchdb {

using data::Statement;

namespace {

// Opens the table's file read-only, wraps the handle in a Connection and returns the single
// count(*) value.
qint64 rowCount(const QDir &directory, const QString &table)
{
    const QString path = directory.filePath(table + QLatin1String(data::tableFileExtension));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    data::Connection connection(db, path);
    Statement count(connection, QStringLiteral("SELECT count(*) FROM %1").arg(table));
    count.step();
    return count.integer(0);
}

void listCopies(const QDir &directory)
{
    // Printed newest first; any kind other than BeforeImport is labelled as daily.
    const QList<data::SafetyCopy::Copy> copies = data::SafetyCopy::list(directory);
    QTextStream &out = standardOutput();
    if (copies.isEmpty()) {
        out << QStringLiteral("Sicherungen: keine.\n");
        return;
    }
    out << QStringLiteral("Sicherungen (neueste zuerst; zurückspielen mit tourbuch-db restore VERZEICHNIS NAME):\n");
    for (const data::SafetyCopy::Copy &copy : copies)
        out << QStringLiteral("  %1  %2\n")
                   .arg(copy.name, copy.kind == data::SafetyCopy::Kind::BeforeImport
                                       ? QStringLiteral("vor dem Einlesen")
                                       : QStringLiteral("täglich"));
}

} // namespace

ExitCode runCheck(const QStringList &arguments)
{
    // Exactly one argument that is not an option is accepted. No argument reports the missing
    // directory, and anything else asks for exactly one.
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1String("--")))
        throw UsageError(arguments.isEmpty() ? QStringLiteral("Das Verzeichnis fehlt.")
                                             : QStringLiteral("Genau ein Verzeichnis angeben."));
    const QString shownDirectory = QDir::toNativeSeparators(arguments.first());
    // A path that is not a directory counts as a failure, not as a usage error.
    if (!QFileInfo(arguments.first()).isDir()) {
        standardError() << QStringLiteral("Fehler: Das Verzeichnis \"%1\" gibt es nicht.\n").arg(shownDirectory);
        return ExitCode::Failure;
    }
    const QDir directory(arguments.first());
    // The result is kept in `lock` until the function returns, covering the check, the copy list
    // and the counts.
    const auto lock = readDirectoryReady(directory.path());
    // Each report line is written to standard output as soon as it is produced.
    transfer::CheckReport report([](const QString &line) { standardOutput() << line << QLatin1Char('\n'); });

    checkDatabase(directory, report);
    // finish() runs before the error and hint totals below are read.
    report.finish();
    listCopies(directory);
    // Chooses the singular for exactly one hint, for example ", 1 Hinweis", and the plural
    // otherwise, for example ", 3 Hinweise".
    const QString hints = report.hints() == 1 ? QStringLiteral(", 1 Hinweis")
                                              : QStringLiteral(", %1 Hinweise").arg(report.hints());
    // When errors are found only the totals are printed, and the row counts come only after an
    // error-free check.
    if (report.errors() > 0) {
        standardOutput() << QStringLiteral("%1 Fehler gefunden%2.\n").arg(report.errors()).arg(hints);
        return ExitCode::Failure;
    }
    // Every count opens the file of its own table, so the summary opens twelve files one after
    // another.
    const auto count = [&directory](const char *name) { return rowCount(directory, QLatin1String(name)); };
    standardOutput() << QStringLiteral("Keine Fehler gefunden%1.\n").arg(hints)
                     << QStringLiteral("%1 Adressen, %2 Adresstypen, %3 Großräume, %4 Stilrichtungen, %5 Lokaltypen, "
                                       "%6 Großraum-, %7 Stil- und %8 Lokaltyp-Verknüpfungen, %9 Notizen, ")
                            .arg(count("ADRE"))
                            .arg(count("ATYP"))
                            .arg(count("RAUM"))
                            .arg(count("STIL"))
                            .arg(count("LOKA"))
                            .arg(count("ADRA"))
                            .arg(count("ADST"))
                            .arg(count("ADLO"))
                            .arg(count("NOTE"))
                     << QStringLiteral("%1 Studios, %2 Bands, %3 Labels.\n")
                            .arg(count("STUD"))
                            .arg(count("BAND"))
                            .arg(count("LABE"));
    return ExitCode::Ok;
}

} // namespace tourbuchdb
