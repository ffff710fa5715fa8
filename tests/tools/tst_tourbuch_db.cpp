// tourbuch-db run as the user runs it: demo databases in temporary
// directories, read back through SQLite, and checks of damaged copies.

#include "ToolRun.h"
#include "richtext/DocumentFile.h"
#include "richtext/ResourcePolicy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <sqlite3.h>

namespace {

// The twelve table files of a database, one TABLE.FFD each. dump walks them in this order, so its
// text lists tables in this order. copyOfDemo copies exactly these files and nothing else.
const QStringList tableNames = {"ADRE", "ATYP", "RAUM", "STIL", "LOKA", "ADRA",
                                "ADST", "ADLO", "NOTE", "STUD", "BAND", "LABE"};

// Every test that starts the tool with arguments goes through this one function, apart from
// quietWithoutRuntimeDirectory, which needs its own environment.
ToolRun runTool(const QStringList &arguments)
{
    return runTourbuchDb(arguments);
}

using Rows = QList<QStringList>;

// Every value as text; NULL as "<null>", blobs as a hash, so rows compare.
Rows query(const QString &dir, const QString &table, const QString &sql)
{
    // The table file is opened read-only, so a query can never change the data a later dump
    // compares. If the file cannot be opened, the caller gets an empty list and a warning instead
    // of a failure.
    Rows rows;
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(table + QStringLiteral(".FFD")));
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite may hand back a connection handle even when the open fails, so it is closed on
        // this path too.
        sqlite3_close(db);
        qWarning("cannot open %s", path.constData());
        return rows;
    }
    sqlite3_stmt *stmt = nullptr;
    // When prepare fails, stmt stays null, the loop below is skipped and no rows come back. A
    // broken query therefore shows up as an empty result plus a warning.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                row << QStringLiteral("<null>");
                break;
            // A blob becomes "<blob " plus its SHA-1 in hex plus ">". Two rows with the same
            // picture then give the same text without raw bytes in the dump.
            case SQLITE_BLOB: {
                const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                       sqlite3_column_bytes(stmt, c));
                row << QStringLiteral("<blob %1>")
                           .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
                break;
            }
            // Integers and floats are read through SQLite's text conversion, so an integer 42
            // becomes "42" and compares as a string.
            default:
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
            }
        }
        rows << row;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Returns the first column of the first result row as raw bytes. The array stays empty when
// prepare fails or the query matches no row. Used to load a stored picture for decoding.
QByteArray blob(const QString &dir, const QString &table, const QString &sql)
{
    QByteArray bytes;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(QDir(dir).filePath(table + QStringLiteral(".FFD"))).constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return bytes;
}

// Opens the table file read-write without the create flag, so a missing file makes ok false.
// Statements run in list order; after the first failure the rest are skipped but still looped
// over. Returns true only if the open and every statement succeeded.
bool execute(const QString &dir, const QString &table, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(table + QStringLiteral(".FFD")));
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    for (const QString &sql : statements) {
        if (ok && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
            ok = false;
        }
    }
    sqlite3_close(db);
    return ok;
}

// Renders every row of every table as "TABLE|value|value" lines, ordered by rowid. Two databases
// with the same content in the same insert order therefore give identical text. Used to compare
// seeded runs and to prove that check writes nothing.
QString dump(const QString &dir)
{
    QString text;
    for (const QString &table : tableNames)
        for (const QStringList &row : query(dir, table, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)))
            text += table + QLatin1Char('|') + row.join(QLatin1Char('|')) + QLatin1Char('\n');
    return text;
}

// Takes the first column of each row as an int; QString::toInt gives 0 for text that is not a
// number. Duplicates collapse, so the size counts distinct IDs.
QSet<int> intSet(const Rows &rows)
{
    QSet<int> set;
    for (const QStringList &row : rows)
        set.insert(row.first().toInt());
    return set;
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase first. Each slot ending
// in _data supplies the rows for the slot of the same name without the suffix.
class TestTourbuchDb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void usage_data();
    void usage();
    void demoThenCheckPasses();
    void demoSizes_data();
    void demoSizes();
    void demoIsDeterministicForSeed();
    void demoRefusesExistingDatabase_data();
    void demoRefusesExistingDatabase();
    void demoRejectsBadArguments_data();
    void demoRejectsBadArguments();
    void demoFailingHalfWayLeavesDirectoryAsItWas();
    void demoHasRelatedRecordCases();
    void demoLinksFollowFilterRules();
    void demoHasAddressEdgeCases();
    void demoTextsAreRtfInWindows1252();
    void demoTextsShowRichContent();
    void checkReportsFault_data();
    void checkReportsFault();
    void checkHintsDoNotFail_data();
    void checkHintsDoNotFail();
    void checkMissingDirectory();
    void quietWithoutRuntimeDirectory();

private:
    // A fresh copy of the demo database to damage.
    QString copyOfDemo(QTemporaryDir &target) const;

    // The default demo database, built once in initTestCase and only read by the tests. Tests that
    // damage data work on a copy made by copyOfDemo, so later tests still see it intact. The
    // directory goes away with the test object.
    QTemporaryDir m_demo;
};

