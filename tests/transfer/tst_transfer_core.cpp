// The transfer library in a program without widgets: a dry run and an
// import of a small CSV folder, and no Qt Widgets loaded for them.

#include "transfer/CsvFile.h"
#include "transfer/Dump.h"
#include "transfer/Import.h"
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
#include "tst_transfer_core.moc"
