// dump and import run as the user runs them, on real table files, CSV
// files and pictures in temporary directories.

#include "transfer/CsvFile.h"
#include "transfer/Import.h"
#include "TableFiles.h"
#include "ToolRun.h"

#include "data/DirectoryLock.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/Table.h"
#include "filter/FilterRun.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <sqlite3.h>

using transfer::CsvWriter;

namespace {

// A dump or import of a whole database may take long on a busy machine.
ToolRun runTool(const QStringList &arguments)
{
    return runTourbuchDb(arguments, 300000);
}

// One value of a table file, by SQL.
QString value(const QString &dir, const QString &table, const QString &sql)
{
    return sqlOnTable(dir, table, sql);
}

// Opens the table file `<dir>/<table>.FFD` as an SQLite database, runs `sql` on it and returns
// whether SQLite reported `SQLITE_OK`. The tests use it to make the edits a user would make in the
// program itself. On failure, the statement and SQLite's message go to the warning output, so a
// failed setup shows why.
bool execute(const QString &dir, const QString &table, const QString &sql)
{
    sqlite3 *db = nullptr;
    // Without `SQLITE_OPEN_CREATE` the table file must already exist. The change goes straight
    // into the file that the tool reads afterwards.
    sqlite3_open_v2(QFile::encodeName(QDir(dir).filePath(table + ".FFD")).constData(), &db, SQLITE_OPEN_READWRITE,
                    nullptr);
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    // The connection is closed before returning, so the tool run that follows opens the file with
    // no other connection held by this process.
    sqlite3_close(db);
    return ok;
}

// A CSV file to change as a user would in a spreadsheet.
class Sheet {
public:
    // Reads the whole file through `transfer::parseCsv` and keeps the header and each record's
    // fields in file order. Row `i` therefore matches `records[i]` of a later parse of the saved
    // file, which `badInput` relies on to find a row's line. Parse errors are collected into a
    // local list that nothing reads.
    explicit Sheet(const QString &path) : m_path(path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        std::vector<transfer::InputError> errors;
        const transfer::CsvContent content = transfer::parseCsv(file.readAll(), path, errors);
        m_header = content.header;
        for (const auto &record : content.records)
            m_rows << record.fields;
    }
    // `indexOf` gives -1 for a title that is not in the header. Callers pass titles they know the
    // file has.
    int column(const QString &title) const { return int(m_header.indexOf(title)); }
    // The row whose Name is `name`, -1 when none.
    int row(const QString &name) const
    {
        // A linear scan that looks up the Name column for every row. The first row with that name
        // wins, and -1 means no row has it.
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i][column(QStringLiteral("Name"))] == name)
                return i;
        return -1;
    }
    // Returns a reference, so an assignment edits the row in memory. Nothing reaches the file
    // until `save()`, and both `row` and `title` must be valid.
    QString &cell(int row, const QString &title) { return m_rows[row][column(title)]; }
    // Exposed so tests can remove rows by index and append new ones before saving.
    QList<QStringList> &rows() { return m_rows; }
    // A row of empty strings, one per header column, for example 17 for `adressen.csv`. An empty
    // Referenz marks the row as an address the import has to add.
    QStringList emptyRow() const { return QStringList(QList<QString>(m_header.size())); }
    // Rebuilds the whole file from the header and the current rows with `CsvWriter`. `Truncate`
    // makes sure a shorter result leaves no tail of the old content.
    void save() const
    {
        CsvWriter writer(m_header);
        for (const QStringList &row : m_rows)
            writer.add(row);
        QFile file(m_path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(writer.bytes());
    }

private:
    // The file read in the constructor and overwritten by `save()`.
    QString m_path;
    // Column titles in file order. `column()` turns a title into an index here.
    QStringList m_header;
    // One list of field texts per record, in the same column order as `m_header`.
    QList<QStringList> m_rows;
};

// A minimal RTF document whose text is filled in with `arg`. It contains no single quote, so the
// tests can splice it into an SQL string literal. Its CRLF line ends are what the spreadsheet case
// in `descriptions` turns into LF.
const QString rtfMemo = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par\r\n}\r\n");

} // namespace

// Each private slot is one QTest case. `initTestCase` builds the demo database and its dump once
// under `m_base`. Cases that change files work on copies from `freshCopies`, so the shared demo
// and dump stay as `initTestCase` left them for every later case.
class TestTransfer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void wrongCalls_data();
    void wrongCalls();
    void progressNamesEachStep();
    void dumpImportDumpIsByteIdentical();
    void dumpRefusesToOverwrite();
    void updateRenamesRemovesAndAdds();
    void updateKeepsChoicesAndRecomputesFilter();
    void descriptions_data();
    void descriptions();
    void descriptionsWithoutImportRecord_data();
    void descriptionsWithoutImportRecord();
    void plainTextBecomesFormattedDescription();
    void badInput_data();
    void badInput();
    void refusesWhileProgramHoldsDirectory();
    void refusesIncompleteDatabase();
    void undoesInterruptedImport();
    void dryRunWritesNothing();
    void programSeesTheSameDirectory();

private:
    // A fresh copy of the demo database and of its dump.
    void freshCopies(QTemporaryDir &work, QString &db, QString &csv) const;

    // Lives for the whole test run and holds the shared `demo` database and its `csv` dump.
    QTemporaryDir m_base;
    // Paths of the shared demo database and of its dump, set in `initTestCase`.
    QString m_demo, m_dump;
};

// The order matters: `dump` reads the database that `demo` has just written. Every later case
// starts from these two directories, so a failure here makes the rest meaningless.
void TestTransfer::initTestCase()
{
    QVERIFY(m_base.isValid());
    m_demo = m_base.filePath(QStringLiteral("demo"));
    m_dump = m_base.filePath(QStringLiteral("csv"));
    QCOMPARE(runTool({"demo", m_demo}).exitCode, 0);
    const ToolRun dump = runTool({"dump", m_demo, m_dump});
    QCOMPARE(dump.exitCode, 0);
    // The 300 counted here is the address total that later cases compare against.
    QVERIFY2(dump.out.contains(QStringLiteral("300 Adressen")), qPrintable(dump.out));
    // The demo's address whose studio does not exist cannot be named in the CSV.
    QVERIFY2(dump.out.contains(QStringLiteral("Studio Nummer 13 gibt es nicht")), qPrintable(dump.out));
}

