// The transfer library in a program without widgets: a dry run and an
// import of a small CSV folder, and no Qt Widgets loaded for them.

#include "app/FilterSettings.h"
#include "app/IniFile.h"
#include "data/Session.h"
#include "transfer/CsvFile.h"
#include "transfer/Dump.h"
#include "transfer/Import.h"
#include "transfer/RtfScan.h"
#include "transfer/TransferFormat.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes the bytes to the path; a failed open or a short write fails the running test, though
// QVERIFY and QCOMPARE only return from this helper, so the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A CSV folder `csv` in `dir` with one pub, postal code 01067.
void writeOnePub(const QDir &dir)
{
    QVERIFY(dir.mkpath(QStringLiteral("csv")));
    const QString csv = dir.filePath(QStringLiteral("csv"));
    transfer::CsvWriter addresses(transfer::addressHeader());
    // QStringList(n) holds n empty strings, so every column not set below is written as an empty
    // field.
    QStringList row(transfer::AddressColumnCount);
    row[transfer::ColRef] = QStringLiteral("7");
    row[transfer::ColName] = QStringLiteral("Zur Linde");
    row[transfer::ColCountry] = QStringLiteral("D");
    // The leading zero stays in the text; the filter rows below treat it as 1067, which lies
    // inside 1000–2000 and outside 50000–60000.
    row[transfer::ColPostalCode] = QStringLiteral("01067");
    row[transfer::ColType] = QStringLiteral("Kneipe");
    addresses.add(row);
    writeFile(QDir(csv).filePath(transfer::addressFile), addresses.bytes());
    transfer::CsvWriter types(transfer::namedHeader());
    types.add({QStringLiteral("1"), QStringLiteral("Kneipe")});
    writeFile(QDir(csv).filePath(transfer::typeFile), types.bytes());
    // The remaining tables are written with only their header line, so each of them is present and
    // holds no rows.
    for (const QString &file :
         {transfer::regionFile, transfer::styleFile, transfer::venueTypeFile, transfer::labelFile})
        writeFile(QDir(csv).filePath(file), transfer::CsvWriter(transfer::namedHeader()).bytes());
    for (const QString &file : {transfer::studioFile, transfer::bandFile})
        writeFile(QDir(csv).filePath(file), transfer::CsvWriter(transfer::relatedHeader()).bytes());
}

// Returns settings restricted to postal codes from..to; a default-built FilterSettings means no
// restriction, which the "given all" row relies on.
FilterSettings postalCodes(int from, int to)
{
    FilterSettings settings;
    settings.allPLZ = false;
    settings.plzFrom = from;
    settings.plzTo = to;
    return settings;
}

} // namespace

class TestTransferCore : public QObject {
    Q_OBJECT

private slots:
    void importsWithoutWidgets();
    void marksWithGivenOrStoredFilter_data();
    void marksWithGivenOrStoredFilter();
    void quickScanAgreesWithFullScan_data();
    void quickScanAgreesWithFullScan();
};

// Runs the import twice on one CSV folder: the dry run must count the pub and leave no database
// folder, and the real run must write one that dumpDatabase reads back with the same single
// address.
void TestTransferCore::importsWithoutWidgets()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(work.path());
    writeOnePub(dir);

    transfer::ImportOptions options;
    options.csvDirectory = dir.filePath(QStringLiteral("csv"));
    options.directory = dir.filePath(QStringLiteral("db"));
    options.dryRun = true;
    QCOMPARE(transfer::importDatabase(options).addresses, 1);
    QVERIFY(!QFileInfo::exists(options.directory));

    options.dryRun = false;
    const transfer::ImportSummary summary = transfer::importDatabase(options);
    QCOMPARE(summary.addresses, 1);
    QCOMPARE(summary.inFilter, 1);
    const transfer::DumpResult dumped = transfer::dumpDatabase(options.directory,
                                                               dir.filePath(QStringLiteral("again")));
    QCOMPARE(dumped.addresses, 1);

    // On Linux /proc/self/maps lists every file mapped into this process, so any library loaded so
    // far, also by the import and dump above, appears there by name.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray loaded = maps.readAll();
    QVERIFY2(!loaded.contains("libQt6Widgets"), "Qt Widgets is loaded into a program that links only the transfer");
}

// The caller's filter wins over the one in the settings file; without one
// the file's filter marks the new tables. Either way the program's own
// database name keeps its directory.
void TestTransferCore::marksWithGivenOrStoredFilter_data()
{
    // stored is written into the target database's settings file before the import, given goes
    // into ImportOptions::filter, and inFilter is how many of the one pub the filter keeps.
    QTest::addColumn<std::optional<FilterSettings>>("stored");
    QTest::addColumn<std::optional<FilterSettings>>("given");
    QTest::addColumn<int>("inFilter");

    const std::optional<FilterSettings> none;
    QTest::newRow("no settings at all") << none << none << 1;
    // 01067 read as 1067 falls outside 50000–60000, so nothing is marked.
    QTest::newRow("stored filter excludes") << std::optional(postalCodes(50000, 60000)) << none << 0;
    QTest::newRow("stored filter includes") << std::optional(postalCodes(1000, 2000)) << none << 1;
    QTest::newRow("given filter includes, stored excludes")
        << std::optional(postalCodes(50000, 60000)) << std::optional(postalCodes(1000, 2000)) << 1;
    QTest::newRow("given filter excludes, none stored") << none << std::optional(postalCodes(50000, 60000)) << 0;
    // A default FilterSettings passed by the caller still replaces the stored range, so the pub is
    // kept.
    QTest::newRow("given all, stored excludes")
        << std::optional(postalCodes(50000, 60000)) << std::optional(FilterSettings{}) << 1;
}

