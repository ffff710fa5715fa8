// The transfer library in a program without widgets: a dry run and an
// import of a small CSV folder, and no Qt Widgets loaded for them.

#include "app/FilterSettings.h"
#include "app/IniFile.h"
#include "data/Session.h"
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

// A CSV folder `csv` in `dir` with one pub, postal code 01067.
void writeOnePub(const QDir &dir)
{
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
}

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
};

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
    QTest::addColumn<std::optional<FilterSettings>>("stored");
    QTest::addColumn<std::optional<FilterSettings>>("given");
    QTest::addColumn<int>("inFilter");

    const std::optional<FilterSettings> none;
    QTest::newRow("no settings at all") << none << none << 1;
    QTest::newRow("stored filter excludes") << std::optional(postalCodes(50000, 60000)) << none << 0;
    QTest::newRow("stored filter includes") << std::optional(postalCodes(1000, 2000)) << none << 1;
    QTest::newRow("given filter includes, stored excludes")
        << std::optional(postalCodes(50000, 60000)) << std::optional(postalCodes(1000, 2000)) << 1;
    QTest::newRow("given filter excludes, none stored") << none << std::optional(postalCodes(50000, 60000)) << 0;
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
    const QString programTables = dir.filePath(QStringLiteral("program")) + QLatin1Char('/');
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"), programTables);

    transfer::ImportOptions options;
    options.csvDirectory = dir.filePath(QStringLiteral("csv"));
    options.directory = db;
    options.filter = given;
    for (const bool dryRun : {true, false}) {
        options.dryRun = dryRun;
        QCOMPARE(transfer::importDatabase(options).inFilter, inFilter);
    }
    QCOMPARE(QFileInfo(data::Session::instance().tableFilePath(QStringLiteral("Tourbuch"), QStringLiteral("ADRE")))
                 .absolutePath(),
             QFileInfo(programTables).absolutePath());
}

QTEST_GUILESS_MAIN(TestTransferCore)
#include "tst_transfer_core.moc"
