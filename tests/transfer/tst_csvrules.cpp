// CSV files as a spreadsheet program writes them, on real table files: the
// fixtures in data/calc are data/source opened and saved by LibreOffice Calc
// (postal codes as numbers, line ends inside cells as LF, "," as separator,
// Windows-1252, a description cut at 65,535 characters).

#include "TableFiles.h"
#include "transfer/ChangeReport.h"
#include "transfer/Dump.h"
#include "transfer/Import.h"
#include "transfer/TextTables.h"
#include "transfer/TransferFormat.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <map>

namespace {

const QString dataDir = QStringLiteral(TRANSFER_DATA);

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// content instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opens and every byte is written; a short write counts as failure.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Copies only the plain files at the top of the folder, not subfolders, and stops with false at
// the first copy that fails. QFile::copy does not overwrite, so the target is expected to be
// fresh.
bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &info : QDir(from).entryInfoList(QDir::Files))
        if (!QFile::copy(info.filePath(), QDir(to).filePath(info.fileName())))
            return false;
    return true;
}

// Runs a real import from a CSV folder into a database directory. With dryRun set, the summary is
// still produced; errors in the input reach the caller as exceptions.
transfer::ImportSummary import(const QString &csv, const QString &db, bool dryRun = false)
{
    transfer::ImportOptions options;
    options.csvDirectory = csv;
    options.directory = db;
    options.dryRun = dryRun;
    return transfer::importDatabase(options);
}

// Keeps the changes of one kind in report order, so tests can index them by position.
QList<transfer::Change> ofKind(const QList<transfer::Change> &report, transfer::Change::Kind kind)
{
    QList<transfer::Change> found;
    for (const transfer::Change &c : report)
        if (c.kind == kind)
            found << c;
    return found;
}

} // namespace

class TestCsvRules : public QObject {
    Q_OBJECT

private slots:
    void init();
    void calcSavedFileReadsBackToSameDatabase_data();
    void calcSavedFileReadsBackToSameDatabase();
    void cutDescriptionIsRefusedAndNothingChanges();
    void formulaApostrophe_data();
    void formulaApostrophe();
    void realChangeIsOneRecordPerField();
    void longDescriptionsAndPicturesAsFiles();

private:
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_db;
};

// Runs before every test function: a new temporary directory replaces the last one, which deletes
// it, and each test starts from the same freshly imported five-address database.
void TestCsvRules::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    m_db = m_work->filePath(QStringLiteral("db"));
    const transfer::ImportSummary first = import(dataDir + QStringLiteral("/source"), m_db);
    // Later tests build on this count: adding two rows gives 7.
    QCOMPARE(first.addresses, 5);
}

void TestCsvRules::calcSavedFileReadsBackToSameDatabase_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("windows1252");
    // The flag marks the fixture that needs one extra hint, the note that the file was read as
    // Windows-1252.
    QTest::newRow("semicolon, postal codes as numbers, LF in cells") << "semikolon.csv" << false;
    QTest::newRow("comma as separator, semicolons in cells") << "komma.csv" << false;
    QTest::newRow("Windows-1252") << "windows-1252.csv" << true;
}

void TestCsvRules::calcSavedFileReadsBackToSameDatabase()
{
    QFETCH(QString, fixture);
    QFETCH(bool, windows1252);
    const QString csv = m_work->filePath(QStringLiteral("calc"));
    QVERIFY(copyFolder(dataDir + QStringLiteral("/source"), csv));
    // Removed first because QFile::copy will not replace an existing file.
    QFile::remove(QDir(csv).filePath(transfer::addressFile));
    QVERIFY(QFile::copy(dataDir + QStringLiteral("/calc/") + fixture, QDir(csv).filePath(transfer::addressFile)));

    const transfer::ImportSummary summary = import(csv, m_db);
    // countChanges counts changed fields, summary.changed counts changed records. One edited row
    // with two fields gives 1 and 2, as realChangeIsOneRecordPerField shows.
    const transfer::ChangeCounts counts = transfer::countChanges(summary.report);
    // Nothing changed: not the line ends Calc wrote, not the protected formulas.
    QCOMPARE(counts.changed, 0);
    QCOMPARE(summary.changed, 0);
    QCOMPARE(counts.conflicts, 0);

    const QList<transfer::Change> hints = ofKind(summary.report, transfer::Change::Kind::Hint);
    QStringList where;
    for (const transfer::Change &h : hints)
        where << h.where + QStringLiteral(": ") + h.note;
    // Four hints without the encoding note, five with it. Only the leading-zero hint for "1067"
    // and the single "1010" without a country are checked by text.
    QCOMPARE(hints.size(), windows1252 ? 5 : 4);
    QVERIFY2(where.contains(QStringLiteral("adressen.csv, Zeile 3, Spalte PLZ: vierstellige deutsche PLZ \"1067\": "
                                           "die führende Null ist ergänzt (\"01067\")")),
             qPrintable(where.join(QLatin1Char('\n'))));
    QVERIFY2(where.filter(QStringLiteral("\"1010\" ohne Land")).size() == 1, qPrintable(where.join(QLatin1Char('\n'))));
    QCOMPARE(where.filter(QStringLiteral("als Windows-1252 gelesen")).size(), windows1252 ? 1 : 0);

    // The database is what it was: a dump gives the source files byte for byte.
    const QString again = m_work->filePath(QStringLiteral("again"));
    // The database holds what it held before only if its dump reproduces the source files exactly.
    transfer::dumpDatabase(m_db, again);
    QCOMPARE(fileHashes(again), fileHashes(dataDir + QStringLiteral("/source")));
}

