// tourbuch-db dump DIR CSVDIR

#include "Commands.h"
#include "Console.h"
#include "DirectoryLocking.h"
#include "transfer/Dump.h"

#include <QDir>
#include <QFileInfo>

namespace tourbuchdb {

using transfer::dumpDatabase;
using transfer::DumpResult;

ExitCode runDump(const QStringList &arguments)
{
    // Any argument starting with "--" is rejected before the count is checked, so it is reported
    // as an unknown option and not as a wrong number of directories.
    for (const QString &argument : arguments)
        if (argument.startsWith(QLatin1String("--")))
            throw UsageError(QStringLiteral("Unbekannte Option \"%1\".").arg(argument));
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("Es werden genau zwei Verzeichnisse erwartet: die Datenbank und der Ordner für "
                                        "die CSV-Dateien."));
    // A missing database directory prints its own error and returns Failure instead of throwing.
    if (!QFileInfo(arguments[0]).isDir()) {
        standardError() << QStringLiteral("Fehler: Das Verzeichnis \"%1\" gibt es nicht.\n")
                               .arg(QDir::toNativeSeparators(arguments[0]));
        return ExitCode::Failure;
    }
    // The lock is taken only when an interrupted import must be finished first; otherwise lock is
    // null and the dump reads beside the program. When taken, it is held until the function
    // returns.
    const auto lock = readDirectoryReady(arguments[0]);
    const DumpResult result = dumpDatabase(arguments[0], arguments[1]);
    for (const QString &warning : result.warnings)
        standardOutput() << QStringLiteral("Hinweis: ") << warning << QLatin1Char('\n');
    standardOutput() << QStringLiteral("%1 Adressen und %2 Bilder nach \"%3\" ausgegeben.\n")
                            .arg(result.addresses)
                            .arg(result.pictures)
                            .arg(QDir::toNativeSeparators(arguments[1]));
    return ExitCode::Ok;
}

} // namespace tourbuchdb
