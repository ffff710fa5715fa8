// tourbuch-db demo: writes a complete invented database into a directory.

#include "Commands.h"
#include "Console.h"
#include "DemoData.h"

#include "data/DatabaseError.h"
#include "transfer/Directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tourbuchdb {

namespace {

struct DemoOptions {
    QString directory;
    int addressCount = defaultAddressCount;
    std::uint32_t seed = 1;
};

// Options may come before or after the directory, written as "--addresses N" or "--addresses=N"
// (likewise for --seed). Exactly one argument that is not an option is taken as the directory.
// Every mistake throws UsageError, so the caller never receives a half-filled DemoOptions.
DemoOptions parseOptions(const QStringList &arguments)
{
    DemoOptions options;
    bool haveDirectory = false;
    for (int i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        QString value;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const bool isOption = argument.startsWith(QLatin1String("--"));
        // Handles the "--name=value" form: the value is split off and only the name is kept for
        // the checks below, so "--seed=7" and "--seed 7" end up the same. A directory argument
        // that contains '=' is left alone because it lacks the leading dashes.
        if (isOption && equals > 0) {
            value = argument.mid(equals + 1);
            argument.truncate(equals);
        } else if (isOption && (argument == QLatin1String("--addresses") || argument == QLatin1String("--seed"))) {
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("Nach %1 fehlt der Wert.").arg(argument));
            value = arguments[++i];
        }
        if (argument == QLatin1String("--addresses")) {
            bool ok = false;
            options.addressCount = value.toInt(&ok);
            // toInt fails on an empty or non-numeric value, such as the one from "--addresses=".
            // The range check then rejects negative numbers and anything above maxAddressCount.
            if (!ok || options.addressCount < 0 || options.addressCount > maxAddressCount)
                throw UsageError(QStringLiteral("Die Zahl der Adressen muss zwischen 0 und %1 liegen, nicht \"%2\".")
                                     .arg(maxAddressCount)
                                     .arg(value));
        } else if (argument == QLatin1String("--seed")) {
            bool ok = false;
            // toUInt accepts exactly 0 to 4294967295 and fails on a minus sign or on overflow, so
            // no separate range check is needed.
            options.seed = value.toUInt(&ok);
            if (!ok)
                throw UsageError(
                    QStringLiteral("Der Startwert muss eine ganze Zahl von 0 bis 4294967295 sein, nicht \"%1\".")
                        .arg(value));
        } else if (isOption) {
            throw UsageError(QStringLiteral("Unbekannte Option \"%1\".").arg(argument));
        } else if (!haveDirectory) {
            options.directory = argument;
            haveDirectory = true;
        } else {
            throw UsageError(QStringLiteral("Nur ein Verzeichnis angeben (zu viel: \"%1\").").arg(argument));
        }
    }
    // An explicitly empty argument counts as given, but it is still refused.
    if (!haveDirectory || options.directory.isEmpty())
        throw UsageError(QStringLiteral("Das Verzeichnis fehlt."));
    return options;
}

// --- writing ---

// Removes the files of a run that failed half-way, so the directory is as
// it was and a second attempt is not refused.
class CreatedFiles {
public:
    // Runs on every exit from writeDatabase, including an exception unwinding through it. The
    // "-journal" file next to each path is removed as well; that is the name under which SQLite
    // keeps its rollback journal.
    ~CreatedFiles()
    {
        if (m_keep)
            return;
        for (const QString &path : m_paths) {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        }
    }
    void add(const QString &path) { m_paths.push_back(path); }
    void keep() { m_keep = true; }

private:
    std::vector<QString> m_paths;
    bool m_keep = false;
};

// All tables or none: a failure removes the files this run has made.
void writeDatabase(const QDir &directory, const DemoDatabase &db)
{
    CreatedFiles created;
    // Only table files that do not exist yet are recorded, so a failure never deletes a file this
    // run did not create. runDemo has already refused to continue when any of them existed.
    for (const QString &file : transfer::tableFileNames())
        if (!QFileInfo::exists(directory.filePath(file)))
            created.add(directory.filePath(file));
    transfer::writeDirectory(directory, db);
    transfer::writeNotes(directory, db.notes);
    // Reached only when both writes have returned normally. From here on, the destructor leaves
    // every file in place.
    created.keep();
}

} // namespace