// Runs before every other slot. If the tool is missing or the demo fails, all tests that read
// m_demo have no data.
void TestTourbuchDb::initTestCase()
{
    QVERIFY(m_demo.isValid());
    // The tool path comes from the environment rather than a fixed location, so the test runs
    // against whatever build directory the runner names.
    QVERIFY2(QFile::exists(qEnvironmentVariable("TOURBUCH_TOOLS_DIR") + QStringLiteral("/tourbuch-db")),
             "TOURBUCH_TOOLS_DIR must name the directory of the built tourbuch-db");
    const ToolRun run = runTool({QStringLiteral("demo"), m_demo.path()});
    QCOMPARE(run.exitCode, 0);
    // The default demo run reports 300 addresses; demoThenCheckPasses expects the same count from
    // check.
    QVERIFY2(run.out.contains(QStringLiteral("300 Adressen")), qPrintable(run.out));
}

// Returns an empty string as soon as one copy fails, and callers test for that. QFile::copy does
// not overwrite an existing target, so the target directory must not already hold these files.
QString TestTourbuchDb::copyOfDemo(QTemporaryDir &target) const
{
    for (const QString &table : tableNames)
        if (!QFile::copy(QDir(m_demo.path()).filePath(table + ".FFD"), QDir(target.path()).filePath(table + ".FFD")))
            return QString();
    return target.path();
}

// Misuse of the command line exits with 2, an explicit help request exits with 0.
void TestTourbuchDb::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected"); // in stdout or stderr

    QTest::newRow("no arguments") << QStringList() << 2 << "Aufruf: tourbuch-db BEFEHL";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Hinweis:";
    QTest::newRow("unknown command") << QStringList{"filtre", "x"} << 2 << "Unbekannter Befehl \"filtre\"";
    QTest::newRow("command help") << QStringList{"demo", "--help"} << 0 << "--addresses N";
    QTest::newRow("check without directory") << QStringList{"check"} << 2 << "Das Verzeichnis fehlt.";
}

// The expected text is searched in stdout and stderr together, since each row checks only that it
// appears somewhere.
void TestTourbuchDb::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((run.out + run.err).contains(expected), qPrintable(run.out + run.err));
}

// Check on the untouched demo must pass with exit code 0 while still printing a hint line. A hint
// alone does not count as a fault.
void TestTourbuchDb::demoThenCheckPasses()
{
    const ToolRun run = runTool({QStringLiteral("check"), m_demo.path()});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("Keine Fehler gefunden")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("300 Adressen")), qPrintable(run.out));
    // The studio left out on purpose is named, but does not fail the check.
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^Hinweis: ADRE_ID \\d+ .*STUD_ID 13 "),
                                                 QRegularExpression::MultilineOption)),
             qPrintable(run.out));
}

// The counts 0, 1 and 65536 cover the bounds of what demo accepts; 65537 and -1 are rejected in
// demoRejectsBadArguments.
void TestTourbuchDb::demoSizes_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("largest") << 65536;
}

void TestTourbuchDb::demoSizes()
{
    QFETCH(int, count);
    QTemporaryDir dir;
    QCOMPARE(runTool({"demo", dir.path(), "--addresses", QString::number(count)}).exitCode, 0);
    const ToolRun check = runTool({"check", dir.path()});
    QCOMPARE(check.exitCode, 0);
    QVERIFY2(check.out.contains(QStringLiteral("%1 Adressen").arg(count)), qPrintable(check.out));
    // ADRE_ID counts up from 0. For count 65536 the maximum is 65535, for count 1 it is 0, and for
    // count 0 max() yields NULL, which query returns as "<null>".
    const Rows range = query(dir.path(), "ADRE", "SELECT count(*), max(ADRE_ID) FROM ADRE");
    QCOMPARE(range.value(0).value(0), QString::number(count));
    QCOMPARE(range.value(0).value(1), count ? QString::number(count - 1) : QStringLiteral("<null>"));
}

