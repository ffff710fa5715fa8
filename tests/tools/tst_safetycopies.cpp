// Safety copies on real table files: the daily copy after a run that
// changed a table, the seven kept of each kind, a full disk that skips the
// copy and says so at the next start, and restoring the copy the damage
// message names.

#include "SmallFilesystem.h"
#include "TableFiles.h"
#include "ToolRun.h"

#include "data/DatabaseError.h"
#include "data/SafetyCopy.h"
#include "data/Session.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using data::SafetyCopy;

// One demo directory with 12 addresses is built for the whole run. Each test copies it into its
// own temporary directory, so changes, copies and notices of one test cannot reach another.
class TestSafetyCopies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_base.isValid());
        m_demo = m_base.filePath(QStringLiteral("demo"));
        QCOMPARE(runTourbuchDb({"demo", m_demo, "--addresses", "12"}).exitCode, 0);
    }

    void dailyCopyOncePerDayAfterAChange()
    {
        QTemporaryDir work;
        QVERIFY(copyTree(m_demo, work.path()));
        const QDir dir(work.path());
        // A run that wrote nothing makes no copy.
        SafetyCopy::afterRun(dir, QDateTime::currentDateTime().addSecs(60));
        QVERIFY(SafetyCopy::list(dir).isEmpty());
        // Five seconds back, so the update below falls after the run's start.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-5);
        sqlOnTable(work.path(), "NOTE", "UPDATE NOTE SET NOTE_MEMO = 'geändert'");
        SafetyCopy::afterRun(dir, started);
        QCOMPARE(SafetyCopy::list(dir).size(), 1);
        const SafetyCopy::Copy copy = SafetyCopy::list(dir).first();
        QCOMPARE(copy.kind, SafetyCopy::Kind::Daily);
        // The copy holds the changed memo, so it was taken after the change and not before it.
        QCOMPARE(sqlOnTable(copy.path, "NOTE", "SELECT min(NOTE_MEMO) FROM NOTE"), QStringLiteral("geändert"));
        // All 12 table files of the demo are in the copy.
        QCOMPARE(QDir(copy.path).entryList({QStringLiteral("*.FFD")}, QDir::Files).size(), 12);
        // The same day again: no second copy.
        SafetyCopy::afterRun(dir, started);
        QCOMPARE(SafetyCopy::list(dir).size(), 1);
        // A copy that succeeded leaves no notice for the next start.
        QVERIFY(SafetyCopy::takeNotice(dir).isEmpty());
        // Nothing half-made beside it.
        QCOMPARE(QDir(dir.filePath(SafetyCopy::folderName()))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{copy.name});
    }

    // Nine daily copies on consecutive days and three before-import copies. Only the newest seven
    // dailies remain, 01-03 to 01-09, listed newest first. The three import copies stay under the
    // limit of seven and are all kept.
    void sevenOfEachKindKept()
    {
        QTemporaryDir work;
        QVERIFY(copyTree(m_demo, work.path()));
        const QDir dir(work.path());
        // A fixed date keeps the copy names predictable, e.g. "2026-01-09_120000" for day 8.
        const QDateTime start(QDate(2026, 1, 1), QTime(12, 0));
        for (int day = 0; day < 9; ++day)
            SafetyCopy::make(dir, SafetyCopy::Kind::Daily, start.addDays(day));
        for (int day = 0; day < 3; ++day)
            SafetyCopy::make(dir, SafetyCopy::Kind::BeforeImport, start.addDays(day).addSecs(1));
        const QList<SafetyCopy::Copy> copies = SafetyCopy::list(dir);
        QStringList daily, beforeImport;
        for (const SafetyCopy::Copy &copy : copies)
            (copy.kind == SafetyCopy::Kind::Daily ? daily : beforeImport) << copy.name;
        QCOMPARE(daily.size(), 7);
        QCOMPARE(daily.first(), QStringLiteral("2026-01-09_120000"));
        QCOMPARE(daily.last(), QStringLiteral("2026-01-03_120000"));
        QCOMPARE(beforeImport.size(), 3);
        QCOMPARE(SafetyCopy::newest(dir)->name, QStringLiteral("2026-01-09_120000"));
        // check lists them all, newest first.
        const ToolRun check = runTourbuchDb({"check", work.path()});
        QCOMPARE(check.exitCode, 0);
        QVERIFY2(check.out.contains(QStringLiteral("  2026-01-09_120000  täglich\n")), qPrintable(check.out));
        QVERIFY2(check.out.contains(QStringLiteral("  Einlesen_2026-01-03_120001  vor dem Einlesen\n")),
                 qPrintable(check.out));
        // The check output lists the copies newest first.
        QVERIFY(check.out.indexOf(QStringLiteral("2026-01-09")) < check.out.indexOf(QStringLiteral("2026-01-08")));
    }

    void fullDiskSkipsWithANoticeAtNextStart()
    {
        SmallFilesystem fs(2048, 256);
        // Without the privileges needed to mount the small file system, the test is skipped.
        if (!fs.available())
            QSKIP("a small file system needs root");
        QVERIFY(copyTree(m_demo, fs.path()));
        const QDir dir(fs.path());
        const QDateTime started = QDateTime::currentDateTime().addSecs(-5);
        sqlOnTable(fs.path(), "NOTE", "UPDATE NOTE SET NOTE_MEMO = 'geändert'");
        // The disk is filled only after the table update, so the run has a change to copy but no
        // room to copy it.
        fs.fillSpace();
        SafetyCopy::afterRun(dir, started);
        QVERIFY(SafetyCopy::list(dir).isEmpty());
        const QString notice = SafetyCopy::takeNotice(dir);
        QVERIFY2(notice.contains(QStringLiteral("übersprungen")), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("Datenträger ist voll")), qPrintable(notice));
        // takeNotice hands the notice out once: a second call returns nothing.
        QVERIFY(SafetyCopy::takeNotice(dir).isEmpty());
        // The failed copy leaves no partial folder behind.
        QCOMPARE(QDir(dir.filePath(SafetyCopy::folderName()))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The damage message ends with a restore command that names the directory in quotes and the
    // newest copy. A wrong copy name is refused with exit 1, lists the copies there are and
    // changes nothing, as ADRE stays empty. The named copy then brings back both emptied tables.
    void restoreTheCopyTheDamageMessageNames()
    {
        QTemporaryDir work;
        QVERIFY(copyTree(m_demo, work.path()));
        const QDir dir(work.path());
        const QString names = sqlOnTable(work.path(), "ADRE", "SELECT group_concat(ADRE_NAME) FROM ADRE");
        // The copy is made before the tables are emptied, so it still holds every address.
        SafetyCopy::make(dir, SafetyCopy::Kind::Daily);
        sqlOnTable(work.path(), "ADRE", "DELETE FROM ADRE");
        sqlOnTable(work.path(), "ATYP", "DELETE FROM ATYP");

        const QString message = data::damagedTableMessage(QStringLiteral("ADRE"),
                                                          dir.filePath(QStringLiteral("ADRE.FFD")), "x");
        const QRegularExpressionMatch command =
            QRegularExpression(QStringLiteral("tourbuch-db restore \"([^\"]+)\" (\\S+)$")).match(message);
        QVERIFY2(command.hasMatch(), qPrintable(message));
        QVERIFY2(message.contains(SafetyCopy::newest(dir)->name), qPrintable(message));

        const ToolRun wrong = runTourbuchDb({"restore", command.captured(1), "1999-01-01_000000"});
        QCOMPARE(wrong.exitCode, 1);
        QVERIFY2(wrong.err.contains(QStringLiteral("vorhanden sind: ") + command.captured(2)), qPrintable(wrong.err));
        QCOMPARE(sqlOnTable(work.path(), "ADRE", "SELECT count(*) FROM ADRE"), QStringLiteral("0"));

        const ToolRun run = runTourbuchDb({"restore", command.captured(1), command.captured(2)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("wurde zurückgespielt")), qPrintable(run.out));
        QCOMPARE(sqlOnTable(work.path(), "ADRE", "SELECT group_concat(ADRE_NAME) FROM ADRE"), names);
        QVERIFY(sqlOnTable(work.path(), "ATYP", "SELECT count(*) FROM ATYP").toInt() > 0);
        QCOMPARE(runTourbuchDb({"check", work.path()}).exitCode, 0);
        // The restore leaves no work folder with the import prefix in the directory.
        QCOMPARE(dir.entryList({QStringLiteral(".tourbuch-import-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    void noCopyYetSaysSo()
    {
        QTemporaryDir work;
        // An empty directory has no copies, so the message says there is no backup yet instead of
        // naming a restore command.
        const QString message = data::damagedTableMessage(QStringLiteral("ADRE"), work.filePath("ADRE.FFD"), "x");
        QVERIFY2(message.contains(QStringLiteral("noch keine Sicherung")), qPrintable(message));
    }

private:
    // Owns the demo directory for the whole run.
    QTemporaryDir m_base;
    QString m_demo;
};

QTEST_GUILESS_MAIN(TestSafetyCopies)
#include "tst_safetycopies.moc"
