/*
 * Runs an import as a fixed sequence of steps, each feeding the next: read the existing database,
 * read and check the input, assign references, settle descriptions, plan and report the new
 * tables, stage them, mark them with a filter, check them, and swap them in. State flows between
 * the steps through Before, Incoming, the ImportSummary and the Progress wrapper.
 */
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

namespace transfer {

namespace {

// Marks the new tables with the filter, as the filter definition's OK
// does. They are reached under a database name of their own: the program's
// name keeps its directory.
int runFilter(const FilterSettings &settings, const QString &tablesDirectory)
{
    const QString staging = QStringLiteral("TourbuchImport");
    // Registers the alias on the shared session with an absolute path ending in a slash, pointing
    // at the staging folder.
    data::Session::instance().setAlias(staging, QFileInfo(tablesDirectory).absoluteFilePath() + QLatin1Char('/'));
    // Returns how many addresses passed; importDatabase stores this as summary.inFilter.
    return filter::FilterPass(filter::flagsFromSettings(settings, staging), staging).run().passed;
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
    // A workbook input must be an existing file and any other input an existing folder; the
    // message says which one is missing.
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
    // References are assigned before descriptions are settled, because settling looks up the old
    // address and the last import's record by reference.
    assignReferences(incoming.rows, before);
    const ImportState state = settleDescriptions(incoming.rows, incoming.addressPlace, before, options, summary);
    const Directory next = planTables(incoming.rows, incoming, before, progress);
    reportChanges(before, next, summary);
    const std::unique_ptr<QTemporaryDir> staging = writeStagingTables(target, next, state, options, summary, progress);
    progress.phase(QStringLiteral("Filter setzen"));
    summary.inFilter = runFilter(options.filter ? *options.filter
                                                : readFilterSettings(IniBatch(settingsFileIn(target.dir().path()))),
                                 staging->path());
    checkStagingTables(QDir(staging->path()), target.dir(), progress);
    // A dry run stops after the staged tables are filtered and checked, so the summary is complete
    // but the target is not replaced.
    if (options.dryRun)
        return summary;
    swapInNewTables(target, *staging, summary, progress);
    // keep() is called only once the swap has succeeded.
    target.keep();
    return summary;
}

} // namespace transfer