// The same seed is given once as "--seed 42" and once as "--seed=42", so both option spellings are
// covered. Both runs must give an identical dump, and seed 43 must give a different one.
void TestTourbuchDb::demoIsDeterministicForSeed()
{
    QTemporaryDir first, second, other;
    QCOMPARE(runTool({"demo", first.path(), "--seed", "42", "--addresses", "500"}).exitCode, 0);
    QCOMPARE(runTool({"demo", second.path(), "--seed=42", "--addresses=500"}).exitCode, 0);
    QCOMPARE(runTool({"demo", other.path(), "--seed", "43", "--addresses", "500"}).exitCode, 0);
    const QString firstDump = dump(first.path());
    // ADRE alone adds 500 lines, so more than 500 proves the dump holds data. Two empty dumps
    // would otherwise compare equal and pass.
    QVERIFY(firstDump.count(QLatin1Char('\n')) > 500);
    QCOMPARE(dump(second.path()), firstDump);
    QVERIFY(dump(other.path()) != firstDump);
}

// The first table, a middle one and the last one. Demo must refuse when any single table file is
// already present, not only ADRE.FFD.
void TestTourbuchDb::demoRefusesExistingDatabase_data()
{
    QTest::addColumn<QString>("existingFile");
    QTest::newRow("address table") << "ADRE.FFD";
    QTest::newRow("notes only") << "NOTE.FFD";
    QTest::newRow("last table") << "LABE.FFD";
}

// After the refusal, the directory must hold only the planted file and its bytes must be
// unchanged. This shows demo neither wrote other tables nor touched the existing one.
void TestTourbuchDb::demoRefusesExistingDatabase()
{
    QFETCH(QString, existingFile);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(existingFile);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("meine Daten");
    }
    const ToolRun run = runTool({"demo", dir.path()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(existingFile) && run.err.contains(QStringLiteral("überschreibt keine Datenbank")),
             qPrintable(run.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{existingFile});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("meine Daten"));
}

// Every bad option must exit with 2 and name the problem on stderr.
void TestTourbuchDb::demoRejectsBadArguments_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("too many addresses") << QStringList{"--addresses", "65537"} << "zwischen 0 und 65536";
    QTest::newRow("negative count") << QStringList{"--addresses", "-1"} << "zwischen 0 und 65536";
    QTest::newRow("count in words") << QStringList{"--addresses", "zehn"} << "\"zehn\"";
    QTest::newRow("count missing") << QStringList{"--addresses"} << "fehlt der Wert";
    QTest::newRow("seed not a number") << QStringList{"--seed", "x1"} << "Startwert";
    QTest::newRow("unknown option") << QStringList{"--adresses", "5"} << "Unbekannte Option \"--adresses\"";
}

void TestTourbuchDb::demoRejectsBadArguments()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The target "neu" does not exist yet. The final check shows that argument errors are caught
    // before anything is created.
    const QString target = QDir(dir.path()).filePath(QStringLiteral("neu"));
    const ToolRun run = runTool(QStringList{"demo", target} + options);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(target));
}