// Copies both shared trees into `work`. A failing `QVERIFY` returns from this helper and marks the
// current test as failed.
void TestTransfer::freshCopies(QTemporaryDir &work, QString &db, QString &csv) const
{
    db = work.filePath(QStringLiteral("db"));
    csv = work.filePath(QStringLiteral("csv"));
    QVERIFY(copyTree(m_demo, db));
    QVERIFY(copyTree(m_dump, csv));
}

// Each row gives the arguments, the expected exit code and a piece of the error output. In these
// rows, calls with the wrong shape exit with 2, and calls naming a directory that is absent exit
// with 1.
void TestTransfer::wrongCalls_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("dump: one directory") << QStringList{"dump", "x"} << 2 << "genau zwei Verzeichnisse";
    QTest::newRow("dump: no database") << QStringList{"dump", "/nicht/da", "y"} << 1 << "gibt es nicht";
    QTest::newRow("import: one directory") << QStringList{"import", "x"} << 2 << "genau zwei Verzeichnisse";
    QTest::newRow("import: --prefer what") << QStringList{"import", "x", "y", "--prefer", "beide"} << 2
                                           << "--prefer erwartet csv oder database, nicht \"beide\"";
    QTest::newRow("import: unknown option")
        << QStringList{"import", "x", "y", "--force"} << 2 << "Unbekannte Option \"--force\"";
    QTest::newRow("import: no CSV folder")
        << QStringList{"import", "/nicht/da", "y", "--dry-run"} << 1 << "Den Ordner \"/nicht/da\" gibt es nicht.";
}

// Only a substring of `err` is required, so the rest of the message may change without breaking
// the case.
void TestTransfer::wrongCalls()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

// Runs the import in-process rather than through the tool, so the `progress` callback can record
// every status text. The target `db` inside the empty `work` directory does not exist yet, so this
// is an import into a new database.
void TestTransfer::progressNamesEachStep()
{
    QTemporaryDir work;
    QStringList reports;
    transfer::ImportOptions options;
    options.csvDirectory = m_dump;
    options.directory = work.filePath(QStringLiteral("db"));
    options.progress = [&reports](const QString &status) { reports << status; };
    const transfer::ImportSummary summary = transfer::importDatabase(options);
    QCOMPARE(summary.addresses, 300);
    // Either count of the address step passes, which fixes only the step's name and its total of
    // 300, not how many intermediate reports there are.
    QVERIFY2(reports.contains(QStringLiteral("Adressen lesen: 300 von 300"))
                 || reports.contains(QStringLiteral("Adressen lesen: 0 von 300")),
             qPrintable(reports.join(QLatin1Char('|'))));
    // Each step name must appear as a report of its own, exactly as written.
    for (const char *step : {"CSV-Dateien lesen", "Tabellen schreiben", "Filter setzen", "Prüfen", "Dateien ersetzen"})
        QVERIFY2(reports.contains(QString::fromUtf8(step)), step);
    // The last report ends the progress line.
    QCOMPARE(reports.last(), QString());
}

// Round trip: import the dump into a directory that does not exist yet (`neu/db`), let `check`
// accept the result, dump it again, and compare every file by hash with the first dump.
void TestTransfer::dumpImportDumpIsByteIdentical()
{
    QTemporaryDir work;
    const QString db = work.filePath(QStringLiteral("neu/db"));
    const QString again = work.filePath(QStringLiteral("again"));
    const ToolRun import = runTool({"import", m_dump, db});
    QCOMPARE(import.exitCode, 0);
    QVERIFY2(import.out.contains(QStringLiteral("Hinzugefügt: 300")), qPrintable(import.out));
    QCOMPARE(runTool({"check", db}).exitCode, 0);
    QCOMPARE(runTool({"dump", db, again}).exitCode, 0);

    const auto first = fileHashes(m_dump);
    const auto second = fileHashes(again);
    // A guard that the dump really contains the CSV files and the pictures, so an almost empty
    // dump cannot pass the comparison.
    QVERIFY(first.size() > 8 + 40); // the CSV files and the pictures
    QCOMPARE(second.size(), first.size());
    // With equal sizes, finding every file of the first map in the second means both dumps hold
    // the same set of file names. Each file's bytes must match.
    for (const auto &[file, hash] : first) {
        QVERIFY2(second.count(file), qPrintable(file));
        QVERIFY2(second.at(file) == hash, qPrintable(file + QStringLiteral(" differs")));
    }
    // Spreadsheets open the files directly: byte-order mark and ";".
    QFile addresses(QDir(again).filePath(QStringLiteral("adressen.csv")));
    QVERIFY(addresses.open(QIODevice::ReadOnly));
    // The file must begin with the UTF-8 byte-order mark followed by the header in its fixed
    // column order, starting with `Referenz;Name;`.
    QVERIFY(addresses.readLine().startsWith("\xEF\xBB\xBFReferenz;Name;"));
}

// `m_dump` already exists from `initTestCase`, so dumping into it must fail with exit code 1. It
// must also leave the shared dump intact for the other cases.
void TestTransfer::dumpRefusesToOverwrite()
{
    const ToolRun run = runTool({"dump", m_demo, m_dump});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("überschreibt nichts")), qPrintable(run.err));
}

