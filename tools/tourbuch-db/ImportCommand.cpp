// tourbuch-db import CSVDIR DIR [--prefer csv|database] [--dry-run]

#include "Commands.h"
#include "Console.h"
#include "transfer/Import.h"

#include <QDir>
#include <unistd.h>

namespace tourbuchdb {

using transfer::importDatabase;
using transfer::ImportInputError;
using transfer::ImportOptions;
using transfer::ImportSummary;
using transfer::Prefer;

namespace {

// Accepts both "--prefer X" and "--prefer=X". Non-option arguments are collected as directories,
// the CSV folder first and the database second.
ImportOptions parseOptions(const QStringList &arguments)
{
    ImportOptions options;
    QStringList directories;
    for (int i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        QString value;
        const bool isOption = argument.startsWith(QLatin1String("--"));
        // The split is at the first '=': "--prefer=csv" gives argument "--prefer" and value "csv".
        if (isOption && argument.contains(QLatin1Char('='))) {
            value = argument.section(QLatin1Char('='), 1);
            argument = argument.section(QLatin1Char('='), 0, 0);
        } else if (argument == QLatin1String("--prefer")) {
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("Nach --prefer fehlt csv oder database."));
            value = arguments[++i];
        }
        if (argument == QLatin1String("--prefer")) {
            if (value == QLatin1String("csv"))
                options.prefer = Prefer::Csv;
            else if (value == QLatin1String("database"))
                options.prefer = Prefer::Database;
            else
                throw UsageError(QStringLiteral("--prefer erwartet csv oder database, nicht \"%1\".").arg(value));
        } else if (argument == QLatin1String("--dry-run") && value.isEmpty()) {
            options.dryRun = true;
        } else if (isOption) {
            // The argument is reported as typed, including any "=value" part.
            throw UsageError(QStringLiteral("Unbekannte Option \"%1\".").arg(arguments[i]));
        } else {
            directories << argument;
        }
    }
    if (directories.size() != 2)
        throw UsageError(QStringLiteral("Es werden genau zwei Verzeichnisse erwartet: der Ordner mit den CSV-Dateien "
                                        "und das Verzeichnis der Datenbank."));
    options.csvDirectory = directories[0];
    options.directory = directories[1];
    return options;
}

// The line of a record as the command has always printed it.
QString changeLine(const transfer::Change &c)
{
    using Kind = transfer::Change::Kind;
    // An address is named only by its quoted name. Any other subject also carries its number, as
    // in subject, "neu:", number and quoted name.
    const bool address = c.subject == QLatin1String("Adresse");
    switch (c.kind) {
    case Kind::Added:
        return address ? QStringLiteral("Adresse neu: \"%1\"").arg(c.name)
                       : QStringLiteral("%1 neu: %2 \"%3\"").arg(c.subject).arg(c.number).arg(c.name);
    case Kind::Removed:
        return address ? QStringLiteral("Adresse entfällt: \"%1\"").arg(c.name)
                       : QStringLiteral("%1 entfällt: %2 \"%3\"").arg(c.subject).arg(c.number).arg(c.name);
    case Kind::Renamed:
        return QStringLiteral("%1 umbenannt: %2 \"%3\" in \"%4\"")
            .arg(c.subject)
            .arg(c.number)
            .arg(c.oldValue, c.newValue);
    case Kind::Changed:
        // Changed ends here with an empty string.
        break; // in groups, see changeLines
    case Kind::Hint:
        return QStringLiteral("Hinweis: %1: %2").arg(c.where, c.note);
    case Kind::Conflict:
        return QStringLiteral("Konflikt: %1 von \"%2\" %3").arg(c.field, c.name, c.note);
    }
    return QString();
}

// One line per change; the changed fields of one entry on one line:
// "Adresse geändert: "Alte Mälzerei" (PLZ, Ort)".
QStringList changeLines(const QList<transfer::Change> &report, bool newDatabase)
{
    using Kind = transfer::Change::Kind;
    QStringList lines;
    for (qsizetype i = 0; i < report.size(); ++i) {
        const transfer::Change &c = report[i];
        // Hints and conflicts are skipped here because runImport prints them in their own passes.
        if (c.kind == Kind::Hint || c.kind == Kind::Conflict)
            continue;
        // For a new database, additions are not listed; the summary gives their total.
        if (c.kind == Kind::Added && newDatabase)
            continue;
        if (c.kind != Kind::Changed) {
            lines << changeLine(c);
            continue;
        }
        QStringList fields;
        QString oldName = c.name;
        qsizetype j = i;
        // Consecutive Changed entries with the same subject and number form one group and one
        // line. Entries for the same record that are not adjacent produce separate lines.
        for (; j < report.size() && report[j].kind == Kind::Changed && report[j].subject == c.subject
               && report[j].number == c.number;
             ++j) {
            fields << report[j].field;
            // A change to the Name field makes the line read "Alt" -> "Neu", e.g. Adresse
            // geändert: "Alt" -> "Neu" (Name, Ort).
            if (report[j].field == QLatin1String("Name"))
                oldName = report[j].oldValue;
        }
        // The loop's ++i then lands on the first entry after the group.
        i = j - 1;
        const QString who = oldName == c.name ? c.name : oldName + QStringLiteral("\" -> \"") + c.name;
        lines << (c.subject == QLatin1String("Adresse")
                      ? QStringLiteral("Adresse geändert: \"%1\" (%2)").arg(who, fields.join(QStringLiteral(", ")))
                      : QStringLiteral("%1 geändert: %2 \"%3\" (%4)")
                            .arg(c.subject)
                            .arg(c.number)
                            .arg(who, fields.join(QStringLiteral(", "))));
    }
    return lines;
}

} // namespace