void TestCsvRules::cutDescriptionIsRefusedAndNothingChanges()
{
    const QString csv = m_work->filePath(QStringLiteral("cut"));
    QVERIFY(copyFolder(dataDir + QStringLiteral("/source"), csv));
    QFile::remove(QDir(csv).filePath(transfer::addressFile));
    QVERIFY(
        QFile::copy(dataDir + QStringLiteral("/calc/abgeschnitten.csv"), QDir(csv).filePath(transfer::addressFile)));
    // The hashes are taken before the failing import so the check below proves it wrote nothing
    // before throwing.
    const auto before = fileHashes(m_db);
    try {
        import(csv, m_db);
        QFAIL("a cut description was imported");
    } catch (const transfer::ImportInputError &e) {
        // Exactly one message is expected, naming row 16 and the description column (17).
        QCOMPARE(e.messages().size(), 1);
        QVERIFY2(e.messages().first().startsWith(QStringLiteral("adressen.csv, Zeile 16, Spalte 17 (Beschreibung): Die "
                                                                "Beschreibung ist abgeschnitten oder beschädigt")),
                 qPrintable(e.messages().first()));
    }
    QCOMPARE(fileHashes(m_db), before);
}

void TestCsvRules::formulaApostrophe_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("cell");
    // Pairs of stored value and the cell text written to the file. A leading =, +, - or @ gets an
    // apostrophe in front. A leading apostrophe is doubled only when a formula sign follows: "'=x"
    // becomes "''=x", while "'Hallo" stays as it is. A sign further inside, as in "a=b", is left
    // alone.
    QTest::newRow("formula") << "=1+1"
                             << "'=1+1";
    QTest::newRow("hyperlink") << "=HYPERLINK(\"x\";\"klick\")"
                               << "'=HYPERLINK(\"x\";\"klick\")";
    QTest::newRow("plus") << "+49 351 1"
                          << "'+49 351 1";
    QTest::newRow("minus") << "-5 Grad"
                           << "'-5 Grad";
    QTest::newRow("at") << "@home"
                        << "'@home";
    QTest::newRow("apostrophe before a formula") << "'=x"
                                                 << "''=x";
    QTest::newRow("apostrophe before text") << "'Hallo"
                                            << "'Hallo";
    QTest::newRow("sign inside") << "a=b"
                                 << "a=b";
}

void TestCsvRules::formulaApostrophe()
{
    QFETCH(QString, stored);
    QFETCH(QString, cell);
    const QString folder = m_work->filePath(QStringLiteral("formula"));
    transfer::TextTable table;
    table.name = transfer::tableName(transfer::labelFile);
    table.header = transfer::namedHeader();
    table.records.push_back({2, {QStringLiteral("1"), stored}});
    transfer::writeTables(folder, {table});
    const QByteArray bytes = readAll(QDir(folder).filePath(transfer::labelFile));
    // The writer may quote a field. For example, the hyperlink cell holds ";" and quotes, so it
    // can appear as "'=HYPERLINK(""x"";""klick"")" with its inner quotes doubled. Either form is
    // accepted.
    QVERIFY2(bytes.contains(("\r\n1;" + cell + "\r\n").toUtf8())
                 || bytes.contains(("\r\n1;\"" + QString(cell).replace("\"", "\"\"") + "\"\r\n").toUtf8()),
             bytes.constData());

    std::vector<transfer::InputError> errors;
    QList<transfer::Change> hints;
    // Reading the table back must drop the apostrophe again and give exactly the stored value.
    const std::vector<transfer::TextTable> read = transfer::readTables(folder, errors, hints);
    QCOMPARE(read.size(), std::size_t(1));
    QCOMPARE(read.front().records.front().fields.at(1), stored);
}