// One import combines three edits: a rename, a removal and an addition. The test checks the
// summary, the kept notes, the numbering and the references. It then checks that a second import
// of the same files is a no-op.
void TestTransfer::updateRenamesRemovesAndAdds()
{
    QTemporaryDir work;
    QString db, csv;
    freshCopies(work, db, csv);
    // An address with a note, renamed so that it moves to the end of the list.
    const QString ref = value(db, "NOTE", "SELECT min(ADRE_REF) FROM NOTE");
    const QString note = value(db, "NOTE", QStringLiteral("SELECT NOTE_MEMO FROM NOTE WHERE ADRE_REF = %1").arg(ref));
    const QString oldName = value(db, "ADRE",
                                  QStringLiteral("SELECT ADRE_NAME FROM ADRE WHERE ADRE_REF = %1").arg(ref));
    const int oldId =
        value(db, "ADRE", QStringLiteral("SELECT ADRE_ID FROM ADRE WHERE ADRE_REF = %1").arg(ref)).toInt();
    // The address numbered 0 is the one to remove. The `QVERIFY` below makes sure it is not also
    // the renamed one.
    const QString removedName = value(db, "ADRE", "SELECT ADRE_NAME FROM ADRE WHERE ADRE_ID = 0");
    const QString removedRef = value(db, "ADRE", "SELECT ADRE_REF FROM ADRE WHERE ADRE_ID = 0");
    QVERIFY(removedRef != ref);
    // Kept so the added address's reference can be shown to be larger than every existing one.
    const int highestRef = value(db, "ADRE", "SELECT max(ADRE_REF) FROM ADRE").toInt();

    Sheet sheet(QDir(csv).filePath(QStringLiteral("adressen.csv")));
    sheet.cell(sheet.row(oldName), QStringLiteral("Name")) = QStringLiteral("Zwölfte Zone");
    // `row()` is evaluated again after the rename above, which changed only the renamed row's
    // name.
    sheet.rows().removeAt(sheet.row(removedName));
    QStringList added = sheet.emptyRow();
    added[sheet.column(QStringLiteral("Name"))] = QStringLiteral("Ähnlich-Bar");
    added[sheet.column(QStringLiteral("Adresstyp"))] = QStringLiteral("Club / Lokal");
    // Two styles in one cell, separated by " | ". This should give two ADST rows for the new
    // address.
    added[sheet.column(QStringLiteral("Stilrichtungen"))] = QStringLiteral("Jazz | Blues");
    sheet.rows() << added;
    sheet.save();

    const ToolRun run = runTool({"import", csv, db});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("Hinzugefügt: 1, geändert: 2, entfernt: 1.")), qPrintable(run.out));
    // Notes of the removed address are not expected to survive. The count therefore excludes its
    // reference, and the tool must report exactly that number.
    const QString keptNotes = value(db, "NOTE",
                                    QStringLiteral("SELECT count(*) FROM NOTE WHERE ADRE_REF <> %1").arg(removedRef));
    QVERIFY2(run.out.contains(QStringLiteral("Notizen behalten: %1").arg(keptNotes)), qPrintable(run.out));
    QCOMPARE(runTool({"check", db}).exitCode, 0);

    // The renamed address keeps its reference and note under a new number.
    const int newId =
        value(db, "ADRE", QStringLiteral("SELECT ADRE_ID FROM ADRE WHERE ADRE_REF = %1").arg(ref)).toInt();
    QCOMPARE(value(db, "ADRE", QStringLiteral("SELECT ADRE_NAME FROM ADRE WHERE ADRE_REF = %1").arg(ref)),
             QStringLiteral("Zwölfte Zone"));
    // A new number greater than the old one shows that the renamed address moved down the list
    // while keeping its reference and note.
    QVERIFY2(newId > oldId, qPrintable(QStringLiteral("%1 -> %2").arg(oldId).arg(newId)));
    // After the import there are again 300 addresses (300 − 1 + 1), numbered from 0. The last
    // place is 299, which is where the renamed address must land.
    QCOMPARE(value(db, "ADRE", "SELECT ADRE_NAME FROM ADRE WHERE ADRE_ID = 299"), QStringLiteral("Zwölfte Zone"));
    QCOMPARE(value(db, "NOTE", QStringLiteral("SELECT NOTE_MEMO FROM NOTE WHERE ADRE_REF = %1").arg(ref)), note);
    // The removed one is gone, the new one has a reference nobody had.
    QCOMPARE(value(db, "ADRE", QStringLiteral("SELECT count(*) FROM ADRE WHERE ADRE_REF = %1").arg(removedRef)),
             QStringLiteral("0"));
    QCOMPARE(value(db, "ADRE", "SELECT count(*) FROM ADRE"), QStringLiteral("300"));
    const int newRef = value(db, "ADRE", "SELECT ADRE_REF FROM ADRE WHERE ADRE_NAME = 'Ähnlich-Bar'").toInt();
    QVERIFY(newRef > highestRef);
    const QString newId2 = value(db, "ADRE", "SELECT ADRE_ID FROM ADRE WHERE ADRE_NAME = 'Ähnlich-Bar'");
    // One ADST row per style named in the added row's Stilrichtungen cell, and that cell held two.
    QCOMPARE(value(db, "ADST", QStringLiteral("SELECT count(*) FROM ADST WHERE ADRE_ID = %1").arg(newId2)),
             QStringLiteral("2"));
    // A second import of the same files changes nothing: the row without
    // a reference is the address the first import added.
    const ToolRun again = runTool({"import", csv, db});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains(QStringLiteral("Hinzugefügt: 0, geändert: 0, entfernt: 0.")), qPrintable(again.out));
    QCOMPARE(value(db, "ADRE", "SELECT ADRE_REF FROM ADRE WHERE ADRE_NAME = 'Ähnlich-Bar'").toInt(), newRef);
}