void TestTourbuchDb::demoFailingHalfWayLeavesDirectoryAsItWas()
{
    // SQLite cannot make the journal of STUD.FFD where a directory of
    // that name stands, so the run fails after the first tables.
    QTemporaryDir dir;
    // SQLite names a rollback journal after the database file with "-journal" appended. A
    // directory in that spot makes writing STUD.FFD fail partway through the table list.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("STUD.FFD-journal")));
    const ToolRun run = runTool({"demo", dir.path()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Fehler: Die Demo-Datenbank wurde nicht angelegt; in ")),
             qPrintable(run.err));
    // Only the blocking directory may remain. The table files written before STUD must have been
    // removed again.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"STUD.FFD-journal"});
}

// Sorts each address by its STUD_ID, BAND_ID and LABE_ID, where 0 means no link, into named cases.
// The set must match exactly: every listed case appears and no other does. "missing band" or
// "missing label" would break the comparison.
void TestTourbuchDb::demoHasRelatedRecordCases()
{
    const QString dir = m_demo.path();
    const QSet<int> studios = intSet(query(dir, "STUD", "SELECT STUD_ID FROM STUD"));
    const QSet<int> bands = intSet(query(dir, "BAND", "SELECT BAND_ID FROM BAND"));
    const QSet<int> labels = intSet(query(dir, "LABE", "SELECT LABE_ID FROM LABE"));
    QVERIFY(studios.size() >= 10 && bands.size() >= 10 && !labels.isEmpty());
    const QSet<int> studiosWithoutPicture = intSet(
        query(dir, "STUD", "SELECT STUD_ID FROM STUD WHERE STUD_BILD1 IS NULL"));
    const QSet<int> bandsWithoutText = intSet(query(dir, "BAND", "SELECT BAND_ID FROM BAND WHERE BAND_TEXT IS NULL"));

    QSet<QString> cases;
    for (const QStringList &row : query(dir, "ADRE", "SELECT STUD_ID, BAND_ID, LABE_ID FROM ADRE")) {
        const int studio = row[0].toInt(), band = row[1].toInt(), label = row[2].toInt();
        if (studio && !studios.contains(studio))
            cases << "missing studio";
        if (band && !bands.contains(band))
            cases << "missing band";
        if (label && !labels.contains(label))
            cases << "missing label";
        // Only a studio that exists counts here. With a band as well it is "studio and band",
        // without one it is "studio only".
        if (studio && studios.contains(studio))
            cases << (band ? "studio and band" : "studio only");
        if (!studio && band)
            cases << "band only";
        if (!studio && !band)
            cases << (label ? "label only" : "none");
        if (studio && studiosWithoutPicture.contains(studio))
            cases << "studio without picture";
        // A band without text is only counted when no studio is linked.
        if (!studio && band && bandsWithoutText.contains(band))
            cases << "band without text";
    }
    QCOMPARE(cases, (QSet<QString>{"missing studio", "studio and band", "studio only", "band only", "label only",
                                   "none", "studio without picture", "band without text"}));

    // Text and picture each may be missing, in every combination.
    for (const QString table : {"STUD", "BAND"}) {
        QSet<QString> kinds;
        for (const QStringList &row : query(dir, table,
                                            QStringLiteral("SELECT %1_TEXT IS NULL, %1_BILD1 IS NULL, "
                                                           "%1_NAME, %1_TEXT1 FROM %1")
                                                .arg(table))) {
            kinds << row[0] + row[1];
            // Name and TEXT1 are filled in every row, whatever is missing from text and picture.
            QVERIFY(!row[2].isEmpty() && !row[3].isEmpty());
        }
        QCOMPARE(kinds, (QSet<QString>{"00", "01", "10", "11"}));
        // The first stored picture must decode as PNG at 320 by 240 pixels.
        const QImage picture = QImage::fromData(
            blob(dir, table, QStringLiteral("SELECT %1_BILD1 FROM %1 WHERE %1_BILD1 IS NOT NULL").arg(table)), "PNG");
        QCOMPARE(picture.size(), QSize(320, 240));
    }
}

// Counts links per address in the three link tables and checks them against the address type.
void TestTourbuchDb::demoLinksFollowFilterRules()
{
    const QString dir = m_demo.path();
    QHash<int, int> typeOf;
    for (const QStringList &row : query(dir, "ADRE", "SELECT ADRE_ID, ADRE_TYP FROM ADRE"))
        typeOf.insert(row[0].toInt(), row[1].toInt());
    // For one link table, maps each address to its number of links, or to -1 when a target appears
    // twice. Any duplicate then fails the range checks below.
    const auto linksPerAddress = [&](const QString &table) {
        QHash<int, int> count;
        const Rows rows = query(dir, table,
                                QStringLiteral("SELECT ADRE_ID, count(*), count(DISTINCT %1) FROM %2 GROUP BY ADRE_ID")
                                    .arg(table == "ADRA"   ? "RAUM_ID"
                                         : table == "ADST" ? "STIL_ID"
                                                           : "LOKA_ID",
                                         table));
        for (const QStringList &row : rows) {
            if (row[1] != row[2])
                qWarning("duplicate link in %s for %s", qPrintable(table), qPrintable(row[0]));
            count.insert(row[0].toInt(), row[1] == row[2] ? row[1].toInt() : -1);
        }
        return count;
    };
    const QHash<int, int> regions = linksPerAddress("ADRA");
    const QHash<int, int> styles = linksPerAddress("ADST");
    const QHash<int, int> venues = linksPerAddress("ADLO");
    QSet<int> typesWithVenues;
    for (auto it = typeOf.cbegin(); it != typeOf.cend(); ++it) {
        const int id = it.key(), type = it.value();
        // QHash::value gives 0 for an address with no regions, so every address needs one to three
        // region links.
        QVERIFY2(regions.value(id) >= 1 && regions.value(id) <= 3, qPrintable(QString::number(id)));
        // Only types 1 and 3 carry one to four styles; any other type must have no row in ADST.
        if (type == 1 || type == 3)
            QVERIFY(styles.value(id) >= 1 && styles.value(id) <= 4);
        else
            QVERIFY(!styles.contains(id));
        QVERIFY(venues.value(id) >= 0 && venues.value(id) <= 2);
        if (venues.contains(id))
            typesWithVenues << type;
    }
    // Venues, zero to two per address, appear only on type 3 addresses, and at least one such
    // address has some.
    QCOMPARE(typesWithVenues, QSet<int>{3});
    // Type 1 must occur, so the style rule is exercised for both types that allow styles.
    QVERIFY(QSet<int>(typeOf.cbegin(), typeOf.cend()).contains(1));
}

// Checks the address table for values that sorting, filtering and display must handle.
void TestTourbuchDb::demoHasAddressEdgeCases()
{
    const QString dir = m_demo.path();
    QStringList postalCodes, names;
    QSet<int> refs, selections;
    bool refDiffersFromPosition = false;
    for (const QStringList &row : query(dir, "ADRE",
                                        "SELECT ADRE_ID, ADRE_REF, ADRE_NAME, ADRE_LAND, ADRE_PLZ, ADRE_SEL "
                                        "FROM ADRE ORDER BY ADRE_ID")) {
        const int ref = row[1].toInt();
        // ADRE_REF is at least 1000 and unique. It must differ from ADRE_ID+1 somewhere, so code
        // cannot treat the two as interchangeable.
        QVERIFY(ref >= 1000 && !refs.contains(ref));
        refs << ref;
        refDiffersFromPosition |= ref != row[0].toInt() + 1;
        names << row[2];
        postalCodes << row[4];
        selections << row[5].toInt();
        bool numeric = false;
        row[4].toInt(&numeric);
        // A numeric postal code has five digits in country D and four in the others; non-numeric
        // codes are skipped here.
        if (numeric)
            QCOMPARE(row[4].size(), row[3] == "D" ? 5 : 4);
        QVERIFY(QStringList({"D", "A", "CH"}).contains(row[3]));
    }
    QVERIFY(refDiffersFromPosition);
    QCOMPARE(selections, (QSet<int>{0, 1}));
    // Both an empty postal code and the text "unbek." must occur.
    QVERIFY(postalCodes.contains(QString()));
    QVERIFY(postalCodes.contains(QStringLiteral("unbek.")));
    const auto anyName = [&names](const QString &pattern) {
        return !names.filter(QRegularExpression(pattern)).isEmpty();
    };
    // Names must include a leading umlaut, an ß, a leading digit and a lowercase start, the cases
    // name sorting has to deal with.
    QVERIFY(anyName("^[ÄÖÜ]"));
    QVERIFY(anyName("ß"));
    QVERIFY(anyName("^\\d"));
    QVERIFY(anyName("^[a-zäöü]"));
    QVERIFY(names.contains("Ärger im Keller") && names.contains("3 Tage Wach Festival"));

    // In each lookup table the IDs run 1, 2, 3 and so on without gaps in ID order, and the
    // selection mark takes both 0 and 1.
    for (const QString table : {"ATYP", "RAUM", "STIL", "LOKA"}) {
        const Rows rows = query(dir, table,
                                QStringLiteral("SELECT %1_ID, %1_NAME, %1_SEL FROM %1 ORDER BY %1_ID").arg(table));
        QSet<int> sels;
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i][0].toInt(), i + 1);
            sels << rows[i][2].toInt();
        }
        QCOMPARE(sels, (QSet<int>{0, 1}));
    }
    // At least 15 RAUM rows are named "Großraum " followed by more text.
    QCOMPARE(query(dir, "RAUM", "SELECT count(*) FROM RAUM WHERE RAUM_NAME LIKE 'Großraum %'").value(0).value(0).toInt()
                 >= 15,
             true);
    // Every note points to the ADRE_REF of an existing address.
    const Rows notes = query(dir, "NOTE", "SELECT ADRE_REF FROM NOTE");
    QVERIFY(!notes.isEmpty());
    for (const QStringList &row : notes)
        QVERIFY(refs.contains(row[0].toInt()));
}

