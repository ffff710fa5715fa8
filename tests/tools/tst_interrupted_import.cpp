// An import stopped at each step of replacing the table files, as a kill
// would stop it: whoever opens the directory next (the program's start,
// tourbuch-db check, a second import) finds all old tables or all new
// ones, says which, and leaves no work folder behind.

#include "transfer/CsvFile.h"
#include "transfer/Import.h"
#include "TableFiles.h"
#include "ToolRun.h"

#include "app/Startup.h"
#include "data/DirectoryLock.h"
#include "data/TableSwap.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>

namespace {

struct Killed {};

// Every file of the directory itself (work folders aside), by its bytes.
std::map<QString, QByteArray> tableHashes(const QString &dir)
{
    std::map<QString, QByteArray> hashes;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.filePath());
        file.open(QIODevice::ReadOnly);
        hashes[info.fileName()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    return hashes;
}

// Which address each number and each region link belongs to: a mix of old
// and new files shows here as addresses linked to their neighbours' regions.
QString content(const QString &dir)
{
    return sqlOnTable(dir, "ADRE",
                      "SELECT group_concat(ADRE_ID || ':' || ADRE_NAME, '|') FROM "
                      "(SELECT * FROM ADRE ORDER BY ADRE_ID)")
           + QLatin1Char('#')
           + sqlOnTable(dir, "ADRA",
                        "SELECT group_concat(ADRE_ID || ':' || RAUM_ID, '|') FROM "
                        "(SELECT * FROM ADRA ORDER BY ADRE_ID, RAUM_ID)");
}

QStringList workFolders(const QString &dir)
{
    return QDir(dir).entryList({data::TableSwap::workFolderPrefix() + QLatin1Char('*')},
                               QDir::AllEntries | QDir::Hidden);
}

// Some thirty imports with their syncs to the disk: in memory where the
// system offers a file system there, the renames and syncs are the same calls.
QString scratchBase()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable()
               ? QStringLiteral("/dev/shm/tourbuch-test-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/tourbuch-test-XXXXXX");
}

transfer::ImportSummary import(const QString &csv, const QString &dir)
{
    transfer::ImportOptions options;
    options.csvDirectory = csv;
    options.directory = dir;
    return transfer::importDatabase(options);
}

} // namespace

class TestInterruptedImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { data::TableSwap::setStepHook({}); }
    void everyStepEndsAllOldOrAllNew();
    void startDuringAnImportSaysSo();

private:
    QTemporaryDir m_base{scratchBase()};
    QString m_old, m_csv, m_new;
    std::map<QString, QByteArray> m_oldFiles, m_newFiles;
};

