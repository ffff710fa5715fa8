// tourbuch-db search as the user runs it, over a demo database.

#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// search writes this index into the database directory.
const QString IndexFile = QStringLiteral("Tourbuch.idx");

QStringList lines(const QString &out)
{
    // Skipping empty parts drops the piece after the final newline, and empty output gives an
    // empty list.
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The 300-address demo is made once in initTestCase and shared by the search tests. The tests that
// damage tables or import build their own directories.
class TestSearchCommand : public QObject {
    Q_OBJECT

    QTemporaryDir demo;
    QString dir() const { return demo.path(); }

private slots:
    void initTestCase()
    {
        const ToolRun made = runTourbuchDb(
            {QStringLiteral("demo"), dir(), QStringLiteral("--addresses"), QStringLiteral("300")});
        QCOMPARE(made.exitCode, 0);
    }

    void hitsBestFirst()
    {
        // Each hit is one line of three tab-separated fields: a non-negative number, a non-empty
        // second field, and a third naming where the words matched (Beschreibung, Name or Notiz).
        // By default there are at most 50 hits.
        const ToolRun run = runTourbuchDb({QStringLiteral("search"), dir(), QStringLiteral("Biergarten")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        const QStringList hits = lines(run.out);
        QVERIFY(!hits.isEmpty());
        QVERIFY(hits.size() <= 50);
        for (const QString &line : hits) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            QCOMPARE(fields.size(), 3);
            bool number = false;
            QVERIFY(fields[0].toInt(&number) >= 0 && number);
            QVERIFY(!fields[1].isEmpty());
            QVERIFY2(fields[2].contains(QStringLiteral("Beschreibung")) || fields[2].contains(QStringLiteral("Name"))
                         || fields[2].contains(QStringLiteral("Notiz")),
                     qPrintable(line));
        }
        // The first search creates the index file.
        QVERIFY(QFile::exists(QDir(dir()).filePath(IndexFile)));
        // The same words in other spellings find the same addresses.
        QCOMPARE(runTourbuchDb({QStringLiteral("search"), dir(), QStringLiteral("BIERGÄRTEN")}).out,
                 runTourbuchDb({QStringLiteral("search"), dir(), QStringLiteral("biergaerten")}).out);
    }

    // --limit 0 means no limit. The default output is the first 50 lines of the unlimited output,
    // so the order does not depend on the limit. --limit is also accepted before the directory.
    void limit()
    {
        const ToolRun all = runTourbuchDb({QStringLiteral("search"), dir(), QStringLiteral("konzert"),
                                           QStringLiteral("--limit"), QStringLiteral("0")});
        QCOMPARE(all.exitCode, 0);
        QVERIFY(lines(all.out).size() > 50);
        const ToolRun standard = runTourbuchDb({QStringLiteral("search"), dir(), QStringLiteral("konzert")});
        QCOMPARE(lines(standard.out), lines(all.out).mid(0, 50));
        const ToolRun two = runTourbuchDb({QStringLiteral("search"), QStringLiteral("--limit"), QStringLiteral("2"),
                                           dir(), QStringLiteral("konzert")});
        QCOMPARE(lines(two.out), lines(all.out).mid(0, 2));
    }

    void nothingFound()
    {
        // An unknown word and the two-letter "ab" both end with exit 0 and nothing on either
        // stream: finding nothing is not an error.
        for (const QString &words : {QStringLiteral("Hallenbadxyz"), QStringLiteral("ab")}) {
            const ToolRun run = runTourbuchDb({QStringLiteral("search"), dir(), words});
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out, QString());
            QCOMPARE(run.err, QString());
        }
    }

    // In these rows the message must be the start of standard error.
    void errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such directory") << QStringList{"search", "/nicht/da", "Club"} << 1
                                           << "Fehler: Das Verzeichnis \"/nicht/da\" gibt es nicht.";
        QTest::newRow("no words") << QStringList{"search", "."} << 2 << "Fehler: Die Suchwörter fehlen.";
        QTest::newRow("no directory") << QStringList{"search"} << 2 << "Fehler: Das Verzeichnis fehlt.";
        QTest::newRow("bad limit") << QStringList{"search", ".", "Club", "--limit", "-1"} << 2
                                   << "Fehler: --limit braucht eine Zahl ab 0.";
        QTest::newRow("unknown option") << QStringList{"search", ".", "Club", "--fast"} << 2
                                        << "Fehler: Unbekannte Angabe \"--fast\".";
    }
    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const ToolRun run = runTourbuchDb(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
        // On an error, nothing is printed as a hit.
        QCOMPARE(run.out, QString());
    }

    // A missing NOTE.FFD is named as a missing table file. Then, with NOTE still missing and ADRE
    // filled with 4096 bytes of 'x', the error begins "Die Datei". Both cases exit 1.
    void damagedOrMissingTables()
    {
        QTemporaryDir broken;
        QCOMPARE(
            runTourbuchDb({QStringLiteral("demo"), broken.path(), QStringLiteral("--addresses"), QStringLiteral("5")})
                .exitCode,
            0);
        QFile::remove(QDir(broken.path()).filePath(QStringLiteral("NOTE.FFD")));
        ToolRun run = runTourbuchDb({QStringLiteral("search"), broken.path(), QStringLiteral("Club")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("Fehler: Die Tabellendatei")), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("fehlt")));

        QFile adre(QDir(broken.path()).filePath(QStringLiteral("ADRE.FFD")));
        QVERIFY(adre.open(QIODevice::WriteOnly | QIODevice::Truncate));
        adre.write(QByteArray(4096, 'x'));
        adre.close();
        run = runTourbuchDb({QStringLiteral("search"), broken.path(), QStringLiteral("Club")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith(QStringLiteral("Fehler: Die Datei")), qPrintable(run.err));
        QCOMPARE(run.out, QString());
    }

    // The index is no table: check passes a directory with it and without;
    // a damaged one is made again without a word.
    void indexFileAndCheck()
    {
        // Uses the shared demo, whose index exists from the earlier searches or is made by the
        // first search here.
        const QString index = QDir(dir()).filePath(IndexFile);
        const QStringList query{QStringLiteral("search"), dir(), QStringLiteral("open"), QStringLiteral("air")};
        const QString expected = runTourbuchDb(query).out;
        QVERIFY(!expected.isEmpty());
        QVERIFY(QFile::exists(index));
        QCOMPARE(runTourbuchDb({QStringLiteral("check"), dir()}).exitCode, 0);

        QFile file(index);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Overwrites 8192 bytes from offset 512 with zeros. The next search must give the same
        // hits with an empty standard error.
        file.seek(512);
        file.write(QByteArray(8192, '\0'));
        file.close();
        ToolRun run = runTourbuchDb(query);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, expected);

        // check passes without the index too, and the next search builds it again with the same
        // result.
        QVERIFY(QFile::remove(index));
        QCOMPARE(runTourbuchDb({QStringLiteral("check"), dir()}).exitCode, 0);
        run = runTourbuchDb(query);
        QCOMPARE(run.out, expected);
    }

    // An import replaces the tables: the index of the old ones goes.
    void importDropsTheOldIndex()
    {
        QTemporaryDir work;
        const QString db = QDir(work.path()).filePath(QStringLiteral("db"));
        const QString csv = QDir(work.path()).filePath(QStringLiteral("csv"));
        QCOMPARE(
            runTourbuchDb({QStringLiteral("demo"), db, QStringLiteral("--addresses"), QStringLiteral("20")}).exitCode,
            0);
        // This search creates the index for the old tables.
        QCOMPARE(runTourbuchDb({QStringLiteral("search"), db, QStringLiteral("konzert")}).exitCode, 0);
        QVERIFY(QFile::exists(QDir(db).filePath(IndexFile)));
        QCOMPARE(runTourbuchDb({QStringLiteral("dump"), db, csv}).exitCode, 0);
        // Dumping to CSV and importing it back replaces the tables, and the index must go with
        // them.
        QCOMPARE(runTourbuchDb({QStringLiteral("import"), csv, db}).exitCode, 0);
        QVERIFY(!QFile::exists(QDir(db).filePath(IndexFile)));
        // Searching after the import still finds hits.
        QVERIFY(!runTourbuchDb({QStringLiteral("search"), db, QStringLiteral("konzert")}).out.isEmpty());
    }
};

// QTEST_MAIN creates the application object and runs every slot in order.
QTEST_MAIN(TestSearchCommand)
#include "tst_searchcommand.moc"