// Every address memo starts with an RTF header for code page 1252 and contains a bold 14-point
// run; \fs counts half points. Memos and notes together are checked for escapes.
void TestTourbuchDb::demoTextsAreRtfInWindows1252()
{
    const QString dir = m_demo.path();
    QString all;
    for (const QStringList &row : query(dir, "ADRE", "SELECT ADRE_MEMO FROM ADRE")) {
        QVERIFY(row[0].startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl")));
        QVERIFY(row[0].contains(QStringLiteral("\\b\\fs28 ")));
        all += row[0];
    }
    for (const QStringList &row : query(dir, "NOTE", "SELECT NOTE_MEMO FROM NOTE"))
        all += row[0];
    // RTF carries non-ASCII characters as \'hh escapes, so the text itself stays 7-bit.
    for (const QChar ch : all)
        QVERIFY2(ch.unicode() < 0x80, "RTF carries other characters as escapes");
    QVERIFY(all.contains(QStringLiteral("\\'e4"))); // ä
    QVERIFY(all.contains(QStringLiteral("\\'80"))); // €
    QVERIFY(all.contains(QStringLiteral("\\i ")));
    QVERIFY(all.contains(QStringLiteral("\\'c4rger im Keller"))); // Ärger
}

// Some descriptions show a newcomer what a text can hold: a web link, an
// e-mail address written as text, a table and a picture.
void TestTourbuchDb::demoTextsShowRichContent()
{
    // Counts address memos that hold a web link, a plain-text e-mail address, a non-placeholder
    // picture and a table all at once. At least ten are required.
    int rich = 0;
    for (const QStringList &row : query(m_demo.path(), "ADRE", "SELECT ADRE_MEMO FROM ADRE")) {
        QTextDocument doc;
        // The test requires an empty result from loadDocument. The RTF is pure ASCII, so toLatin1
        // passes its bytes through unchanged.
        QVERIFY(richtext::loadDocument(row[0].toLatin1(), doc).isEmpty());
        bool link = false, mail = false, picture = false;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            mail = mail
                   || richtext::plainTextLinkAt(block.text(), block.text().indexOf(QLatin1Char('@'))).scheme()
                          == "mailto";
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                link = link || format.anchorHref().startsWith(QLatin1String("https://"));
                // An image format only counts when its stored resource is not the placeholder
                // picture, so a picture that failed to load does not pass.
                picture = picture
                          || (format.isImageFormat()
                              && !richtext::isPlaceholderPicture(
                                  doc.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                                      .value<QImage>()));
            }
        }
        bool table = false;
        // Only direct child frames of the root frame are checked, and a table is recognised by
        // casting the frame to QTextTable.
        for (QTextFrame *frame : doc.rootFrame()->childFrames())
            table = table || qobject_cast<QTextTable *>(frame);
        if (link && mail && picture && table)
            ++rich;
    }
    QVERIFY2(rich >= 10, qPrintable(QString::number(rich)));
}

