// Export and import from the main window's menu, over a demo directory and
// CSV files edited the way a user edits them: the change report before
// anything is written, "Abbrechen" that writes nothing, "Einlesen" that
// reloads the window on the same address, a refusal that changes nothing.

#include "../accessibility/TabWalk.h"
#include "AccessibleWalk.h"
#include "Child.h"
#include "KeyboardFocus.h"
#include "ToolRun.h"
#include "WhenModal.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/HelpViewer.h"
#include "controls/Modal.h"
#include "controls/ProgressWindow.h"
#include "data/SafetyCopy.h"
#include "data/Session.h"
#include "detail/Notes.h"
#include "mainwin/ImportReport.h"
#include "mainwin/TourbuchMain.h"

#include "transfer/CsvFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <memory>

namespace {

using Files = QHash<QString, QByteArray>;

// Every table file of the directory with its bytes.
Files tableFiles(const QString &dir)
{
    // Keys each table file by its name, so comparing two snapshots fails on any table file added,
    // removed or changed in a single byte. A file that cannot be opened is left out, so it looks
    // absent in both snapshots alike. Only *.FFD files are read; other files are checked by
    // listing the directory.
    Files files;
    for (const QFileInfo &info : QDir(dir).entryInfoList({QStringLiteral("*.FFD")}, QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            files.insert(info.fileName(), file.readAll());
    }
    return files;
}

// The parsed CSV: its header row and its records. column returns -1 for a title that is not in the
// header, and callers check for that before they index a record's fields.
struct Csv {
    QStringList header;
    std::vector<transfer::CsvRecord> records;
    int column(const char *title) const { return int(header.indexOf(QString::fromUtf8(title))); }
};

// Returns an empty Csv when the file cannot be opened. Errors from parseCsv are collected and then
// dropped, so a broken file shows only as missing columns or fewer records. The name passed to
// parseCsv is always "adressen.csv", whatever the path.
Csv readCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<transfer::InputError> errors;
    transfer::CsvContent content = transfer::parseCsv(file.readAll(), QStringLiteral("adressen.csv"), errors);
    return {content.header, std::move(content.records)};
}

// Rewrites the whole file, truncating it first. Returns false when the file cannot be opened or
// when the write puts out no bytes.
bool writeCsv(const QString &path, const Csv &csv)
{
    transfer::CsvWriter writer(csv.header);
    for (const transfer::CsvRecord &r : csv.records)
        writer.add(r.fields);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(writer.bytes()) > 0;
}

// The reference of the window's current address. Tests take it before an import and compare it
// afterwards to show the window stayed on the same address.
int currentRef(TfrmMain &w)
{
    return w.tblAdre().fieldByName(QStringLiteral("ADRE_REF")).asInteger();
}

QString currentName(TfrmMain &w)
{
    return w.tblAdre().fieldByName(QStringLiteral("ADRE_NAME")).asString();
}

// Alt+D on the focused control, then the item's letter in the open menu.
void chooseFromFileMenu(TfrmMain &w, Qt::Key letter)
{
    // A failed QVERIFY here returns only from this helper. The test is marked failed, but the
    // caller goes on.
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key_D, Qt::AltModifier);
    // The File menu is found by its object name. QTRY_VERIFY waits because the menu opens through
    // the event loop, not during keyClick.
    auto *menu = w.findChild<QMenu *>(QStringLiteral("mnhDatei"));
    QTRY_VERIFY(menu && menu->isVisible());
    QTest::keyClick(menu, letter);
}

} // namespace

// Each test function gets, in init, its own copy of the demo directory and a fresh CSV dump of it,
// opens the main window itself through openWindow, and has that window closed and destroyed in
// cleanup.
class TestImportMenu : public QObject {
    Q_OBJECT

private:
    // Holds the demo, every per-test program and CSV directory and every export target; all of it
    // is removed when the test object is destroyed.
    QTemporaryDir m_work;
    QString m_demo; // made once, copied for each test
    QString m_dir;  // the program directory of the test
    QString m_csv;  // the dump of the test's directory
    std::unique_ptr<TfrmMain> m_window;