void TestCsvRules::realChangeIsOneRecordPerField()
{
    const QString csv = m_work->filePath(QStringLiteral("changed"));
    QVERIFY(copyFolder(dataDir + QStringLiteral("/source"), csv));
    const QString path = QDir(csv).filePath(transfer::addressFile);
    QByteArray bytes = readAll(path);
    // One row, address 105 "Zur Post", gets two fields changed: street and place.
    bytes.replace("Markt 3;D;09111;Chemnitz", "Markt 4;D;09111;Karl-Marx-Stadt");
    QVERIFY(writeAll(path, bytes));
    const auto before = fileHashes(m_db);
    // Dry run: the database hashes stay the same, yet the report still lists what would change.
    const transfer::ImportSummary summary = import(csv, m_db, true);
    QCOMPARE(fileHashes(m_db), before);
    QCOMPARE(summary.changed, 1);
    const QList<transfer::Change> changes = ofKind(summary.report, transfer::Change::Kind::Changed);
    // One changed record yields one Changed entry per field, in column order: Straße, then Ort.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(transfer::countChanges(summary.report).changed, 2);
    for (const transfer::Change &c : changes) {
        QCOMPARE(c.subject, QStringLiteral("Adresse"));
        QCOMPARE(c.name, QStringLiteral("Zur Post"));
        QCOMPARE(c.number, 105);
    }
    QCOMPARE(changes[0].field, QStringLiteral("Straße"));
    QCOMPARE(changes[0].oldValue, QStringLiteral("Markt 3"));
    QCOMPARE(changes[0].newValue, QStringLiteral("Markt 4"));
    QCOMPARE(changes[1].field, QStringLiteral("Ort"));
    QCOMPARE(changes[1].oldValue, QStringLiteral("Chemnitz"));
    QCOMPARE(changes[1].newValue, QStringLiteral("Karl-Marx-Stadt"));
}

void TestCsvRules::longDescriptionsAndPicturesAsFiles()
{
    const QString csv = m_work->filePath(QStringLiteral("long"));
    QVERIFY(copyFolder(dataDir + QStringLiteral("/source"), csv));
    const QString path = QDir(csv).filePath(transfer::addressFile);
    // Two descriptions that the dump writes as separate files: one with an embedded picture and
    // one of 40,000 characters.
    const QString picture = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Vor dem Bild\\par"
                                           "{\\pict\\pngblip\\picw1\\pich1 89504e470d0a1a0a}\\par Nach dem Bild\\par}");
    const QString longText = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard %1\\par Schluss\\par}")
                                 .arg(QString(40000, QLatin1Char('x')));
    QByteArray bytes = readAll(path);
    // Description is the seventeenth field, quoted because the RTF text contains semicolons. Rows
    // end in CR LF like the rest of the file.
    bytes += "201;Bildhaus;;;D;01099;Dresden;;;Club;;;;;;;\"" + picture.toUtf8() + "\"\r\n";
    bytes += "202;Langhaus;;;D;01099;Dresden;;;Club;;;;;;;\"" + longText.toUtf8() + "\"\r\n";
    QVERIFY(writeAll(path, bytes));
    // The five source addresses plus the two added rows.
    QCOMPARE(import(csv, m_db).addresses, 7);

    const QString dumped = m_work->filePath(QStringLiteral("dumped"));
    transfer::dumpDatabase(m_db, dumped);
    const QDir descriptions(QDir(dumped).filePath(transfer::descriptionFolder));
    // Only these two descriptions become files; each file is named after the address number, and
    // the address cell holds that file name instead of the text.
    QCOMPARE(descriptions.entryList(QDir::Files), (QStringList{"201.rtf", "202.rtf"}));
    // The picture RTF is plain ASCII, so its Latin-1 bytes are exactly the text written into the
    // CSV.
    QCOMPARE(readAll(descriptions.filePath(QStringLiteral("201.rtf"))), picture.toLatin1());
    const QByteArray cells = readAll(QDir(dumped).filePath(transfer::addressFile));
    QVERIFY(cells.contains(";201.rtf\r\n"));
    QVERIFY(cells.contains(";202.rtf\r\n"));

    // A word processor's reader sees the text of the file.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    // Without unrtf this check is skipped with a note rather than failing.
    if (unrtf.isEmpty()) {
        qInfo("unrtf is not installed: the description files are not read by a second program");
    } else {
        QProcess reader;
        reader.start(unrtf, {QStringLiteral("--text"), descriptions.filePath(QStringLiteral("202.rtf"))});
        QVERIFY(reader.waitForFinished(30000));
        QVERIFY(reader.readAllStandardOutput().contains("Schluss"));
    }

    // Read back from the files: the next dump is the same, byte for byte.
    const QString db2 = m_work->filePath(QStringLiteral("db2"));
    // The dumped folder, description files included, imports into a new database. Dumping that
    // again must match the first dump byte for byte, so the file form of descriptions reads back
    // without loss.
    QCOMPARE(import(dumped, db2).addresses, 7);
    const QString again = m_work->filePath(QStringLiteral("again"));
    transfer::dumpDatabase(db2, again);
    QCOMPARE(fileHashes(again), fileHashes(dumped));
}

QTEST_GUILESS_MAIN(TestCsvRules)
#include "tst_csvrules.moc"