// How checkReportsFault damages its copy. The value is carried as an int in the data table so the
// column type is plain.
enum class Damage { Sql, RemoveFile, ReplaceFile };

void TestTourbuchDb::checkReportsFault_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("damage");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("expected");

    const int sql = int(Damage::Sql);
    // The detour through negative numbers avoids clashes while IDs move. The first step maps 100
    // to -101, the second flips it to 101. Every ID from 100 up moves by one, so 100 goes missing.
    QTest::newRow("gap in ADRE_ID") << "ADRE" << sql
                                    << QStringList{"UPDATE ADRE SET ADRE_ID = -ADRE_ID - 1 WHERE ADRE_ID >= 100",
                                                   "UPDATE ADRE SET ADRE_ID = -ADRE_ID WHERE ADRE_ID < 0"}
                                    << "Fehler: ADRE_ID 100 fehlt";
    // Addresses must be sorted by name in ADRE_ID order, so "Zebra-Bar" at 10 before "Affenhaus"
    // at 11 is a fault.
    QTest::newRow("two names out of order") << "ADRE" << sql
                                            << QStringList{"UPDATE ADRE SET ADRE_NAME = 'Zebra-Bar' WHERE ADRE_ID = 10",
                                                           "UPDATE ADRE SET ADRE_NAME = 'Affenhaus' WHERE ADRE_ID = 11"}
                                            << "Fehler: ADRE_ID 10 \"Zebra-Bar\" steht vor ADRE_ID 11 \"Affenhaus\"";
    // Ü sorts like U, so "Übel" comes before "Uhu" ("Ub" before "Uh"). Putting "Uhu" first is
    // therefore out of order.
    QTest::newRow("umlaut sorts as its base letter")
        << "ADRE" << sql
        << QStringList{"UPDATE ADRE SET ADRE_NAME = 'Uhu' WHERE ADRE_ID = 20",
                       "UPDATE ADRE SET ADRE_NAME = 'Übel' WHERE ADRE_ID = 21"}
        << "Fehler: ADRE_ID 20 \"Uhu\" steht vor ADRE_ID 21 \"Übel\"";
    // The index is dropped first, since with it in place the duplicate could not be written.
    QTest::newRow("duplicate ADRE_ID without its index")
        << "ADRE" << sql << QStringList{"DROP INDEX AD_ID", "UPDATE ADRE SET ADRE_ID = 3 WHERE ADRE_ID = 4"}
        << "Fehler: ADRE_ID 3 kommt mehrfach vor";
    // Address 5 receives the ADRE_REF of address 0, and the report names address 0.
    QTest::newRow("ADRE_REF twice")
        << "ADRE" << sql
        << QStringList{"UPDATE ADRE SET ADRE_REF = (SELECT ADRE_REF FROM ADRE WHERE ADRE_ID = 0) WHERE ADRE_ID = 5"}
        << "kommt mehrfach vor: ADRE_ID 0";
    QTest::newRow("ADRE_REF 0") << "ADRE" << sql << QStringList{"UPDATE ADRE SET ADRE_REF = 0 WHERE ADRE_ID = 7"}
                                << "ADRE_REF ist 0";
    QTest::newRow("unknown address type")
        << "ADRE" << sql << QStringList{"UPDATE ADRE SET ADRE_TYP = 99 WHERE ADRE_ID = 3"}
        << "ADRE_TYP 99 gibt es in ATYP nicht";
    QTest::newRow("filter mark neither 0 nor 1")
        << "ADRE" << sql << QStringList{"UPDATE ADRE SET ADRE_SEL = 2 WHERE ADRE_ID = 3"}
        << "ADRE_SEL ist 2 statt 0 oder 1";
    // ADRA rows are (ADRE_ID, RAUM_ID); ADRE_ID 99999 belongs to no address in the demo.
    QTest::newRow("link to no address") << "ADRA" << sql << QStringList{"INSERT INTO ADRA VALUES (99999, 1)"}
                                        << "Fehler: ADRA (ADRE_ID 99999, RAUM_ID 1): die Adresse gibt es nicht.";
    QTest::newRow("link to no style") << "ADST" << sql << QStringList{"UPDATE ADST SET STIL_ID = 77 WHERE rowid = 1"}
                                      << "STIL_ID 77): den Eintrag gibt es in STIL nicht.";
    QTest::newRow("category ID 0") << "LOKA" << sql << QStringList{"UPDATE LOKA SET LOKA_ID = 0 WHERE LOKA_ID = 9"}
                                   << "LOKA_ID muss 1 oder mehr sein";
    QTest::newRow("category choice 5") << "RAUM" << sql << QStringList{"UPDATE RAUM SET RAUM_SEL = 5 WHERE RAUM_ID = 1"}
                                       << "RAUM_SEL ist 5 statt 0 oder 1";
    // The index rows cover three cases: an index missing, an index that is not UNIQUE, and an
    // index whose key columns are swapped.
    QTest::newRow("missing index") << "STIL" << sql << QStringList{"DROP INDEX ST_SEL"}
                                   << "Fehler: STIL.FFD: der Index ST_SEL (STIL_SEL, STIL_ID) fehlt.";
    QTest::newRow("index not unique") << "NOTE" << sql
                                      << QStringList{"DROP INDEX NO_REF", "CREATE INDEX NO_REF ON NOTE (ADRE_REF)"}
                                      << "der Index NO_REF muss eindeutig (UNIQUE) sein";
    QTest::newRow("index keys swapped")
        << "ADRA" << sql << QStringList{"DROP INDEX AR_ADRE", "CREATE INDEX AR_ADRE ON ADRA (RAUM_ID, ADRE_ID)"}
        << "der Index AR_ADRE hat den Schlüssel (RAUM_ID, ADRE_ID) statt (ADRE_ID, RAUM_ID)";
    QTest::newRow("missing column") << "LABE" << sql << QStringList{"ALTER TABLE LABE DROP COLUMN LABE_NAME"}
                                    << "die Spalte LABE_NAME fehlt in der Tabelle LABE";
    // The old column is renamed out of the way and a new one with the same name but type INTEGER
    // is added. The name then exists while the type is wrong.
    QTest::newRow("column of wrong type") << "STUD" << sql
                                          << QStringList{"ALTER TABLE STUD RENAME COLUMN STUD_TEXT1 TO ALT",
                                                         "ALTER TABLE STUD ADD COLUMN STUD_TEXT1 INTEGER"}
                                          << "die Spalte STUD_TEXT1 hat den Typ INTEGER statt TEXT";
    // These two rows damage the file itself, so they carry no statements.
    QTest::newRow("missing table file") << "LOKA" << int(Damage::RemoveFile) << QStringList()
                                        << "Fehler: Die Tabellendatei LOKA.FFD fehlt.";
    QTest::newRow("file is no database") << "NOTE" << int(Damage::ReplaceFile) << QStringList()
                                         << "Fehler: NOTE.FFD ist keine gültige Tabellendatei";
}