    // Resets global state, then points ProgramDir (with a trailing slash) and the "Tourbuch" alias
    // at the test's directory. Both must be set before TfrmMain is built so that the window opens
    // this directory's tables.
    void openWindow()
    {
        Globals::resetProgramState();
        Globals::ProgramDir = QDir(m_dir).absolutePath() + QLatin1Char('/');
        data::Session::instance().setAlias(QStringLiteral("Tourbuch"), Globals::ProgramDir);
        m_window = std::make_unique<TfrmMain>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Makes the address in this row of the list current.
    void selectRow(int row)
    {
        // processEvents lets the table follow the grid's new row before the caller reads the
        // current record.
        auto *grid = child<controls::DbGrid>(m_window, "gridAdre");
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QApplication::processEvents();
    }

    QString countLabel() { return child<QLabel>(m_window, "lblAnzahl")->text(); }

    // A few real changes: one town changed, one address removed, two added
    // (copies of another, without reference). Returns the removed name.
    QString editCsv()
    {
        Csv csv = readCsv(QDir(m_csv).filePath(QStringLiteral("adressen.csv")));
        const int town = csv.column("Ort"), name = csv.column("Name"), ref = csv.column("Referenz");
        // Records 2, 4 and 7 are used below, so fewer than 10 records or a missing column gives an
        // empty string. Callers treat an empty string as failure.
        if (town < 0 || name < 0 || ref < 0 || csv.records.size() < 10)
            return QString();
        // The one town change, which the report lists as a "Feld Ort" row.
        csv.records[2].fields[town] = QStringLiteral("Neustadt an der Probe");
        const QString removed = csv.records[7].fields[name];
        // The name is read before the record is erased. Erasing index 7 leaves index 4, used for
        // the copies, unchanged.
        csv.records.erase(csv.records.begin() + 7);
        for (const char *added : {"AAA Neue Bühne", "AAB Zweite Bühne"}) {
            // Each copy gets a cleared reference so that the import counts it as new. Starting
            // from the demo's 40 addresses this leaves 40 − 1 + 2 = 41.
            transfer::CsvRecord copy = csv.records[4];
            copy.fields[ref].clear();
            copy.fields[name] = QString::fromUtf8(added);
            csv.records.push_back(copy);
        }
        return writeCsv(QDir(m_csv).filePath(QStringLiteral("adressen.csv")), csv) ? removed : QString();
    }

    // Alt+D, I over the test's CSV folder; `inside` runs in the change
    // report, which is closed afterwards whatever `inside` found.
    void importFromMenu(const std::function<void(TfrmImport *)> &inside)
    {
        // Sets the path that answers the next file prompt before the menu opens, so the import
        // reads this test's CSV folder.
        controls::Modal::setNextFileName(QDir(m_csv).filePath(QStringLiteral("adressen.csv")));
        bool seen = false;
        // The handler is registered before the key is sent, because the report appears while the
        // menu item runs.
        whenModal<TfrmImport>([&](TfrmImport *report) {
            seen = true;
            // The guard also runs when a failed check inside `inside` returns early. Then the
            // report is rejected and cannot block the checks that follow or later tests.
            const auto closeAnyway = qScopeGuard([report] {
                if (report->isVisible())
                    report->reject();
            });
            inside(report);
        });
        chooseFromFileMenu(*m_window, Qt::Key_I);
        // First waits for the report to have been seen, then for every modal window to be gone.
        QTRY_VERIFY(seen);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

private slots:
    void initTestCase()
    {
        // Test mode is switched on before anything can show a modal window.
        controls::Modal::setTestMode(true);
        QVERIFY(m_work.isValid());
        m_demo = m_work.filePath(QStringLiteral("demo"));
        // The demo is built once with 40 addresses; exportThenReadBack expects that same count in
        // its message.
        QCOMPARE(runTourbuchDb({QStringLiteral("demo"), m_demo, QStringLiteral("--addresses"), QStringLiteral("40")})
                     .exitCode,
                 0);
    }

    void init()
    {
        // The static counter survives across init calls, so every test function and data row gets
        // fresh directories: program1 and csv1, then program2 and csv2, and so on.
        static int round = 0;
        ++round;
        m_dir = m_work.filePath(QStringLiteral("program%1").arg(round));
        m_csv = m_work.filePath(QStringLiteral("csv%1").arg(round));
        QVERIFY(QDir().mkpath(m_dir));
        for (const QFileInfo &info : QDir(m_demo).entryInfoList(QDir::Files))
            QVERIFY(QFile::copy(info.filePath(), QDir(m_dir).filePath(info.fileName())));
        // The help file is copied too, so that F1 in the report can open a help window.
        QVERIFY(QFile::copy(QStringLiteral(TOURBUCH_HELP_FILE), QDir(m_dir).filePath(QStringLiteral("Tourbuch.hlp"))));
        // The dump of the untouched copy is the CSV each test then edits.
        QCOMPARE(runTourbuchDb({QStringLiteral("dump"), m_dir, m_csv}).exitCode, 0);
        // Discards message boxes recorded so far, so a later takeShown sees only those of the test
        // itself.
        controls::Modal::takeShown();
    }

    void cleanup()
    {
        // The window is closed before it is destroyed.
        if (m_window)
            m_window->close();
        m_window.reset();
        // Switched back off here so that one test's setting does not reach the next test.
        controls::ProgressWindow::showAtOnceForTests(false);
    }

    // The report counts and lists the changes; "Abbrechen" (Escape) writes nothing.
    void reportThenCancel()
    {
        const QString removed = editCsv();
        QVERIFY(!removed.isEmpty());
        openWindow();
        selectRow(5);
        const int ref = currentRef(*m_window);
        const QString label = countLabel();
        QVERIFY(focusOn(*m_window, child<controls::DbGrid>(m_window, "gridAdre")));
        // The snapshots are taken after the window is open, so anything the window writes on
        // opening is in both.
        const Files before = tableFiles(m_dir);
        // Lists every file, so a new file that is not a table, such as settings, is noticed too.
        const QStringList iniBefore = QDir(m_dir).entryList(QDir::Files);

        importFromMenu([&](TfrmImport *report) {
            QCOMPARE(report->windowTitle(), QStringLiteral("Daten einlesen"));
            auto *list = child<QTreeView>(report, "tvAenderungen");
            QAbstractItemModel *model = list->model();
            QStringList lines;
            for (int row = 0; row < model->rowCount(); ++row)
                lines << model->data(model->index(row, 0), Qt::AccessibleTextRole).toString();
            QCOMPARE(child<QLabel>(report, "lblNeu")->accessibleName(), QStringLiteral("Neu: 2"));
            QCOMPARE(child<QLabel>(report, "lblEntfernt")->accessibleName(), QStringLiteral("Entfernt: 1"));
            // The demo names a few studios that are not there: the dump leaves
            // those fields empty and says so, and the report counts them too.
            const int changed = int(lines.filter(QRegularExpression(QStringLiteral("^geändert"))).size());
            QCOMPARE(child<QLabel>(report, "lblGeaendert")->accessibleName(),
                     QStringLiteral("Geändert: %1").arg(changed));
            QCOMPARE(child<QLabel>(report, "lblKonflikte")->accessibleName(), QStringLiteral("Konflikte: 0"));
            // Two new rows, one removed row and the changed ones. With 4 changed rows the list
            // holds 7 rows.
            QCOMPARE(model->rowCount(), 3 + changed);
            QVERIFY2(lines.filter(QStringLiteral("entfernt, ") + removed).size() == 1, qPrintable(lines.join('\n')));
            QVERIFY2(lines.filter(QStringLiteral("neu, AAA Neue Bühne")).size() == 1, qPrintable(lines.join('\n')));
            QVERIFY2(lines.filter(QStringLiteral("Feld Ort")).size() == 1, qPrintable(lines.join('\n')));
            // The row gives the old value and the new one.
            QVERIFY2(lines.filter(QStringLiteral("Feld Ort, bisher "))
                         .first()
                         .endsWith(QStringLiteral("neu Neustadt an der Probe")),
                     qPrintable(lines.join('\n')));
            // Each column header's accessible text must match TfrmImport::columnTitles in order.
            for (int c = 0; c < model->columnCount(); ++c)
                QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
                         TfrmImport::columnTitles().at(c));
            // A keyboard user starts in the list, reaches every control and leaves none stuck.
            QTRY_COMPARE(QApplication::focusWidget(), list);
            QVERIFY(tabwalk::hasWindowRole(report));
            const QStringList unnamed = accessible::unnamedControls(report);
            QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
            // The tab walk runs forward and then backward. Neither direction may trap the focus or
            // skip a control.
            for (bool backwards : {false, true}) {
                const tabwalk::Result walked = tabwalk::walk(report, backwards);
                QVERIFY2(walked.trappedIn.isEmpty(), qPrintable(walked.trappedIn));
                QVERIFY2(walked.unreached.isEmpty(), qPrintable(walked.unreached.join('\n')));
            }
            // Enter in the list reads nothing in.
            QTest::keyClick(list, Qt::Key_Return);
            QVERIFY(report->isVisible());
            // F1 opens the topic on export and import.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            auto *help = report->findChild<controls::HelpViewer *>();
            QVERIFY(help);
            QCOMPARE(help->context(), 11);
            help->close();
            // The focus must be back in the list before Escape, or the key would reach another
            // widget.
            report->activateWindow();
            QTRY_COMPARE(QApplication::focusWidget(), list);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });

        // After "Abbrechen" the table bytes and the file list are as before, no safety copy
        // exists, and the window is still on the same address with the same count.
        QCOMPARE(tableFiles(m_dir), before);
        QCOMPARE(QDir(m_dir).entryList(QDir::Files), iniBefore);
        QVERIFY(data::SafetyCopy::list(QDir(m_dir)).isEmpty());
        QCOMPARE(currentRef(*m_window), ref);
        QCOMPARE(countLabel(), label);
    }

    // "Einlesen" writes the new tables and the window follows: the same
    // address by its reference, the count, the filter as it was.
    void einlesenReloads_data()
    {
        QTest::addColumn<bool>("filterOn");
        QTest::addColumn<bool>("notesOpen");
        QTest::newRow("filter off") << false << false;
        QTest::newRow("filter on, notes open") << true << true;
    }
    void einlesenReloads()
    {
        QFETCH(bool, filterOn);
        QFETCH(bool, notesOpen);
        QVERIFY(!editCsv().isEmpty());
        openWindow();
        if (filterOn)
            QTest::mouseClick(child<QToolButton>(m_window, "pbFilterOn"), Qt::LeftButton);
        selectRow(9);
        const int ref = currentRef(*m_window);
        const QString name = currentName(*m_window);
        QVERIFY(ref != 0);
        if (notesOpen)
            m_window->pbNotizenClick();
        QVERIFY(focusOn(*m_window, child<controls::DbGrid>(m_window, "gridAdre")));
        // The total is read before the import. After it, total + 1 is expected: one address
        // removed and two added.
        const int total = Globals::AddressTotal;

        importFromMenu([&](TfrmImport *report) {
            auto *read = child<QPushButton>(report, "pbEinlesen");
            QVERIFY(read->isEnabled());
            // The button is not the default, so Enter elsewhere cannot start an import. Here the
            // focus is put on the button and Return is pressed there.
            QVERIFY(!read->isDefault());
            read->setFocus();
            QTest::keyClick(read, Qt::Key_Return);
        });

        QCOMPARE(Globals::AddressTotal, total + 1);
        QCOMPARE(currentRef(*m_window), ref);
        QCOMPARE(currentName(*m_window), name);
        QCOMPARE(m_window->filterOn(), filterOn);
        // The label depends on the filter: "shown von total" with the filter on, "Alle total" with
        // it off. shown comes from the reloaded table.
        const int shown = m_window->tblAdre().recordCount();
        QCOMPARE(countLabel(), filterOn ? QStringLiteral("%1 von %2").arg(shown).arg(total + 1)
                                        : QStringLiteral("Alle %1").arg(total + 1));
        auto *grid = child<controls::DbGrid>(m_window, "gridAdre");
        QCOMPARE(grid->model()->rowCount(), shown);
        QCOMPARE(grid->currentIndex().data().toString(), name);
        // The new name is looked for only in the unfiltered list, since a filtered view need not
        // contain it.
        if (!filterOn)
            QVERIFY(!grid->model()
                         ->match(grid->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("AAA Neue Bühne"))
                         .isEmpty());
        if (notesOpen)
            QTRY_VERIFY(m_window->frmNotes() && m_window->frmNotes()->isVisible());

        // The tables as they were lie in Sicherung/.
        const QList<data::SafetyCopy::Copy> copies = data::SafetyCopy::list(QDir(m_dir));
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.first().kind, data::SafetyCopy::Kind::BeforeImport);
        QVERIFY(QFileInfo::exists(QDir(copies.first().path).filePath(QStringLiteral("ADRE.FFD"))));
        // The last message box must report that the data were read in.
        const QList<controls::Modal::Shown> shownBoxes = controls::Modal::takeShown();
        QVERIFY(!shownBoxes.isEmpty());
        QVERIFY2(shownBoxes.last().text.contains(QStringLiteral("sind eingelesen")),
                 qPrintable(shownBoxes.last().text));

        // A second program reads the new directory: the change is there.
        const ToolRun check = runTourbuchDb({QStringLiteral("check"), m_dir});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    }

