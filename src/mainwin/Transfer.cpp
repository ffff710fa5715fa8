// The main window's data exchange: the directory written out as a workbook
// or a folder of CSV files, and read back in after the user has seen what it
// would change. While the import replaces the table files no window holds
// one open; afterwards the list, the count, the filter and the current
// address are as the user left them, as far as the new data allows.

#include "TourbuchMain.h"

#include "ImportReport.h"
#include "Suche.h"

#include "app/Globals.h"
#include "common/AppError.h"
#include "controls/DbGrid.h"
#include "controls/Modal.h"
#include "controls/ProgressWindow.h"
#include "controls/WaitCursor.h"
#include "data/ControlsDisabled.h"
#include "data/DatabaseError.h"
#include "data/SafetyCopy.h"
#include "detail/DispBild.h"
#include "detail/DispText.h"
#include "detail/Notes.h"
#include "search/IndexKeeper.h"

#include "transfer/Dump.h"
#include "transfer/Import.h"
#include "transfer/TextTables.h"
#include "controls/ErrorBoundary.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <optional>

namespace {

const QString WorkbookFilter = QStringLiteral("Excel-Arbeitsmappe (*.xlsx)");

// Workbooks come with the workbook library (src/workbook), which dump and
// import then take by the path's extension; without it the choosers offer
// the CSV folder alone.
#if __has_include("workbook/Workbook.h")
constexpr bool workbooksSupported = true;
#else
constexpr bool workbooksSupported = false;
#endif

// The workbook first, the CSV folder second.
QStringList transferFilters(const QString &csvFolder)
{
    QStringList filters;
    if (workbooksSupported)
        filters << WorkbookFilter;
    filters << csvFolder;
    return filters;
}

// The one call that writes the data, a workbook or a folder of CSV files.
// Throws data::DatabaseError; a failure or a stop leaves nothing behind.
transfer::DumpResult dumpTo(const QString &directory, const QString &target)
{
    if (!workbooksSupported && transfer::isWorkbook(target))
        throw data::DatabaseError(
            QStringLiteral("Arbeitsmappen kann diese Fassung noch nicht schreiben; bitte einen Ordner angeben."));
    const bool madeFolder = !QFileInfo::exists(target);
    try {
        return transfer::dumpDatabase(directory, target);
    } catch (...) {
        // A folder the export made and that stayed empty goes again.
        if (madeFolder)
            QDir().rmdir(target);
        throw;
    }
}

// What the import reads: the workbook, or the folder of the CSV file chosen.
QString importSource(const QString &chosen)
{
    const QFileInfo info(chosen);
    if (transfer::isWorkbook(chosen) || info.isDir())
        return info.absoluteFilePath();
    return info.absolutePath();
}

// The import's status line, for the progress window: "Adressen lesen: 12 von
// 300" counts, any other line names a step.
void reportStatus(const QString &status)
{
    // The empty line ends the run; it also comes while a stop unwinds.
    if (status.isEmpty())
        return;
    static const QRegularExpression counted(QStringLiteral("^(.*): (\\d+) von (\\d+)$"));
    const QRegularExpressionMatch match = counted.match(status);
    if (match.hasMatch())
        progress::report(match.captured(1), match.captured(2).toLongLong(), match.captured(3).toLongLong());
    else
        progress::report(status, -1, 0);
}

transfer::ImportSummary importFrom(const QString &source, bool dryRun)
{
    transfer::ImportOptions options;
    options.csvDirectory = source;
    options.directory = QDir(Globals::ProgramDir).absolutePath();
    options.dryRun = dryRun;
    // The program holds the lock of its directory and has closed its tables.
    options.lockHeldByCaller = true;
    options.progress = reportStatus;
    // The filter as the user last confirmed it, even before it is saved.
    options.filter = Globals::Filter;
    return transfer::importDatabase(options);
}

// What the report says once, above the records.
QStringList notesOf(const transfer::ImportSummary &summary)
{
    QStringList notes;
    if (summary.keptEdits > 0)
        notes
            << QStringLiteral("%1 im Programm geänderte Beschreibungen bleiben, wie sie sind.").arg(summary.keptEdits);
    if (summary.orphanNotes > 0)
        notes << QStringLiteral("%1 Notizen gehören zu Adressen, die entfallen; sie bleiben gespeichert.")
                     .arg(summary.orphanNotes);
    return notes;
}

// The table a text or picture window shows, and the record, by its ID.
struct DetailView {
    bool shown = false;
    int id = 0;
};

DetailView closeDetailTable(data::Table &table, QWidget *window)
{
    DetailView view;
    if (!table.active())
        return view;
    view.shown = window && window->isVisible();
    const QString idField = QFileInfo(table.filePath()).baseName().toUpper() + QStringLiteral("_ID");
    if (data::Field *field = table.findField(idField))
        view.id = field->asInteger();
    table.close();
    return view;
}

// Shows the same record again; a window whose record is gone is hidden.
void reopenDetailTable(data::Table &table, QWidget *window, const DetailView &view)
{
    if (!view.shown || !window)
        return;
    table.open();
    if (view.id != 0 && table.findKey({view.id}))
        return;
    table.close();
    window->hide();
}

} // namespace