// Damages a fresh copy of the demo, runs check, and expects exit code 1, the expected message and
// a "N Fehler gefunden" summary.
void TestTourbuchDb::checkReportsFault()
{
    QFETCH(QString, table);
    QFETCH(int, damage);
    QFETCH(QStringList, statements);
    QFETCH(QString, expected);
    QTemporaryDir target;
    const QString dir = copyOfDemo(target);
    QVERIFY(!dir.isEmpty());
    const QString file = QDir(dir).filePath(table + ".FFD");
    switch (Damage(damage)) {
    case Damage::Sql:
        QVERIFY(execute(dir, table, statements));
        break;
    case Damage::RemoveFile:
        QVERIFY(QFile::remove(file));
        break;
    case Damage::ReplaceFile: {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 'x' bytes replace the database content, so SQLite finds no valid header.
        f.write(QByteArray(4096, 'x'));
        break;
    }
    }
    // The dump is taken after the damage and only for SQL damage, since a missing or garbage file
    // cannot be read as rows. Comparing it after check shows check changed nothing.
    const QString before = damage == int(Damage::Sql) ? dump(dir) : QString();
    const ToolRun run = runTool({"check", dir});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(expected), qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(QRegularExpression("^\\d+ Fehler gefunden", QRegularExpression::MultilineOption)),
             qPrintable(run.out));
    if (damage == int(Damage::Sql))
        QCOMPARE(dump(dir), before); // the check only reads
}