    // Stopped in its progress window, the import changes nothing; the
    // window opens the tables again and may try once more.
    void importCancelled()
    {
        QVERIFY(!editCsv().isEmpty());
        openWindow();
        selectRow(6);
        const int ref = currentRef(*m_window);
        const QString label = countLabel();
        QVERIFY(focusOn(*m_window, child<controls::DbGrid>(m_window, "gridAdre")));
        const Files before = tableFiles(m_dir);
        // The progress window appears at once, so the timer below has a window to find.
        controls::ProgressWindow::showAtOnceForTests(true);

        bool stopped = false;
        importFromMenu([&](TfrmImport *report) {
            // The next progress window is the import's: stop it.
            QTimer stop;
            stop.setInterval(5);
            connect(&stop, &QTimer::timeout, this, [&] {
                QWidget *modal = QApplication::activeModalWidget();
                if (!stopped && modal && modal->objectName() == QLatin1String("frmProgress")) {
                    stopped = true;
                    QTest::keyClick(modal, Qt::Key_Escape);
                }
            });
            stop.start();
            auto *read = child<QPushButton>(report, "pbEinlesen");
            read->setFocus();
            QTest::keyClick(read, Qt::Key_Space);
            // Stopped before the timer goes out of scope with the lambda still connected.
            stop.stop();
            QVERIFY(stopped);
            QVERIFY(report->isVisible());
            // Checked while the report is still open: nothing imported, the failure text shown,
            // the button usable for another try, the window's tables open again.
            QVERIFY(!report->imported());
            QVERIFY(
                child<QPlainTextEdit>(report, "memoMeldungen")->toPlainText().contains(QStringLiteral("abgebrochen")));
            QVERIFY(read->isEnabled());
            // The window behind has its tables open again, on the same address.
            QVERIFY(m_window->tblAdre().active());
            QCOMPARE(currentRef(*m_window), ref);
            QCOMPARE(countLabel(), label);
            QCOMPARE(tableFiles(m_dir), before);
        });
        // Checked once more after the report has closed.
        QCOMPARE(tableFiles(m_dir), before);
        QVERIFY(data::SafetyCopy::list(QDir(m_dir)).isEmpty());
    }