void TestTransferCore::marksWithGivenOrStoredFilter()
{
    QFETCH(std::optional<FilterSettings>, stored);
    QFETCH(std::optional<FilterSettings>, given);
    QFETCH(int, inFilter);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(work.path());
    writeOnePub(dir);
    QVERIFY(dir.mkpath(QStringLiteral("db")));
    const QString db = dir.filePath(QStringLiteral("db"));
    if (stored) {
        IniBatch ini(settingsFileIn(db));
        writeFilterSettings(ini, *stored);
        ini.commit();
    }
    // The session's Tourbuch alias points at a folder apart from the import target; the trailing
    // slash makes it a directory path.
    const QString programTables = dir.filePath(QStringLiteral("program")) + QLatin1Char('/');
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"), programTables);

    transfer::ImportOptions options;
    options.csvDirectory = dir.filePath(QStringLiteral("csv"));
    options.directory = db;
    options.filter = given;
    // The dry run comes first and the real import second; both must report the same number of
    // marked addresses.
    for (const bool dryRun : {true, false}) {
        options.dryRun = dryRun;
        QCOMPARE(transfer::importDatabase(options).inFilter, inFilter);
    }
    // The ADRE table of the Tourbuch alias must still resolve inside programTables and not inside
    // db.
    QCOMPARE(QFileInfo(data::Session::instance().tableFilePath(QStringLiteral("Tourbuch"), QStringLiteral("ADRE")))
                 .absolutePath(),
             QFileInfo(programTables).absolutePath());
}

// The import checks every description without building its text: that
// check must find what the full reading finds, picture data and all.
void TestTransferCore::quickScanAgreesWithFullScan_data()
{
    // complete means the braces balance, nothing follows the last one, and every escape and all
    // picture data are whole and valid, as the rows below show.
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("picture");
    QTest::newRow("text") << QStringLiteral("{\\rtf1\\ansi {\\b Zur} Linde\\par \\{x\\}}") << true << false;
    QTest::newRow("picture") << QStringLiteral("{\\rtf1 a{\\pict\\pngblip 89504e47\r\n0d0a 1A0a}b}") << true << true;
    QTest::newRow("cut in a picture") << QStringLiteral("{\\rtf1 a{\\pict\\pngblip 89504e470d") << false << true;
    QTest::newRow("no data in a picture") << QStringLiteral("{\\rtf1{\\pict 89z0}}") << false << true;
    QTest::newRow("bad data after a control word")
        << QStringLiteral("{\\rtf1{\\pict\\picw10 89\\pich5 x}}") << false << true;
    // \bin4 takes the next four characters }{x{ as raw data, so their braces don't count and the
    // final }} closes the picture and the document.
    QTest::newRow("binary data with braces") << QStringLiteral("{\\rtf1{\\pict\\bin4 }{x{}}") << true << true;
    QTest::newRow("unicode skip before a picture")
        << QStringLiteral("{\\rtf1\\uc2\\u8364 ?{\\pict ab}}") << true << true;
    QTest::newRow("text after the end") << QStringLiteral("{\\rtf1 a} b") << false << false;
    QTest::newRow("closed twice") << QStringLiteral("{\\rtf1 a}}") << false << false;
    QTest::newRow("cut hex escape") << QStringLiteral("{\\rtf1 a\\'e") << false << false;
    QTest::newRow("group left open") << QStringLiteral("{\\rtf1 {\\i a}{\\b b") << false << false;
}

// Scans each sample with the second argument false and then true; both scans must agree on
// completeness, fault and picture, and the quick one returns no plain text.
void TestTransferCore::quickScanAgreesWithFullScan()
{
    QFETCH(QString, rtf);
    QFETCH(bool, complete);
    QFETCH(bool, picture);
    const transfer::RtfScan quick = transfer::scanRtf(rtf, false);
    const transfer::RtfScan full = transfer::scanRtf(rtf, true);
    QCOMPARE(quick.complete, complete);
    QCOMPARE(full.complete, complete);
    QCOMPARE(quick.fault, full.fault);
    QCOMPARE(quick.hasPicture, picture);
    QCOMPARE(full.hasPicture, picture);
    QVERIFY(quick.plainText.isEmpty());
}


QTEST_GUILESS_MAIN(TestTransferCore)
#include "tst_transfer_core.moc"