void TestInterruptedImport::initTestCase()
{
    QVERIFY(m_base.isValid());
    m_old = m_base.filePath(QStringLiteral("old"));
    m_csv = m_base.filePath(QStringLiteral("csv"));
    m_new = m_base.filePath(QStringLiteral("new"));
    QCOMPARE(runTourbuchDb({"demo", m_old, "--addresses", "24"}).exitCode, 0);
    QCOMPARE(runTourbuchDb({"dump", m_old, m_csv}).exitCode, 0);
    // A first name in the alphabet renumbers every address.
    const QString path = QDir(m_csv).filePath(QStringLiteral("adressen.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    std::vector<transfer::InputError> errors;
    const transfer::CsvContent sheet = transfer::parseCsv(file.readAll(), path, errors);
    file.close();
    QVERIFY(errors.empty());
    transfer::CsvWriter writer(sheet.header);
    QStringList first = sheet.records.front().fields;
    first[sheet.header.indexOf(QStringLiteral("Name"))] = QStringLiteral("AAA Anfangsbühne");
    first[sheet.header.indexOf(QStringLiteral("Referenz"))].clear();
    first[sheet.header.indexOf(QStringLiteral("Beschreibung"))].clear();
    writer.add(first);
    for (const auto &record : sheet.records)
        writer.add(record.fields);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(writer.bytes());
    file.close();

    m_oldFiles = tableHashes(m_old);
    QVERIFY(copyTree(m_old, m_new));
    QCOMPARE(import(m_csv, m_new).added, 1);
    m_newFiles = tableHashes(m_new);
    QVERIFY(content(m_new) != content(m_old));
}

void TestInterruptedImport::everyStepEndsAllOldOrAllNew()
{
    int step = 0;
    int sawOld = 0, sawNew = 0;
    for (;; ++step) {
        QTemporaryDir work(scratchBase());
        const QString stopped = work.filePath(QStringLiteral("stopped"));
        QVERIFY(copyTree(m_old, stopped));
        data::TableSwap::setStepHook([step](int at) {
            if (at == step)
                throw Killed();
        });
        bool killed = false;
        try {
            import(m_csv, stopped);
        } catch (const Killed &) {
            killed = true;
        }
        data::TableSwap::setStepHook({});
        if (!killed)
            break;
        QCOMPARE(workFolders(stopped).size(), 1);
        const QString atStart = work.filePath(QStringLiteral("start"));
        const QString atCheck = work.filePath(QStringLiteral("check"));
        const QString atImport = work.filePath(QStringLiteral("import"));
        for (const QString &copy : {atStart, atCheck, atImport})
            QVERIFY(copyTree(stopped, copy));

        const QString context = QStringLiteral("step %1").arg(step);
        QString said;
        {
            data::DirectoryLock lock(atStart);
            said = Startup::lockProgramDirectory(lock);
        }
        QVERIFY2(said.contains(QStringLiteral("abgebrochenes Einlesen")), qPrintable(context));
        const ToolRun check = runTourbuchDb({"check", atCheck});
        QVERIFY2(check.exitCode == 0, qPrintable(context + check.out + check.err));
        QVERIFY2(check.out.startsWith(said + QLatin1Char('\n')), qPrintable(context + check.out));
        QVERIFY2(check.out.contains(QStringLiteral("Keine Fehler gefunden")), qPrintable(context));

        for (const QString &dir : {atStart, atCheck}) {
            QVERIFY2(workFolders(dir).isEmpty(), qPrintable(context));
            const auto files = tableHashes(dir);
            QVERIFY2(files == m_oldFiles || files == m_newFiles, qPrintable(context));
            (files == m_oldFiles ? sawOld : sawNew) += 1;
        }
        QCOMPARE(tableHashes(atStart) == m_oldFiles,
                 said.contains(QStringLiteral("rückgängig")) || said.contains(QStringLiteral("nichts ersetzt")));

        const transfer::ImportSummary again = import(m_csv, atImport);
        QCOMPARE(again.interruptedImport, said);
        QVERIFY2(workFolders(atImport).isEmpty(), qPrintable(context));
        QCOMPARE(content(atImport), content(m_new));
    }
    // Every rename of the twelve tables and the import record was a step.
    QVERIFY2(step > 2 * 12, qPrintable(QString::number(step)));
    QVERIFY(sawOld > 0 && sawNew > 0);
}

// A program started while tourbuch-db import holds the directory is told
// that an import runs, not that another Tourbuch uses it.
void TestInterruptedImport::startDuringAnImportSaysSo()
{
    QTemporaryDir work(scratchBase());
    QVERIFY(copyTree(m_old, work.path()));
    data::DirectoryLock importing(work.path());
    QCOMPARE(importing.tryLock(), data::DirectoryLock::State::Locked);
    QVERIFY(QDir(work.path()).mkdir(data::TableSwap::workFolderPrefix() + QStringLiteral("abc123")));
    data::DirectoryLock program(work.path());
    QString refused;
    try {
        Startup::lockProgramDirectory(program);
    } catch (const Startup::DirectoryInUse &e) {
        refused = e.message();
    }
    QCOMPARE(refused, data::DirectoryLock::importRunningMessage());
    QVERIFY(refused.contains(QStringLiteral("eingelesen")));
    // Nothing of the import's is touched meanwhile.
    QCOMPARE(workFolders(work.path()).size(), 1);
    const ToolRun check = runTourbuchDb({"check", work.path()});
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(check.err.contains(QStringLiteral("werden gerade Tabellen eingelesen")), qPrintable(check.err));
}

QTEST_MAIN(TestInterruptedImport)
#include "tst_interrupted_import.moc"
