// tourbuch-db dump and import with a workbook instead of a CSV folder: the
// round trip is byte-identical, a workbook Calc saved again imports to the
// same data, a postal code typed as a number comes back as its digits, and a
// broken workbook changes nothing.

#include "TableFiles.h"
#include "ToolRun.h"

#include "transfer/CsvFile.h"
#include "transfer/TransferFormat.h"
#include "workbook/Workbook.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>

namespace {

const QString fixtureDir = QStringLiteral(FIXTURE_DIR);

ToolRun runTool(const QStringList &arguments)
{
    return runTourbuchDb(arguments, 300000);
}

// The cells of a workbook, line ends inside cells as LF: Calc turns CR LF
// into LF when it saves.
QList<workbook::Sheet> cellsWithLineFeeds(const QString &path)
{
    QList<workbook::Sheet> sheets = workbook::read(path);
    for (workbook::Sheet &sheet : sheets) {
        for (QStringList &row : sheet.rows)
            row.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    return sheets;
}

QString plz(const QString &db, const QString &name)
{
    return sqlOnTable(db, QStringLiteral("ADRE"),
                      QStringLiteral("SELECT ADRE_PLZ FROM ADRE WHERE ADRE_NAME = '%1'").arg(name));
}

} // namespace

class TestWorkbookTransfer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sheetsAreTheCsvFiles();
    void dumpImportDumpIsByteIdentical();
    void dumpRefusesToOverwrite();
    void calcSavedWorkbookImports();
    void postalCodeTypedAsNumber();
    void brokenWorkbookChangesNothing_data();
    void brokenWorkbookChangesNothing();

private:
    QTemporaryDir m_base;
    QString m_demo, m_book;
};

void TestWorkbookTransfer::initTestCase()
{
    QVERIFY(m_base.isValid());
    m_demo = m_base.filePath(QStringLiteral("demo"));
    m_book = m_base.filePath(QStringLiteral("mappe/Tourbuch.xlsx"));
    QCOMPARE(runTool({"demo", m_demo}).exitCode, 0);
    const ToolRun dump = runTool({"dump", m_demo, m_book});
    QCOMPARE(dump.exitCode, 0);
    QVERIFY2(dump.out.contains(QStringLiteral("300 Adressen")), qPrintable(dump.out));
}

void TestWorkbookTransfer::sheetsAreTheCsvFiles()
{
    // A sheet per CSV file, named like it without ".csv", with its columns
    // and its rows.
    QTemporaryDir work;
    const QString csv = work.filePath(QStringLiteral("csv"));
    QCOMPARE(runTool({"dump", m_demo, csv}).exitCode, 0);
    const QList<workbook::Sheet> sheets = workbook::read(m_book);
    QCOMPARE(sheets.size(), transfer::allFiles().size());
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QString file = transfer::allFiles()[i];
        QCOMPARE(sheets[i].name, transfer::tableName(file));
        QFile input(QDir(csv).filePath(file));
        QVERIFY(input.open(QIODevice::ReadOnly));
        std::vector<transfer::InputError> errors;
        const transfer::CsvContent content = transfer::parseCsv(input.readAll(), file, errors);
        QVERIFY(errors.empty());
        QCOMPARE(sheets[i].rows.value(0), content.header);
        QCOMPARE(sheets[i].rows.size(), qsizetype(content.records.size()) + 1);
    }
    QVERIFY(QFileInfo(QFileInfo(m_book).dir().filePath(QStringLiteral("bilder"))).isDir());
}

void TestWorkbookTransfer::dumpImportDumpIsByteIdentical()
{
    QTemporaryDir work;
    const QString db = work.filePath(QStringLiteral("db"));
    const QString again = work.filePath(QStringLiteral("wieder/Tourbuch.xlsx"));
    const ToolRun import = runTool({"import", m_book, db});
    QCOMPARE(import.exitCode, 0);
    QVERIFY2(import.out.contains(QStringLiteral("Hinzugefügt: 300")), qPrintable(import.out));
    QCOMPARE(runTool({"check", db}).exitCode, 0);
    QCOMPARE(runTool({"dump", db, again}).exitCode, 0);

    const auto first = fileHashes(QFileInfo(m_book).path());
    const auto second = fileHashes(QFileInfo(again).path());
    QVERIFY(first.size() > 40); // the workbook and the pictures
    QCOMPARE(second.size(), first.size());
    for (const auto &[file, hash] : first) {
        QVERIFY2(second.count(file), qPrintable(file));
        QVERIFY2(second.at(file) == hash, qPrintable(file + QStringLiteral(" differs")));
    }
}

void TestWorkbookTransfer::dumpRefusesToOverwrite()
{
    const auto before = fileHashes(QFileInfo(m_book).path());
    const ToolRun run = runTool({"dump", m_demo, m_book});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Tourbuch.xlsx")), qPrintable(run.err));
    QVERIFY(before == fileHashes(QFileInfo(m_book).path()));
}