// User choices (style marks and the filter setting in `Tourbuch.Ini`) must survive an import that
// changes the style list. The address marks written by the import must equal those of a separate
// filter run.
void TestTransfer::updateKeepsChoicesAndRecomputesFilter()
{
    QTemporaryDir work;
    QString db, csv;
    freshCopies(work, db, csv);
    // The user chose all styles but Jazz and restricted the filter to styles.
    QVERIFY(execute(db, "STIL", "UPDATE STIL SET STIL_SEL = CASE WHEN STIL_NAME = 'Jazz' THEN 0 ELSE 1 END"));
    QFile ini(QDir(db).filePath(QStringLiteral("Tourbuch.Ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The section and key are written with CRLF line ends. "Alle Stilrichtungen=0" is what the
    // comment above calls restricting the filter to styles.
    ini.write("[FILTER]\r\nAlle Stilrichtungen=0\r\n");
    ini.close();

    Sheet styles(QDir(csv).filePath(QStringLiteral("stilrichtungen.csv")));
    // Gospel is removed from the style list. The loop below also removes it from every address,
    // because naming a style that is not in `stilrichtungen.csv` fails the import (see
    // `badInput`).
    styles.rows().removeAt(styles.row(QStringLiteral("Gospel")));
    // A new style row with an empty first field, the one the constructor's header gives as column
    // 0, followed by the name.
    styles.rows() << QStringList{QString(), QStringLiteral("Polka")};
    styles.save();
    Sheet addresses(QDir(csv).filePath(QStringLiteral("adressen.csv")));
    const int column = addresses.column(QStringLiteral("Stilrichtungen"));
    for (QStringList &row : addresses.rows()) {
        // `SkipEmptyParts` turns an empty cell into an empty list, which joins back to an empty
        // cell.
        QStringList names = row[column].split(QStringLiteral(" | "), Qt::SkipEmptyParts);
        names.removeAll(QStringLiteral("Gospel"));
        row[column] = names.join(QStringLiteral(" | "));
    }
    addresses.save();

    const ToolRun run = runTool({"import", csv, db});
    QCOMPARE(run.exitCode, 0);
    // Jazz keeps the user's 0 and Rock keeps its 1. Polka is new and is expected to be marked.
    // Gospel is gone.
    QCOMPARE(value(db, "STIL", "SELECT STIL_SEL FROM STIL WHERE STIL_NAME = 'Jazz'"), QStringLiteral("0"));
    QCOMPARE(value(db, "STIL", "SELECT STIL_SEL FROM STIL WHERE STIL_NAME = 'Rock'"), QStringLiteral("1"));
    QCOMPARE(value(db, "STIL", "SELECT STIL_SEL FROM STIL WHERE STIL_NAME = 'Polka'"), QStringLiteral("1"));
    QCOMPARE(value(db, "STIL", "SELECT count(*) FROM STIL WHERE STIL_NAME = 'Gospel'"), QStringLiteral("0"));
    // The marks are those the program's filter run gives with these settings.
    const QString marked = value(db, "ADRE", "SELECT count(*) FROM ADRE WHERE ADRE_SEL = 1");
    // Requiring some marked addresses and some unmarked ones shows that the style restriction
    // actually selected, rather than marking all or none.
    QVERIFY(marked.toInt() > 0 && marked.toInt() < 300);
    QVERIFY2(run.out.contains(QStringLiteral("Im Filter: %1 Adressen.").arg(marked)), qPrintable(run.out));
    // A separate `filter` run that changes no marks proves that the import left the marks a filter
    // run computes.
    const ToolRun filter = runTool({"filter", db});
    QCOMPARE(filter.exitCode, 0);
    QVERIFY2(filter.out.contains(QStringLiteral("Geänderte Markierungen: 0")), qPrintable(filter.out));
}

// Each row states whether the database text was edited after the last import, whether the CSV text
// changed, and which extra options are passed. `expected` names which text must end up stored, and
// `summary` is the line the tool must print.
void TestTransfer::descriptions_data()
{
    QTest::addColumn<bool>("userEdits");
    QTest::addColumn<bool>("csvChanges");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected"); // "user", "csv", "old"
    QTest::addColumn<QString>("summary");

    QTest::newRow("nobody changed it") << false << false << QStringList() << "old"
                                       << "Konflikte: 0.";
    QTest::newRow("CSV changed it") << false << true << QStringList() << "csv"
                                    << "Konflikte: 0.";
    QTest::newRow("user edit kept") << true << false << QStringList() << "user"
                                    << "Geänderte Beschreibungen der Datenbank behalten: 1.";
    QTest::newRow("both: database wins by default") << true << true << QStringList() << "user"
                                                    << "Konflikte: 1, gelöst zugunsten der Datenbank";
    QTest::newRow("both: --prefer csv") << true << true << QStringList{"--prefer", "csv"} << "csv"
                                        << "Konflikte: 1, gelöst zugunsten der CSV-Datei";
    QTest::newRow("both: --prefer=database") << true << true << QStringList{"--prefer=database"} << "user"
                                             << "Konflikte: 1, gelöst zugunsten der Datenbank";
}

// The database is made by importing the dump, so an import record exists. Only a change since that
// import counts as the user's or the CSV's change.
void TestTransfer::descriptions()
{
    QFETCH(bool, userEdits);
    QFETCH(bool, csvChanges);
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    QFETCH(QString, summary);

    QTemporaryDir work;
    const QString db = work.filePath(QStringLiteral("db"));
    const QString csv = work.filePath(QStringLiteral("csv"));
    QVERIFY(copyTree(m_dump, csv));
    QCOMPARE(runTool({"import", csv, db}).exitCode, 0);

    const QString name = QStringLiteral("Alte Mälzerei");
    const QString old = value(db, "ADRE",
                              QStringLiteral("SELECT ADRE_MEMO FROM ADRE WHERE ADRE_NAME = '%1'").arg(name));
    // The demo's description is RTF, and it is the "old" text when nobody changed it.
    QVERIFY(old.startsWith(QLatin1String("{\\rtf")));
    const QString user = rtfMemo.arg(QStringLiteral("vom Benutzer"));
    const QString fromCsv = rtfMemo.arg(QStringLiteral("aus der Tabelle"));
    // Simulates the user editing the description in the program after the import.
    if (userEdits)
        QVERIFY(execute(db, "ADRE",
                        QStringLiteral("UPDATE ADRE SET ADRE_MEMO = '%1' WHERE ADRE_NAME = '%2'").arg(user, name)));
    Sheet sheet(QDir(csv).filePath(QStringLiteral("adressen.csv")));
    // A spreadsheet may turn the line ends of a text into LF alone: no change.
    for (QStringList &row : sheet.rows())
        row.last().replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (csvChanges)
        sheet.cell(sheet.row(name), QStringLiteral("Beschreibung")) = fromCsv;
    sheet.save();

    // The options from the data row are appended after the two directories.
    const ToolRun run = runTool(QStringList{"import", csv, db} + options);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(summary), qPrintable(run.out));
    const QString now = value(db, "ADRE",
                              QStringLiteral("SELECT ADRE_MEMO FROM ADRE WHERE ADRE_NAME = '%1'").arg(name));
    // Line ends alone change nothing: the stored text stays byte for byte.
    const QString want = expected == QLatin1String("user") ? user : expected == QLatin1String("csv") ? fromCsv : old;
    QCOMPARE(now, want);

    // Once resolved, the same files give no conflict again.
    const ToolRun again = runTool(QStringList{"import", csv, db});
    QVERIFY2(again.out.contains(QStringLiteral("Konflikte: 0.")), qPrintable(again.out));
    QCOMPARE(value(db, "ADRE", QStringLiteral("SELECT ADRE_MEMO FROM ADRE WHERE ADRE_NAME = '%1'").arg(name)), want);
}

void TestTransfer::descriptionsWithoutImportRecord_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("csvWins");
    QTest::newRow("default") << QStringList() << false;
    QTest::newRow("--prefer csv") << QStringList{"--prefer", "csv"} << true;
}

// Uses a copy of the demo database, which no import created, and changes only the CSV text.
// Without `--prefer csv` the stored text must remain; with it, the CSV text replaces it.
void TestTransfer::descriptionsWithoutImportRecord()
{
    // A database no import made (the demo): a text that differs may be the
    // user's, so it is a conflict and never overwritten unasked.
    QFETCH(QStringList, options);
    QFETCH(bool, csvWins);
    QTemporaryDir work;
    QString db, csv;
    freshCopies(work, db, csv);
    const QString name = QStringLiteral("Alte Mälzerei");
    const QString old = value(db, "ADRE",
                              QStringLiteral("SELECT ADRE_MEMO FROM ADRE WHERE ADRE_NAME = '%1'").arg(name));
    const QString fromCsv = rtfMemo.arg(QStringLiteral("aus der Tabelle"));
    Sheet sheet(QDir(csv).filePath(QStringLiteral("adressen.csv")));
    sheet.cell(sheet.row(name), QStringLiteral("Beschreibung")) = fromCsv;
    sheet.save();
    const ToolRun run = runTool(QStringList{"import", csv, db} + options);
    QCOMPARE(run.exitCode, 0);
    // Exactly one conflict is expected, and the message must say it was decided without an earlier
    // import's state.
    QVERIFY2(run.out.contains(QStringLiteral("Konflikte: 1,")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("ohne Stand vom letzten Einlesen")), qPrintable(run.out));
    QCOMPARE(value(db, "ADRE", QStringLiteral("SELECT ADRE_MEMO FROM ADRE WHERE ADRE_NAME = '%1'").arg(name)),
             csvWins ? fromCsv : old);
}

// A description given as plain text in the CSV is turned into RTF. It gets a bold heading with the
// address name, one `\par` per paragraph, `\'xx` escapes for non-ASCII letters and escaped braces.
void TestTransfer::plainTextBecomesFormattedDescription()
{
    QTemporaryDir work;
    const QString db = work.filePath(QStringLiteral("db"));
    const QString csv = work.filePath(QStringLiteral("csv"));
    QVERIFY(copyTree(m_dump, csv));
    Sheet sheet(QDir(csv).filePath(QStringLiteral("adressen.csv")));
    const int row = sheet.row(QStringLiteral("Alte Mälzerei"));
    // A blank line separates two paragraphs. The braces and the umlaut test RTF escaping.
    sheet.cell(row, QStringLiteral("Beschreibung")) = QStringLiteral(
        "Konzerte jeden Freitag.\n\nEintritt frei; {Spenden} erwünscht.");
    sheet.save();
    QCOMPARE(runTool({"import", csv, db}).exitCode, 0);
    const QString memo = value(db, "ADRE", "SELECT ADRE_MEMO FROM ADRE WHERE ADRE_NAME = 'Alte Mälzerei'");
    QVERIFY2(memo.startsWith(QLatin1String("{\\rtf1")), qPrintable(memo));
    // `\'e4` is RTF's hex escape for the Latin-1 character ä, and `\fs28` is the heading's font
    // size in RTF half-points.
    QVERIFY2(memo.contains(QLatin1String("\\b\\fs28 Alte M\\'e4lzerei")), qPrintable(memo));
    QVERIFY2(memo.contains(QLatin1String("Konzerte jeden Freitag.\\par")), qPrintable(memo));
    QVERIFY2(memo.contains(QLatin1String("Eintritt frei; \\{Spenden\\} erw\\'fcnscht.\\par")), qPrintable(memo));

    // Another RTF reader sees the heading and both paragraphs.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    // The rest of the test needs the external `unrtf` program and is skipped when it is not on the
    // PATH.
    if (unrtf.isEmpty())
        QSKIP("unrtf is not installed");
    QFile file(work.filePath(QStringLiteral("beschreibung.rtf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The memo is written as Latin-1 bytes, which is how the code page of the RTF tells `unrtf` to
    // read them.
    file.write(memo.toLatin1());
    file.close();
    QProcess reader;
    reader.start(unrtf, {QStringLiteral("--text"), file.fileName()});
    // The 30 000 ms limit keeps a hanging reader from blocking the test run.
    QVERIFY(reader.waitForFinished(30000));
    const QString text = QString::fromLatin1(reader.readAllStandardOutput()); // unrtf writes the document's code page
    QVERIFY2(text.contains(QStringLiteral("Alte Mälzerei")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Konzerte jeden Freitag.")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Eintritt frei; {Spenden} erwünscht.")), qPrintable(text));
}

// Special values in the columns. In `rowName`, "<last>" is the last row, "<header>" replaces the
// header line and "<delete>" removes the file. In `text`, "<first>" takes the first row's value,
// "<garbage>" writes a broken picture and "<latin1>" appends a non-UTF-8 line. `%1` becomes the
// line number and `%2` the value written.
void TestTransfer::badInput_data()
{
    // Each case spoils a copy of the dump; the database must stay as it was.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("rowName"); // a row of that file by name; empty: a new line at the end
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown style")
        << "adressen.csv"
        << "Alte Mälzerei"
        << "Stilrichtungen"
        << "Rock | Polka"
        << "adressen.csv, Zeile %1, Spalte 12 (Stilrichtungen): \"Polka\" gibt es in stilrichtungen.csv nicht.";
    QTest::newRow("unknown type")
        << "adressen.csv"
        << "Alte Mälzerei"
        << "Adresstyp"
        << "Kneipe"
        << "adressen.csv, Zeile %1, Spalte 10 (Adresstyp): \"Kneipe\" gibt es in adresstypen.csv nicht.";
    QTest::newRow("no type") << "adressen.csv"
                             << "Alte Mälzerei"
                             << "Adresstyp"
                             << ""
                             << "adressen.csv, Zeile %1, Spalte 10 (Adresstyp): Der Adresstyp fehlt";
    QTest::newRow("unknown band")
        << "adressen.csv"
        << "Alte Mälzerei"
        << "Band"
        << "Die Toten Ärzte"
        << "adressen.csv, Zeile %1, Spalte 15 (Band): \"Die Toten Ärzte\" gibt es in bands.csv nicht.";
    QTest::newRow("duplicate reference")
        << "adressen.csv"
        << "Alte Mälzerei"
        << "Referenz"
        << "<first>"
        << "adressen.csv, Zeile %1, Spalte 1 (Referenz): Die Referenz %2 gibt es schon in Zeile 2.";
    QTest::newRow("reference not a number")
        << "adressen.csv"
        << "Alte Mälzerei"
        << "Referenz"
        << "12a"
        << "adressen.csv, Zeile %1, Spalte 1 (Referenz): \"12a\" ist keine ganze Zahl";
    QTest::newRow("empty name") << "adressen.csv"
                                << "Alte Mälzerei"
                                << "Name"
                                << " "
                                << "adressen.csv, Zeile %1, Spalte 2 (Name): Der Name fehlt.";
    QTest::newRow("duplicate style name")
        << "stilrichtungen.csv"
        << "Swing"
        << "Name"
        << "Jazz"
        << "stilrichtungen.csv, Zeile %1, Spalte 2 (Name): Den Namen \"Jazz\" gibt es schon in Zeile 4.";
    // 70000 lies outside the range 1 to 65535 that the message states for category numbers.
    QTest::newRow("category number too large")
        << "lokaltypen.csv"
        << "Zelt"
        << "Nummer"
        << "70000"
        << "lokaltypen.csv, Zeile %1, Spalte 1 (Nummer): \"70000\" ist keine ganze Zahl von 1 bis 65535.";
    QTest::newRow("missing picture")
        << "bands.csv"
        << "<last>"
        << "Bild"
        << "fehlt.png"
        << "bands.csv, Zeile %1, Spalte 4 (Bild): Die Bilddatei \"bilder/fehlt.png\" gibt es nicht.";
    QTest::newRow("picture that is no image, late in the file")
        << "bands.csv"
        << "<last>"
        << "Bild"
        << "<garbage>"
        << "bands.csv, Zeile %1, Spalte 4 (Bild): Die Datei \"bilder/kaputt.png\" ist kein lesbares PNG- oder "
           "JPEG-Bild.";
    QTest::newRow("picture outside the folder")
        << "studios.csv"
        << "<last>"
        << "Bild"
        << "../adressen.csv"
        << "studios.csv, Zeile %1, Spalte 4 (Bild): \"../adressen.csv\" liegt nicht im Ordner";
    // Three fields against 17 in the header. The error names Spalte 4, the first missing column.
    QTest::newRow("too few fields") << "adressen.csv"
                                    << ""
                                    << ""
                                    << "123;Kurz;Zeile"
                                    << "adressen.csv, Zeile %1, Spalte 4: Die Zeile hat 3 Felder, die Kopfzeile 17.";
    // The appended line carries a byte that is not valid UTF-8 in its second field, which is why
    // the expected error names Spalte 2.
    QTest::newRow("not UTF-8") << "adressen.csv"
                               << ""
                               << ""
                               << "<latin1>"
                               << "adressen.csv, Zeile %1, Spalte 2: Der Text ist nicht in UTF-8 gespeichert.";
    QTest::newRow("unclosed quote")
        << "labels.csv"
        << ""
        << ""
        << "99;\"Offen"
        << "labels.csv, Zeile %1, Spalte 2: Das Anführungszeichen am Anfang des Feldes wird nie geschlossen.";
    QTest::newRow("unknown column") << "labels.csv"
                                    << "<header>"
                                    << ""
                                    << "Nummer;Name;Farbe"
                                    << "labels.csv, Zeile 1, Spalte 3 (Farbe): Unbekannte Spalte";
    // A header with only "Name" lacks the "Nummer" column, which is reported by name.
    QTest::newRow("missing column") << "labels.csv"
                                    << "<header>"
                                    << ""
                                    << "Name"
                                    << "labels.csv, Zeile 1: Die Spalte \"Nummer\" fehlt in der Kopfzeile.";
    // The header decides the separator: rows that use another one say so.
    QTest::newRow("header with commas, rows with semicolons")
        << "labels.csv"
        << "<header>"
        << ""
        << "Nummer,Name"
        << "labels.csv, Zeile 2, Spalte 2: Die Zeile hat 1 Felder, die Kopfzeile 2. Trennzeichen laut Kopfzeile: "
           "\",\".";
    QTest::newRow("missing file") << "grossraeume.csv"
                                  << "<delete>"
                                  << ""
                                  << ""
                                  << "grossraeume.csv: Die Datei fehlt";
}

// Spoils one thing in a fresh copy of the dump and runs the import, which must fail. The failure
// must give the exact message with the right line and must leave every file of the database byte
// for byte as before.
void TestTransfer::badInput()
{
    QFETCH(QString, file);
    QFETCH(QString, rowName);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, message);

    QTemporaryDir work;
    QString db, csv;
    freshCopies(work, db, csv);
    // Unmarks every third address, so marks different from whatever a filter run would set are
    // already in place. A rewritten ADRE file would show up in the hash comparison.
    QVERIFY(execute(db, "ADRE", "UPDATE ADRE SET ADRE_SEL = 0 WHERE ADRE_ID % 3 = 0")); // marks to keep
    const QString path = QDir(csv).filePath(file);
    int line = 0;
    if (rowName == QLatin1String("<delete>")) {
        QVERIFY(QFile::remove(path));
    } else if (rowName == QLatin1String("<header>") || rowName.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        if (rowName.isEmpty()) {
            // A file ending in "\r\n" with N lines contains N newlines, so the appended line is N
            // + 1. For example, a header and 3 rows contain 4 '\n' and the new line is 5.
            line = int(bytes.count('\n')) + 1; // no field of these files spans lines at the end
            bytes += text == QLatin1String("<latin1>") ? QByteArray("777;M\xfcller Musik;;;;;;;;Medien;;;;;;;\r\n")
                                                       : text.toUtf8() + "\r\n";
        } else {
            // The new header keeps the BOM. Everything from the first '\n' on, that newline
            // included, is kept, so the data rows stay on their line numbers.
            bytes = "\xEF\xBB\xBF" + text.toUtf8() + bytes.mid(bytes.indexOf('\n'));
        }
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    } else {
        Sheet sheet(path);
        // "<last>" is the final row. Any other name is looked up, and a name that is not found
        // gives -1 and fails the `QVERIFY`.
        const int row = rowName == QLatin1String("<last>") ? int(sheet.rows().size()) - 1 : sheet.row(rowName);
        QVERIFY(row >= 0);
        QString content = text;
        if (text == QLatin1String("<first>"))
            content = sheet.rows().first()[sheet.column(column)];
        if (text == QLatin1String("<garbage>")) {
            content = QStringLiteral("kaputt.png");
            // A file named by the row exists, but its content begins with a PNG signature and
            // continues with text, so it is not a readable image.
            QFile picture(QDir(csv).filePath(QStringLiteral("bilder/kaputt.png")));
            QVERIFY(picture.open(QIODevice::WriteOnly));
            picture.write("\x89PNG\r\n\x1a\n und dann nichts Brauchbares");
        }
        sheet.cell(row, column) = content;
        sheet.save();
        // The line of the row: the files before it have no line breaks in
        // their fields except the texts, so count in the written file.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        std::vector<transfer::InputError> errors;
        const transfer::CsvContent parsed = transfer::parseCsv(bytes, file, errors);
        // The line is taken from a parse of the saved file rather than counted. This way,
        // multi-line description fields before the row are accounted for.
        line = parsed.records[std::size_t(row)].line;
        // Only the duplicate reference case uses `%2`. Both placeholders are filled here, line
        // first and then the value written.
        if (message.contains(QLatin1String("%2")))
            message = message.arg(line).arg(content);
    }
    // For rows that were appended, `line` was set from the newline count. Header cases name their
    // line directly and have no `%1`.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(line);

    // Hashes of every file in the database before the import. The comparison after it covers table
    // files, settings and any leftover staging files alike.
    const auto before = fileHashes(db);
    const ToolRun run = runTool({"import", csv, db});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Fehler: ") + message),
             qPrintable(run.err + QStringLiteral("\nexpected: ") + message));
    QVERIFY2(run.err.contains(QStringLiteral("ist unverändert")), qPrintable(run.err));
    QVERIFY(before == fileHashes(db));
}

// While a `data::DirectoryLock` on the directory is held, the import must refuse and ask for the
// program to be closed. Once the block ends and the lock object is destroyed, the same import must
// succeed, which shows that the refusal came from the lock.
void TestTransfer::refusesWhileProgramHoldsDirectory()
{
    QTemporaryDir work;
    QString db, csv;
    freshCopies(work, db, csv);
    const auto before = fileHashes(db);
    {
        data::DirectoryLock program(db);
        QCOMPARE(program.tryLock(), data::DirectoryLock::State::Locked);
        const ToolRun run = runTool({"import", csv, db});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Das Programm Tourbuch hat die Datenbank")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("beenden")), qPrintable(run.err));
    }
    QVERIFY(before == fileHashes(db));
    QCOMPARE(runTool({"import", csv, db}).exitCode, 0);
}

// A database missing one table file must be refused, with that file named, and the remaining files
// left untouched.
void TestTransfer::refusesIncompleteDatabase()
{
    QTemporaryDir work;
    QString db, csv;
    freshCopies(work, db, csv);
    QVERIFY(QFile::remove(QDir(db).filePath(QStringLiteral("NOTE.FFD"))));
    const auto before = fileHashes(db);
    const ToolRun run = runTool({"import", csv, db});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("fehlen die Tabellendateien NOTE.FFD")), qPrintable(run.err));
    QVERIFY(before == fileHashes(db));
}

