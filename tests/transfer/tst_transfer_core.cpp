// The transfer library in a program without widgets: a dry run and an
// import of a small CSV folder, and no Qt Widgets loaded for them.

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

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestTransferCore : public QObject {
    Q_OBJECT

private slots:
    void importsWithoutWidgets();
    void quickScanAgreesWithFullScan_data();
    void quickScanAgreesWithFullScan();
};

void TestTransferCore::importsWithoutWidgets()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(work.path());
    QVERIFY(dir.mkpath(QStringLiteral("csv")));
    const QString csv = dir.filePath(QStringLiteral("csv"));
    transfer::CsvWriter addresses(transfer::addressHeader());
    QStringList row(transfer::AddressColumnCount);
    row[transfer::ColRef] = QStringLiteral("7");
    row[transfer::ColName] = QStringLiteral("Zur Linde");
    row[transfer::ColCountry] = QStringLiteral("D");
    row[transfer::ColPostalCode] = QStringLiteral("01067");
    row[transfer::ColType] = QStringLiteral("Kneipe");
    addresses.add(row);
    writeFile(QDir(csv).filePath(transfer::addressFile), addresses.bytes());
    transfer::CsvWriter types(transfer::namedHeader());
    types.add({QStringLiteral("1"), QStringLiteral("Kneipe")});
    writeFile(QDir(csv).filePath(transfer::typeFile), types.bytes());
    for (const QString &file :
         {transfer::regionFile, transfer::styleFile, transfer::venueTypeFile, transfer::labelFile})
        writeFile(QDir(csv).filePath(file), transfer::CsvWriter(transfer::namedHeader()).bytes());
    for (const QString &file : {transfer::studioFile, transfer::bandFile})
        writeFile(QDir(csv).filePath(file), transfer::CsvWriter(transfer::relatedHeader()).bytes());

    transfer::ImportOptions options;
    options.csvDirectory = csv;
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

    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray loaded = maps.readAll();
    QVERIFY2(!loaded.contains("libQt6Widgets"), "Qt Widgets is loaded into a program that links only the transfer");
}

QTEST_GUILESS_MAIN(TestTransferCore)
// The import checks every description without building its text: that
// check must find what the full reading finds, picture data and all.
void TestTransferCore::quickScanAgreesWithFullScan_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("picture");
    QTest::newRow("text") << QStringLiteral("{\\rtf1\\ansi {\\b Zur} Linde\\par \\{x\\}}") << true << false;
    QTest::newRow("picture") << QStringLiteral("{\\rtf1 a{\\pict\\pngblip 89504e47\r\n0d0a 1A0a}b}") << true << true;
    QTest::newRow("cut in a picture") << QStringLiteral("{\\rtf1 a{\\pict\\pngblip 89504e470d") << false << true;
    QTest::newRow("no data in a picture") << QStringLiteral("{\\rtf1{\\pict 89z0}}") << false << true;
    QTest::newRow("bad data after a control word")
        << QStringLiteral("{\\rtf1{\\pict\\picw10 89\\pich5 x}}") << false << true;
    QTest::newRow("binary data with braces") << QStringLiteral("{\\rtf1{\\pict\\bin4 }{x{}}") << true << true;
    QTest::newRow("unicode skip before a picture")
        << QStringLiteral("{\\rtf1\\uc2\\u8364 ?{\\pict ab}}") << true << true;
    QTest::newRow("text after the end") << QStringLiteral("{\\rtf1 a} b") << false << false;
    QTest::newRow("closed twice") << QStringLiteral("{\\rtf1 a}}") << false << false;
    QTest::newRow("cut hex escape") << QStringLiteral("{\\rtf1 a\\'e") << false << false;
    QTest::newRow("group left open") << QStringLiteral("{\\rtf1 {\\i a}{\\b b") << false << false;
}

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

#include "tst_transfer_core.moc"
