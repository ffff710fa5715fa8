// tourbuch-db restore DIR COPY: a safety copy back in place of the tables.

#include "Commands.h"
#include "Console.h"
#include "DirectoryLocking.h"

#include "data/SafetyCopy.h"

#include <QDir>
#include <QFileInfo>

namespace tourbuchdb {

ExitCode runRestore(const QStringList &arguments)
{
    // Options are rejected before the count is checked, so they are reported as unknown options
    // rather than a wrong number of arguments.
    for (const QString &argument : arguments)
        if (argument.startsWith(QLatin1String("--")))
            throw UsageError(QStringLiteral("Unbekannte Option \"%1\".").arg(argument));
    if (arguments.size() != 2)
        throw UsageError(QStringLiteral("Es werden das Verzeichnis und der Name der Sicherung erwartet."));
    const QFileInfo info(arguments[0]);
    if (!info.isDir())
        throw data::DatabaseError(
            QStringLiteral("Das Verzeichnis \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(arguments[0])));
    const QDir directory(info.absoluteFilePath());
    // Restoring replaces the tables, so it needs the full lock. The call fails while the program
    // or another command uses the directory, and it finishes or undoes an interrupted import
    // first.
    const auto lock = lockDirectory(directory.path());
    data::SafetyCopy::restore(directory, arguments[1]);
    standardOutput() << QStringLiteral("Die Sicherung \"%1\" wurde zurückgespielt.\n").arg(arguments[1]);
    return ExitCode::Ok;
}

} // namespace tourbuchdb
