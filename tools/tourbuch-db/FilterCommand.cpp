// tourbuch-db filter DIR: the filter run of the program, with the filter
// settings of DIR/Tourbuch.Ini, without a window.

#include "Commands.h"
#include "Console.h"
#include "DirectoryLocking.h"

#include "app/FilterSettings.h"
#include "app/IniFile.h"
#include "data/DatabaseError.h"
#include "data/Session.h"
#include "filter/FilterRun.h"

#include <QDir>
#include <QFileInfo>

namespace tourbuchdb {

ExitCode runFilter(const QStringList &arguments)
{
    if (arguments.size() != 1)
        throw UsageError(QStringLiteral("Es wird genau ein Verzeichnis erwartet."));
    const QFileInfo info(arguments.first());
    if (!info.isDir())
        throw data::DatabaseError(
            QStringLiteral("Das Verzeichnis \"%1\" existiert nicht.").arg(QDir::toNativeSeparators(arguments.first())));
    // The absolute path with a trailing slash serves both for locating Tourbuch.Ini and as the
    // database alias.
    const QString dir = info.absoluteFilePath() + QLatin1Char('/');

    // The filter takes the full lock, not the read-only one, because it changes the marks. It
    // throws while the program or another command works in the directory.
    const auto lock = lockDirectory(dir);
    const FilterSettings settings = readFilterSettings(IniBatch(settingsFileIn(dir)));
    data::Session::instance().setAlias(filter::ProgramDatabase, dir);
    const filter::FilterFlags flags = filter::flagsFromSettings(settings);
    // total counts every address, passed counts those in the filter, and changed counts those
    // whose mark differs from before the run.
    const filter::FilterResult result = filter::FilterPass(flags).run();
    standardOutput() << QStringLiteral("Adressen: %1\nIm Filter: %2\nGeänderte Markierungen: %3\n")
                            .arg(result.total)
                            .arg(result.passed)
                            .arg(result.changed);
    return ExitCode::Ok;
}

} // namespace tourbuchdb