// Closes every table the program's windows hold and opens them again.
class TfrmMain::ImportPause {
public:
    // Stores pending edits first; one the table refuses stops the import
    // before anything is closed (DatabaseError).
    explicit ImportPause(TfrmMain &window) : m_window(window)
    {
        m_window.m_tblAdre->checkBrowseMode();
        if (m_window.m_frmNotes)
            if (const std::optional<QString> cause = m_window.m_frmNotes->storeBeforeEnd())
                throw data::DatabaseError(*cause);
        m_window.m_Timer1->stop();
        m_filterOn = m_window.filterOn();
        if (m_window.m_tblAdre->active() && !m_window.m_tblAdre->isEmpty())
            m_ref = m_window.m_tblAdre->fieldByName(QStringLiteral("ADRE_REF")).asInteger();
        m_notesShown = m_window.m_frmNotes && m_window.m_frmNotes->isVisible();
        m_window.destroyNotesWindow();
        // The index belongs to the old tables; the import discards its file.
        m_searchShown = m_window.m_frmSuche && m_window.m_frmSuche->isVisible();
        if (m_searchShown)
            m_window.m_frmSuche->hide();
        m_window.m_frmSuche.reset();
        m_window.m_searchIndex.reset();
        if (TfrmDispText *text = m_window.m_frmDispText)
            m_text = closeDetailTable(text->Table(), text);
        m_picture = closeDetailTable(*m_window.m_Table, m_window.m_frmDispBild);
        for (data::Table *lookup : {m_window.m_tblStud, m_window.m_tblBand, m_window.m_tblLabe})
            lookup->close();
        m_window.m_gridAdre->gridModel()->invalidate();
        m_window.m_tblAdre->close();
    }

    ~ImportPause()
    {
        controls::guarded([this] { reopen(); });
    }

    ImportPause(const ImportPause &) = delete;
    ImportPause &operator=(const ImportPause &) = delete;

private:
    void reopen()
    {
        data::Table &table = *m_window.m_tblAdre;
        {
            data::ControlsDisabled detached(table);
            table.open();
            table.setIndexName(QStringLiteral("AD_ID"));
            Globals::AddressTotal = table.recordCount();
            // The address by its reference: its number follows the names.
            if (m_ref != 0)
                for (const data::Table::ViewRow &row : table.fetchView({QStringLiteral("ADRE_REF")}))
                    if (row.values.value(0).toInt() == m_ref) {
                        table.gotoRowId(row.rowid);
                        break;
                    }
            // The switch re-reads the view and keeps the address when it is in it.
            (m_filterOn ? m_window.m_pbFilterOn : m_window.m_pbFilterOff)->setChecked(true);
            if (m_filterOn)
                m_window.pbFilterOnClick();
            else
                m_window.pbFilterOffClick();
            detached.release();
        }
        if (TfrmDispText *text = m_window.m_frmDispText)
            reopenDetailTable(text->Table(), text, m_text);
        reopenDetailTable(*m_window.m_Table, m_window.m_frmDispBild, m_picture);
        if (m_notesShown)
            m_window.pbNotizenClick();
        if (m_searchShown)
            m_window.mnpSuchenClick();
    }