    // A source the import refuses: its messages in the same window,
    // "Einlesen" disabled, nothing changed.
    void refusalShownInTheWindow()
    {
        Csv csv = readCsv(QDir(m_csv).filePath(QStringLiteral("adressen.csv")));
        const int type = csv.column("Adresstyp");
        QVERIFY(type >= 0 && csv.records.size() > 3);
        // An address type that does not exist makes the import refuse the source.
        csv.records[3].fields[type] = QStringLiteral("Gibt es nicht");
        QVERIFY(writeCsv(QDir(m_csv).filePath(QStringLiteral("adressen.csv")), csv));
        openWindow();
        QVERIFY(focusOn(*m_window, child<controls::DbGrid>(m_window, "gridAdre")));
        const Files before = tableFiles(m_dir);

        importFromMenu([&](TfrmImport *report) {
            auto *messages = child<QPlainTextEdit>(report, "memoMeldungen");
            QVERIFY(messages->isVisible());
            QVERIFY2(messages->toPlainText().contains(QStringLiteral("adressen.csv")),
                     qPrintable(messages->toPlainText()));
            // The messages must name the file and say that nothing was changed.
            QVERIFY(messages->toPlainText().contains(QStringLiteral("es wurde nichts geändert")));
            QTRY_COMPARE(QApplication::focusWidget(), messages);
            QVERIFY(!child<QPushButton>(report, "pbEinlesen")->isEnabled());
            QVERIFY(tabwalk::walk(report, false).trappedIn.isEmpty());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QCOMPARE(tableFiles(m_dir), before);
        QVERIFY(data::SafetyCopy::list(QDir(m_dir)).isEmpty());
    }

    // Export into a new folder; the import of a second program reads it back.
    void exportThenReadBack()
    {
        openWindow();
        QVERIFY(focusOn(*m_window, child<controls::DbGrid>(m_window, "gridAdre")));
        // The folder name includes the test function's name, so it cannot collide with another
        // target in m_work.
        const QString target = m_work.filePath(QStringLiteral("export-%1").arg(QTest::currentTestFunction()));
        controls::Modal::setNextFileName(target);
        chooseFromFileMenu(*m_window, Qt::Key_X);
        QTRY_VERIFY(QFileInfo::exists(QDir(target).filePath(QStringLiteral("adressen.csv"))));
        const QList<controls::Modal::Shown> shown = controls::Modal::takeShown();
        QVERIFY(!shown.isEmpty());
        // The demo's 40 addresses must all be counted in the message.
        QVERIFY2(shown.last().text.startsWith(QStringLiteral("40 Adressen wurden")), qPrintable(shown.last().text));
        // The same files as the command line writes.
        QCOMPARE(QDir(target).entryList(QDir::Files), QDir(m_csv).entryList(QDir::Files));
        QFile mine(QDir(target).filePath(QStringLiteral("adressen.csv")));
        QFile theirs(QDir(m_csv).filePath(QStringLiteral("adressen.csv")));
        QVERIFY(mine.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), theirs.readAll());
        const QString back = m_work.filePath(QStringLiteral("read-back"));
        // The command-line import must read the export into a new directory without error.
        const ToolRun run = runTourbuchDb({QStringLiteral("import"), target, back});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    }

    // Stopped in its progress window, the export leaves no folder and no file.
    void exportCancelled()
    {
        openWindow();
        QVERIFY(focusOn(*m_window, child<controls::DbGrid>(m_window, "gridAdre")));
        controls::ProgressWindow::showAtOnceForTests(true);
        const QString target = m_work.filePath(QStringLiteral("export-cancelled"));
        controls::Modal::setNextFileName(target);
        bool stopped = false;
        // The handler catches the first modal dialog of any type. `stopped` is true only if that
        // dialog is the progress window, and Escape is sent to whichever dialog it is.
        whenModal<QDialog>([&](QDialog *progress) {
            stopped = progress->objectName() == QLatin1String("frmProgress");
            QTest::keyClick(progress, Qt::Key_Escape);
        });
        chooseFromFileMenu(*m_window, Qt::Key_X);
        QTRY_VERIFY(stopped);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // After the stop no target folder may exist and no message box may have been shown.
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(controls::Modal::takeShown().isEmpty());
    }
};

QTEST_MAIN(TestImportMenu)
#include "tst_importmenu.moc"