ExitCode runImport(const QStringList &arguments)
{
    ImportOptions options = parseOptions(arguments);
    // The progress line only on a terminal: in a file it would be noise.
    if (::isatty(STDERR_FILENO)) {
        options.progress = [](const QString &status) {
            standardError() << QStringLiteral("\r\033[K") << status;
            standardError().flush();
        };
    }
    ImportSummary summary;
    try {
        summary = importDatabase(options);
    } catch (const ImportInputError &e) {
        // stdout is flushed first so that its earlier output comes before the error lines when
        // both streams share a terminal.
        standardOutput().flush();
        for (const QString &message : e.messages())
            standardError() << QStringLiteral("Fehler: ") << message << QLatin1Char('\n');
        standardError() << QStringLiteral("Nichts eingelesen; \"%1\" ist unverändert.\n")
                               .arg(QDir::toNativeSeparators(options.directory));
        return ExitCode::Failure;
    }

    QTextStream &out = standardOutput();
    // The line from recovering an interrupted import is printed first.
    if (!summary.interruptedImport.isEmpty())
        out << summary.interruptedImport << QLatin1Char('\n');
    if (options.dryRun)
        out << QStringLiteral("Probelauf: es wird nichts geschrieben.\n");
    using Kind = transfer::Change::Kind;
    // Output order is hints, then the grouped change list (dry run only), then conflicts, then the
    // totals.
    for (const transfer::Change &c : summary.report)
        if (c.kind == Kind::Hint)
            out << changeLine(c) << QLatin1Char('\n');
    if (options.dryRun)
        for (const QString &line : changeLines(summary.report, summary.newDatabase))
            out << line << QLatin1Char('\n');
    for (const transfer::Change &c : summary.report)
        if (c.kind == Kind::Conflict)
            out << changeLine(c) << QLatin1Char('\n');
    if (summary.newDatabase)
        out << QStringLiteral("Neue Datenbank in \"%1\": %2 Adressen.\n")
                   .arg(QDir::toNativeSeparators(options.directory))
                   .arg(summary.addresses);
    else
        out << QStringLiteral("Datenbank in \"%1\": %2 Adressen.\n")
                   .arg(QDir::toNativeSeparators(options.directory))
                   .arg(summary.addresses);
    out << QStringLiteral("Hinzugefügt: %1, geändert: %2, entfernt: %3.\n")
               .arg(summary.added)
               .arg(summary.changed)
               .arg(summary.removed)
        << QStringLiteral("Notizen behalten: %1").arg(summary.keptNotes);
    // Notes of removed addresses are counted apart from the kept notes.
    if (summary.orphanNotes > 0)
        out << QStringLiteral(" (und %1 Notizen entfernter Adressen, die aufgehoben werden)").arg(summary.orphanNotes);
    out << QStringLiteral(".\n")
        << QStringLiteral("Geänderte Beschreibungen der Datenbank behalten: %1.\n").arg(summary.keptEdits)
        << QStringLiteral("Konflikte: %1").arg(summary.conflicts);
    // The side that won is named only when there were conflicts.
    if (summary.conflicts > 0)
        out << (summary.prefer == Prefer::Database
                    ? QStringLiteral(", gelöst zugunsten der Datenbank (--prefer database)")
                    : QStringLiteral(", gelöst zugunsten der CSV-Datei (--prefer csv)"));
    out << QStringLiteral(".\n") << QStringLiteral("Im Filter: %1 Adressen.\n").arg(summary.inFilter);
    if (options.dryRun)
        out << QStringLiteral("Ohne --dry-run würden diese Änderungen geschrieben.\n");
    return ExitCode::Ok;
}

} // namespace tourbuchdb