ExitCode runDemo(const QStringList &arguments)
{
    const DemoOptions options = parseOptions(arguments);
    const QDir directory(options.directory);
    const QString shownDirectory = QDir::toNativeSeparators(options.directory);

    // A plain file at this path cannot hold the table files, so the command stops before creating
    // anything.
    if (QFileInfo(options.directory).exists() && !QFileInfo(options.directory).isDir()) {
        standardError() << QStringLiteral("Fehler: \"%1\" ist kein Verzeichnis.\n").arg(shownDirectory);
        return ExitCode::Failure;
    }
    QStringList existing;
    for (const QString &file : transfer::tableFileNames())
        if (QFileInfo::exists(directory.filePath(file)))
            existing << file;
    if (!existing.isEmpty()) {
        standardError() << QStringLiteral("Fehler: In \"%1\" gibt es schon Tabellendateien (%2). "
                                          "tourbuch-db überschreibt keine Datenbank; bitte ein anderes "
                                          "Verzeichnis angeben oder die Dateien selbst entfernen.\n")
                               .arg(shownDirectory, existing.join(QStringLiteral(", ")));
        return ExitCode::Failure;
    }
    // Checked before mkpath, so that a failed write removes only a directory this run created.
    // QDir::rmdir removes only an empty directory, so any leftover file keeps it in place.
    const bool directoryExisted = QFileInfo::exists(options.directory);
    if (!QDir().mkpath(options.directory)) {
        standardError()
            << QStringLiteral("Fehler: Das Verzeichnis \"%1\" kann nicht angelegt werden.\n").arg(shownDirectory);
        return ExitCode::Failure;
    }

    // The whole database is generated in memory before anything is written to disk.
    const DemoDatabase db = makeDemoDatabase(options.addressCount, options.seed);
    // Only data::DatabaseError is caught here. By the time it arrives, the CreatedFiles object in
    // writeDatabase has already removed this run's table files.
    try {
        writeDatabase(directory, db);
    } catch (const data::DatabaseError &e) {
        if (!directoryExisted)
            QDir().rmdir(options.directory);
        standardError() << QStringLiteral("Fehler: Die Demo-Datenbank wurde nicht angelegt; in \"%1\" ist nichts "
                                          "geändert.\nUrsache: %2\n")
                               .arg(shownDirectory, e.message());
        return ExitCode::Failure;
    }

    // Counts one kind of link over all addresses through a pointer to the vector member. For
    // example, two addresses with regions {1} and {1, 7} give 3 region links.
    const auto links = [&db](std::vector<int> transfer::AddressEntry::*ids) {
        qsizetype count = 0;
        for (const transfer::AddressEntry &a : db.addresses)
            count += qsizetype((a.*ids).size());
        return count;
    };
    // Two strings are streamed, each numbering its own placeholders from %1. The counts are
    // converted to qsizetype so that arg picks its integer overload.
    standardOutput() << QStringLiteral("Demo-Datenbank in \"%1\" angelegt: %2 Adressen, %3 Adresstypen, %4 Großräume, "
                                       "%5 Stilrichtungen, %6 Lokaltypen, %7 Großraum-, %8 Stil- und %9 "
                                       "Lokaltyp-Verknüpfungen, ")
                            .arg(shownDirectory)
                            .arg(qsizetype(db.addresses.size()))
                            .arg(qsizetype(db.types.size()))
                            .arg(qsizetype(db.regions.size()))
                            .arg(qsizetype(db.styles.size()))
                            .arg(qsizetype(db.venueTypes.size()))
                            .arg(links(&transfer::AddressEntry::regions))
                            .arg(links(&transfer::AddressEntry::styles))
                            .arg(links(&transfer::AddressEntry::venueTypes))
                     << QStringLiteral("%1 Notizen, %2 Studios, %3 Bands, %4 Labels (Startwert %5).\n")
                            .arg(qsizetype(db.notes.size()))
                            .arg(qsizetype(db.studios.size()))
                            .arg(qsizetype(db.bands.size()))
                            .arg(qsizetype(db.labels.size()))
                            .arg(options.seed);
    return ExitCode::Ok;
}

} // namespace tourbuchdb
