#include "transfer/Import.h"

#include "transfer/ImportSteps.h"
#include "transfer/TextTables.h"
#include "transfer/TransferFormat.h"

#include "app/FilterSettings.h"
#include "app/IniFile.h"
#include "data/DatabaseError.h"
#include "data/Session.h"
#include "filter/FilterRun.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace transfer {

namespace {

// Runs the filter of the directory's settings over the new tables, as the
// filter definition's OK does.
int runStoredFilter(const QString &settingsDirectory, const QString &tablesDirectory)
{
    const FilterSettings settings = readFilterSettings(IniBatch(settingsFileIn(settingsDirectory)));
    QString alias;
    try {
        alias = QFileInfo(data::Session::instance().tableFilePath(QStringLiteral("Tourbuch"), QStringLiteral("ADRE")))
                    .absolutePath();
    } catch (const data::DatabaseError &) {
    }
    const auto restore = qScopeGuard([&] {
        if (!alias.isEmpty())
            data::Session::instance().setAlias(QStringLiteral("Tourbuch"), alias + QLatin1Char('/'));
    });
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"),
                                       QFileInfo(tablesDirectory).absoluteFilePath() + QLatin1Char('/'));
    const filter::FilterFlags flags = filter::flagsFromSettings(settings.allATyp, settings.allRaum, settings.allStil,
                                                                settings.allLoka, settings.allPLZ, settings.plzFrom,
                                                                settings.plzTo);
    return filter::FilterPass(flags).run().passed;
}

} // namespace

QString importStateFileName()
{
    return QStringLiteral("Tourbuch.imp");
}

ImportSummary importDatabase(const ImportOptions &options)
{
    using namespace importing;
    Progress progress(options.progress);
    if (isWorkbook(options.csvDirectory) ? !QFileInfo(options.csvDirectory).isFile()
                                         : !QFileInfo(options.csvDirectory).isDir())
        throw data::DatabaseError((isWorkbook(options.csvDirectory)
                                       ? QStringLiteral("Die Datei \"%1\" gibt es nicht.")
                                       : QStringLiteral("Den Ordner \"%1\" gibt es nicht."))
                                      .arg(importing::shown(options.csvDirectory)));
    TargetDirectory target(options);
    ImportSummary summary;
    summary.prefer = options.prefer;
    Before before;
    readDatabaseBefore(target, options, before, summary, progress);
    Incoming incoming = readAndCheckInput(options, before.tables, summary, progress);
    assignReferences(incoming.rows, before);
    const ImportState state = settleDescriptions(incoming.rows, incoming.addressPlace, before, options, summary);
    const Directory next = planTables(incoming.rows, incoming, before, progress);
    reportChanges(before, next, summary);
    const std::unique_ptr<QTemporaryDir> staging = writeStagingTables(target, next, state, options, summary, progress);
    progress.phase(QStringLiteral("Filter setzen"));
    summary.inFilter = runStoredFilter(target.dir().path(), staging->path());
    checkStagingTables(QDir(staging->path()), target.dir(), progress);
    if (options.dryRun)
        return summary;
    swapInNewTables(target, *staging, summary, progress);
    target.keep();
    return summary;
}

} // namespace transfer