// Builds by hand the state an import leaves when it dies while replacing files. The next import
// must first undo that state, keep the old notes and remove the staging directory.
void TestTransfer::undoesInterruptedImport()
{
    // An import that died while replacing files: the old notes were moved
    // aside, a new (empty) note table and the import record were moved in.
    QTemporaryDir work;
    QString db, csv;
    freshCopies(work, db, csv);
    const QString notes = value(db, "NOTE", "SELECT count(*) FROM NOTE");
    QVERIFY(notes.toInt() > 0);
    // The staging directory's name starts with a dot, so the check at the end has to list hidden
    // entries too.
    const QDir staging(QDir(db).filePath(QStringLiteral(".tourbuch-import-abc123")));
    QVERIFY(QDir().mkpath(staging.filePath(QStringLiteral("alt"))));
    QVERIFY(
        QFile::rename(QDir(db).filePath(QStringLiteral("NOTE.FFD")), staging.filePath(QStringLiteral("alt/NOTE.FFD"))));
    // An empty NOTE table file takes the place of the real one, the same situation the comment
    // above describes.
    data::createTableFile(QDir(db).filePath(QStringLiteral("NOTE.FFD")), *data::findTableDef(QStringLiteral("NOTE")));
    QFile record(QDir(db).filePath(QStringLiteral("Tourbuch.imp")));
    QVERIFY(record.open(QIODevice::WriteOnly));
    record.write("# halb\n1;abc\n");
    record.close();
    QFile plan(staging.filePath(QStringLiteral("ersetzen")));
    QVERIFY(plan.open(QIODevice::WriteOnly));
    // The plan matches the setup. NOTE.FFD has an old copy under `alt`, and `Tourbuch.imp` had
    // none, since the demo was not made by an import.
    plan.write("NOTE.FFD;1\nTourbuch.imp;0\n");
    plan.close();

    const ToolRun run = runTool({"import", csv, db});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("abgebrochenes Einlesen wurde zuerst rückgängig gemacht")),
             qPrintable(run.out));
    // The notes counted before the simulated crash must all be back and kept, which shows the old
    // NOTE.FFD was restored before the import ran.
    QVERIFY2(run.out.contains(QStringLiteral("Notizen behalten: %1").arg(notes)), qPrintable(run.out));
    QCOMPARE(value(db, "NOTE", "SELECT count(*) FROM NOTE"), notes);
    QVERIFY(!staging.exists());
    QCOMPARE(QDir(db).entryList({QStringLiteral(".tourbuch-import-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// `--dry-run` must report the changes it finds and say that it is a trial run. It must leave an
// existing database unchanged, and must not create a target directory that is absent.
void TestTransfer::dryRunWritesNothing()
{
    QTemporaryDir work;
    QString db, csv;
    freshCopies(work, db, csv);
    Sheet sheet(QDir(csv).filePath(QStringLiteral("adressen.csv")));
    // A change to a single field, so the report has to name the address and the changed column.
    sheet.cell(sheet.row(QStringLiteral("Alte Mälzerei")), QStringLiteral("Ort")) = QStringLiteral("Irgendwo");
    sheet.save();
    const auto before = fileHashes(db);
    const ToolRun run = runTool({"import", csv, db, "--dry-run"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("Adresse geändert: \"Alte Mälzerei\" (Ort)")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("Probelauf")), qPrintable(run.out));
    QVERIFY(before == fileHashes(db));

    // This directory is never created, so a dry run into it must report a new database without
    // making one.
    const QString fresh = work.filePath(QStringLiteral("nicht-da"));
    const ToolRun into = runTool({"import", csv, fresh, "--dry-run"});
    QCOMPARE(into.exitCode, 0);
    QVERIFY2(into.out.contains(QStringLiteral("Neue Datenbank")), qPrintable(into.out));
    QVERIFY(!QFileInfo::exists(fresh));
}

namespace {

// Parallel lists with one entry per address, in the order the AD_ID index gives. `marks` holds
// each address's ADRE_SEL after the filter run, and `pictures` holds studio and band picture
// hashes joined together.
struct ProgramView {
    QStringList names, memos, pictures;
    QList<int> marks;
};

// What the program's windows read: the list through AD_ID, each address's
// description and its studio's and band's pictures through their indexes,
// and the marks of a filter run with every restriction.
ProgramView programView(const QString &dir)
{
    // Points the shared session's "Tourbuch" alias at `dir`, so the filter run and the tables
    // below read that directory. Each call switches the alias to the directory it is given.
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"), dir + QLatin1Char('/'));
    filter::FilterFlags flags;
    // Every restriction is switched on, and the postal code range is 10000 to 70000. This makes
    // the marks depend on all four category choices and on the codes.
    flags.FilterATyp = flags.FilterRaum = flags.FilterStil = flags.FilterLoka = flags.FilterPLZ = true;
    flags.PLZFrom = 10000;
    flags.PLZTo = 70000;
    // The filter runs before the tables are read, so the ADRE_SEL values read below are its
    // result.
    filter::FilterPass(flags).run();
    ProgramView view;
    data::Table adre, stud, band;
    adre.setTableName(QStringLiteral("ADRE"));
    stud.setTableName(QStringLiteral("STUD"));
    band.setTableName(QStringLiteral("BAND"));
    adre.open();
    stud.open();
    band.open();
    // The indexes are set after `open()`. Iteration and `findKey` then follow AD_ID, ST_ID and
    // BA_ID.
    adre.setIndexName(QStringLiteral("AD_ID"));
    stud.setIndexName(QStringLiteral("ST_ID"));
    band.setIndexName(QStringLiteral("BA_ID"));
    // An id of 0, or one the index does not find, gives an empty string. Otherwise the result is
    // the hex SHA-1 of the picture field's bytes, so equal pictures compare equal without keeping
    // their bytes.
    const auto picture = [](data::Table &table, int id, const QString &field) {
        return id != 0 && table.findKey({id}) ? QString::fromLatin1(
                   QCryptographicHash::hash(table.fieldByName(field).asBytes(), QCryptographicHash::Sha1).toHex())
                                              : QString();
    };
    for (adre.first(); !adre.eof(); adre.next()) {
        view.names << adre.fieldByName(QStringLiteral("ADRE_NAME")).asString();
        view.memos << adre.fieldByName(QStringLiteral("ADRE_MEMO")).asString();
        view.marks << adre.fieldByName(QStringLiteral("ADRE_SEL")).asInteger();
        // The studio and band hashes are joined into one string. An address with neither picture
        // gives the empty string, which the final check counts.
        view.pictures << picture(stud, adre.fieldByName(QStringLiteral("STUD_ID")).asInteger(),
                                 QStringLiteral("STUD_BILD1"))
                             + picture(band, adre.fieldByName(QStringLiteral("BAND_ID")).asInteger(),
                                       QStringLiteral("BAND_BILD1"));
    }
    return view;
}

} // namespace

// Imports the dump into a new directory and sets the same category choices in both databases. It
// then requires the program's view of both to match: names, descriptions, pictures and filter
// marks.
void TestTransfer::programSeesTheSameDirectory()
{
    QTemporaryDir work;
    QString original, csv;
    freshCopies(work, original, csv);
    // Category choices are the user's and are not in the CSV files: the same
    // choices on both sides.
    const QString imported = work.filePath(QStringLiteral("imported"));
    QCOMPARE(runTool({"import", csv, imported}).exitCode, 0);
    // The choices are set separately in each database, because the CSV files do not carry them.
    for (const QString &db : {original, imported}) {
        QVERIFY(execute(db, "ATYP", "UPDATE ATYP SET ATYP_SEL = CASE WHEN ATYP_ID = 2 THEN 0 ELSE 1 END"));
        QVERIFY(execute(db, "STIL", "UPDATE STIL SET STIL_SEL = STIL_ID % 2"));
        QVERIFY(execute(db, "RAUM", "UPDATE RAUM SET RAUM_SEL = CASE WHEN RAUM_ID < 12 THEN 1 ELSE 0 END"));
        QVERIFY(execute(db, "LOKA", "UPDATE LOKA SET LOKA_SEL = CASE WHEN LOKA_ID % 3 = 0 THEN 0 ELSE 1 END"));
    }

    const ProgramView before = programView(original);
    const ProgramView after = programView(imported);
    // Comparing the lists checks both the content and the AD_ID order of the 300 addresses.
    QCOMPARE(after.names.size(), 300);
    QCOMPARE(after.names, before.names);
    QCOMPARE(after.memos, before.memos);
    QCOMPARE(after.pictures, before.pictures);
    QCOMPARE(after.marks, before.marks);
    // Both marked and unmarked addresses must occur. Otherwise equal marks would say nothing about
    // the filter.
    QVERIFY(after.marks.count(1) > 0 && after.marks.count(0) > 0);
    // At least one address must have a studio or band picture, so the picture comparison covers
    // real data.
    QVERIFY(after.pictures.count(QString()) < 300);
}

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