    TfrmMain &m_window;
    bool m_filterOn = false;
    int m_ref = 0;
    bool m_notesShown = false;
    bool m_searchShown = false;
    DetailView m_text;
    DetailView m_picture;
};

void TfrmMain::mnpExportierenClick()
{
    // What the user typed last belongs in the export.
    m_tblAdre->checkBrowseMode();
    if (m_frmNotes)
        if (const std::optional<QString> cause = m_frmNotes->storeBeforeEnd())
            throw data::DatabaseError(*cause);
    const QString target = controls::Modal::transferFileName(
        this, controls::Modal::FileAccess::Save, QStringLiteral("Daten exportieren"),
        QDir(Globals::ProgramDir).absolutePath(),
        transferFilters(QStringLiteral("CSV-Dateien in einem neuen Ordner (*)")));
    if (target.isEmpty())
        return;
    transfer::DumpResult result;
    try {
        const controls::WaitCursor hourglass;
        const controls::ProgressWindow progress(this, QStringLiteral("Daten werden exportiert…"));
        result = dumpTo(QDir(Globals::ProgramDir).absolutePath(), target);
    } catch (const progress::Cancelled &) {
        return; // nothing written stays
    }
    const QLocale german(QLocale::German, QLocale::Germany);
    QString text = QStringLiteral("%1 Adressen wurden nach „%2“ exportiert.")
                       .arg(german.toString(result.addresses))
                       .arg(QDir::toNativeSeparators(target));
    if (!result.warnings.isEmpty())
        text += QStringLiteral("\n\nBitte beachten:\n") + result.warnings.mid(0, 20).join(QLatin1Char('\n'));
    controls::Modal::information(this, text);
}

void TfrmMain::mnpImportierenClick()
{
    const QString chosen = controls::Modal::transferFileName(
        this, controls::Modal::FileAccess::Open, QStringLiteral("Daten einlesen"),
        QDir(Globals::ProgramDir).absolutePath(), transferFilters(QStringLiteral("CSV-Dateien eines Ordners (*.csv)")));
    if (chosen.isEmpty())
        return;
    const QString source = importSource(chosen);
    // The report compares with what the user sees, edits included.
    m_tblAdre->checkBrowseMode();
    if (m_frmNotes)
        if (const std::optional<QString> cause = m_frmNotes->storeBeforeEnd())
            throw data::DatabaseError(*cause);

    std::optional<transfer::ImportSummary> done;
    TfrmImport report(this, source, [this, &source, &done]() -> TfrmImport::Outcome {
        try {
            const ImportPause pause(*this);
            const controls::WaitCursor hourglass;
            const controls::ProgressWindow progress(this, QStringLiteral("Daten werden eingelesen…"));
            done = importFrom(source, false);
        } catch (const progress::Cancelled &) {
            return {};
        } catch (const transfer::ImportInputError &e) {
            return {false, e.messages()};
        } catch (const AppError &e) {
            // A table or the settings file refused: nothing was replaced.
            return {false, {e.message()}};
        }
        return {true, {}};
    });
    try {
        const controls::WaitCursor hourglass;
        const controls::ProgressWindow progress(this, QStringLiteral("Daten werden geprüft…"));
        const transfer::ImportSummary summary = importFrom(source, true);
        report.showChanges(summary.report, notesOf(summary));
    } catch (const progress::Cancelled &) {
        return;
    } catch (const transfer::ImportInputError &e) {
        report.showRefusal(e.messages());
    } catch (const data::DatabaseError &e) {
        report.showRefusal({e.message()});
    }
    report.exec();
    if (!done)
        return;
    const QLocale german(QLocale::German, QLocale::Germany);
    QString text = QStringLiteral("Die Daten aus „%1“ sind eingelesen: %2 Adressen.")
                       .arg(QDir::toNativeSeparators(source), german.toString(done->addresses));
    if (const auto copy = data::SafetyCopy::newest(QDir(Globals::ProgramDir));
        copy && copy->kind == data::SafetyCopy::Kind::BeforeImport && !done->newDatabase)
        text += QStringLiteral("\nDie bisherigen Tabellen sind in „%1“ gesichert.")
                    .arg(QDir::toNativeSeparators(copy->path));
    controls::Modal::information(this, text);
}