// Findings that check reports only as a hint: the run still exits with 0 and ends with "Keine
// Fehler gefunden".
void TestTourbuchDb::checkHintsDoNotFail_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("expected");
    QTest::newRow("label that does not exist")
        << "ADRE" << QStringList{"UPDATE ADRE SET LABE_ID = 555 WHERE ADRE_ID = 1"} << "Hinweis: ADRE_ID 1 ";
    // The NOTE row is (ADRE_REF 5, memo NULL). Demo refs start at 1000, so 5 belongs to no
    // address.
    QTest::newRow("note without address") << "NOTE" << QStringList{"INSERT INTO NOTE VALUES (5, NULL)"}
                                          << "Hinweis: Die Notiz zu ADRE_REF 5 gehört zu keiner Adresse.";
    QTest::newRow("duplicate link") << "ADRA"
                                    << QStringList{"INSERT INTO ADRA SELECT ADRE_ID, RAUM_ID FROM ADRA WHERE rowid = 1"}
                                    << "ist doppelt vorhanden";
    // Address 41 gets the uppercase form of address 40's name. The pair differs only in case, and
    // the test expects no fault for it.
    QTest::newRow("equal names") << "ADRE"
                                 << QStringList{"UPDATE ADRE SET ADRE_NAME = upper((SELECT ADRE_NAME FROM ADRE WHERE "
                                                "ADRE_ID = 40)) WHERE ADRE_ID = 41"}
                                 << "Keine Fehler gefunden";
}

void TestTourbuchDb::checkHintsDoNotFail()
{
    QFETCH(QString, table);
    QFETCH(QStringList, statements);
    QFETCH(QString, expected);
    QTemporaryDir target;
    const QString dir = copyOfDemo(target);
    QVERIFY(execute(dir, table, statements));
    const ToolRun run = runTool({"check", dir});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(expected), qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("Keine Fehler gefunden")));
}

// A missing directory is a runtime failure with exit code 1, not a usage error with 2. Check must
// not create the directory.
void TestTourbuchDb::checkMissingDirectory()
{
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("gibt-es-nicht"));
    const ToolRun run = runTool({"check", missing});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("gibt es nicht")), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(missing));
}

// A session without XDG_RUNTIME_DIR (su, ssh, a container): the output is
// the command's own, and the private directory used instead is gone after.
void TestTourbuchDb::quietWithoutRuntimeDirectory()
{
    QTemporaryDir work;
    const QString tmp = QDir(work.path()).filePath(QStringLiteral("tmp"));
    const QString target = QDir(work.path()).filePath(QStringLiteral("db"));
    QVERIFY(QDir().mkpath(tmp) && QDir().mkpath(target));
    // The child gets the caller's environment minus XDG_RUNTIME_DIR and QT_QPA_PLATFORM. TMPDIR
    // points at an empty directory, so anything left behind there is visible.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("TMPDIR"), tmp);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("TOURBUCH_TOOLS_DIR") + QStringLiteral("/tourbuch-db"),
                  {QStringLiteral("demo"), target, QStringLiteral("--addresses"), QStringLiteral("20")});
    // Up to two minutes are allowed before the run counts as hung.
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);
    // Stderr must be empty: no warnings about the missing runtime directory may reach the user.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(QStringLiteral("20 Adressen")));
    // Hidden entries are listed too, so even a dot-file left in TMPDIR fails the test.
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Runs all slots under a QCoreApplication; the .moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTourbuchDb)
#include "tst_tourbuch_db.moc"