void TestWorkbookTransfer::calcSavedWorkbookImports()
{
    // ours-dump.xlsx is our dump of a small database without pictures,
    // calc-dump.xlsx the same workbook opened and saved by LibreOffice Calc.
    QTemporaryDir work;
    const QString ours = work.filePath(QStringLiteral("ours"));
    const QString calc = work.filePath(QStringLiteral("calc"));
    QCOMPARE(runTool({"import", QDir(fixtureDir).filePath(QStringLiteral("ours-dump.xlsx")), ours}).exitCode, 0);
    const QString calcBook = QDir(fixtureDir).filePath(QStringLiteral("calc-dump.xlsx"));

    // Against our own: nothing but line ends inside the texts differs.
    const ToolRun dry = runTool({"import", calcBook, ours, "--dry-run"});
    QCOMPARE(dry.exitCode, 0);
    for (const QString &line : dry.out.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral(" geändert: ")) && !line.startsWith(QStringLiteral("Hinzugefügt")))
            QVERIFY2(line.endsWith(QStringLiteral("(Beschreibung)")) || line.endsWith(QStringLiteral("(Text)")),
                     qPrintable(line));
    }
    QVERIFY2(dry.out.contains(QStringLiteral("Hinzugefügt: 0,")) && dry.out.contains(QStringLiteral("entfernt: 0.")),
             qPrintable(dry.out));

    // Into a new directory: every cell as Calc saved it.
    QCOMPARE(runTool({"import", calcBook, calc}).exitCode, 0);
    QCOMPARE(runTool({"check", calc}).exitCode, 0);
    const QString again = work.filePath(QStringLiteral("wieder/Tourbuch.xlsx"));
    QCOMPARE(runTool({"dump", calc, again}).exitCode, 0);
    const QList<workbook::Sheet> expected = cellsWithLineFeeds(calcBook);
    const QList<workbook::Sheet> actual = cellsWithLineFeeds(again);
    QCOMPARE(actual.size(), expected.size());
    // A description holding a picture comes back as a file in
    // beschreibungen/ that the cell names.
    const QDir descriptions(QFileInfo(again).dir().filePath(QStringLiteral("beschreibungen")));
    for (qsizetype s = 0; s < actual.size(); ++s) {
        QCOMPARE(actual[s].name, expected[s].name);
        QCOMPARE(actual[s].rows.size(), expected[s].rows.size());
        for (qsizetype r = 0; r < actual[s].rows.size(); ++r) {
            QStringList row = actual[s].rows[r];
            for (QString &cell : row) {
                QFile file(descriptions.filePath(cell));
                if (cell.endsWith(QLatin1String(".rtf")) && file.open(QIODevice::ReadOnly))
                    cell = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            }
            QCOMPARE(row, expected[s].rows[r]);
        }
    }
    // What looks like a formula or a number stayed text.
    QCOMPARE(sqlOnTable(calc, QStringLiteral("ADRE"),
                        QStringLiteral("SELECT count(*) FROM ADRE WHERE ADRE_ZUS1 IN ('=1+1', '@Halle', '-', "
                                       "'=HYPERLINK(\"http://x.de\";\"klick\")')")),
             QStringLiteral("4"));
    QCOMPARE(plz(calc, QStringLiteral("''s Beisl")), QStringLiteral("1189"));
}

void TestWorkbookTransfer::postalCodeTypedAsNumber()
{
    // Three postal codes of calc-dump.xlsx stored as numbers, as a program
    // stores what a user types into a cell that is not formatted as text:
    // 1189, 8056.0, 81792 and 6119.
    QTemporaryDir work;
    const QString db = work.filePath(QStringLiteral("db"));
    const ToolRun run = runTool(
        {"import", QDir(fixtureDir).filePath(QStringLiteral("calc-typed-postal-codes.xlsx")), db});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(plz(db, QStringLiteral("''s Beisl")), QStringLiteral("1189"));
    QCOMPARE(plz(db, QStringLiteral("100 Dezibel Agentur")), QStringLiteral("8056"));
    QCOMPARE(plz(db, QStringLiteral("3 Tage Wach Festival")), QStringLiteral("81792"));
    // A German one of four digits gets its leading zero back, with a hint.
    QCOMPARE(plz(db, QStringLiteral("Notenschlüssel – Zeitschrift für Blues")), QStringLiteral("06119"));
    QVERIFY2(run.out.contains(QStringLiteral("Blatt adressen, Zeile 22")), qPrintable(run.out));
}

void TestWorkbookTransfer::brokenWorkbookChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a workbook") << QStringLiteral("text") << QStringLiteral("ist keine Arbeitsmappe (.xlsx)");
    QTest::newRow("truncated") << QStringLiteral("truncated") << QStringLiteral("kein ZIP-Archiv oder unvollständig");
    QTest::newRow("sheet missing") << QStringLiteral("sheet missing")
                                   << QStringLiteral("Das Blatt \"labels\" fehlt in der Arbeitsmappe.");
    QTest::newRow("cell beside the header")
        << QStringLiteral("beside")
        << QStringLiteral("Tourbuch.xlsx, Blatt adressen, Zeile 3, Spalte 18 (R): Die Zelle R3 steht außerhalb");
}

void TestWorkbookTransfer::brokenWorkbookChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir work;
    const QString db = work.filePath(QStringLiteral("db"));
    QVERIFY(copyTree(m_demo, db));
    const QString book = work.filePath(QStringLiteral("Tourbuch.xlsx"));
    if (kind == QLatin1String("text") || kind == QLatin1String("truncated")) {
        QFile original(m_book);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        QFile file(book);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kind == QLatin1String("text") ? QByteArray("Referenz;Name\r\n1;Halle\r\n")
                                                 : bytes.left(bytes.size() / 2));
    } else {
        QList<workbook::Sheet> sheets = workbook::read(m_book);
        if (kind == QLatin1String("sheet missing"))
            sheets.removeLast();
        else
            sheets[0].rows[2].append(QStringLiteral("daneben"));
        workbook::write(book, sheets);
    }
    const auto before = fileHashes(db);
    const ToolRun run = runTool({"import", book, db});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err + QStringLiteral("\nexpected: ") + message));
    QVERIFY2(run.err.contains(QStringLiteral("ist unverändert")), qPrintable(run.err));
    QVERIFY(before == fileHashes(db));
}

QTEST_GUILESS_MAIN(TestWorkbookTransfer)
#include "tst_workbook_transfer.moc"
