// Verdicts of the filter pass over real table files.

#include "FilterFixture.h"
#include "data/Session.h"
#include "data/Table.h"
#include "filter/FilterRun.h"

#include <QFile>
#include <QTest>
#include <memory>
#include <sqlite3.h>

using filter::FilterFlags;
using filter::FilterPass;

namespace {

// Turns a letter string into filter flags: P, A, R, S and L each switch on the postal-code, type,
// region, style or venue test, in any order, and missing letters leave that test off. The range
// bounds are stored even when P is absent, so "AR" with the defaults keeps 1 to 99999.
FilterFlags flagsOf(const QString &which, int from = 1, int to = 99999)
{
    FilterFlags f;
    f.FilterPLZ = which.contains(QLatin1Char('P'));
    f.FilterATyp = which.contains(QLatin1Char('A'));
    f.FilterRaum = which.contains(QLatin1Char('R'));
    f.FilterStil = which.contains(QLatin1Char('S'));
    f.FilterLoka = which.contains(QLatin1Char('L'));
    f.PLZFrom = from;
    f.PLZTo = to;
    return f;
}

// Opens ADRE on its AD_ID index afresh on each call, so it sees what the pass last wrote. It
// returns -1 when no record has the key, so a missing address never matches an expected mark of 0
// or 1.
int markOf(int addressId)
{
    data::Table t;
    t.setTableName(QStringLiteral("ADRE"));
    t.setIndexName(QStringLiteral("AD_ID"));
    t.open();
    if (!t.findKey({addressId}))
        return -1;
    return t.fieldByName(QStringLiteral("ADRE_SEL")).asInteger();
}

// Chosen: ATYP 1-3, RAUM 3, STIL 1, LOKA 1. ATYP 5 holds a SEL of 2.
void categoryTables(const TempProgramDir &dir)
{
    // Each pair is an ID and its SEL. Only SEL 1 counts as chosen: the verdict rows expect type 5,
    // with SEL 2, to fail like type 4 with SEL 0. The record counts 5, 3, 2 and 2 are what
    // recordsOfRestricted adds up.
    fixture::categories(dir, QStringLiteral("ATYP"), {{1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 2}});
    fixture::categories(dir, QStringLiteral("RAUM"), {{1, 0}, {2, 0}, {3, 1}});
    fixture::categories(dir, QStringLiteral("STIL"), {{1, 1}, {2, 0}});
    fixture::categories(dir, QStringLiteral("LOKA"), {{1, 1}, {2, 0}});
}

// Records of the categories the flags restrict, as categoryTables makes them.
int recordsOfRestricted(const QString &flags)
{
    // Each bool counts as 0 or 1, so every restricted category adds its record count. For example,
    // "PARSL" gives 5+3+2+2 = 12, "PR" gives 3, and "P" alone gives 0 because the postal test
    // reads no category.
    return 5 * flags.contains(QLatin1Char('A')) + 3 * flags.contains(QLatin1Char('R'))
           + 2 * flags.contains(QLatin1Char('S')) + 2 * flags.contains(QLatin1Char('L'));
}

} // namespace

class TestFilterRun : public QObject {
    Q_OBJECT

private slots:
    // Each row describes address 5 alone. Expected is the ADRE_SEL mark the pass must leave on it:
    // 1 for a pass, 0 for a fail.
    void verdict_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QVariant>("plz");
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("raum");
        QTest::addColumn<QList<int>>("stil");
        QTest::addColumn<QList<int>>("loka");
        QTest::addColumn<int>("expected");

        const QList<int> none;
        const QVariant text = QVariant(QStringLiteral("abc"));
        // With every test off, even an unreadable postal code and the unchosen type 4 pass.
        QTest::newRow("all flags off") << "" << 1 << 99999 << text << 4 << none << none << none << 1;
        // The postal range is inclusive at both ends: 10000 and 19999 pass, while 9999 and 20000,
        // one step outside, fail.
        QTest::newRow("9999 below 10000")
            << "P" << 10000 << 19999 << QVariant(QStringLiteral("9999")) << 1 << none << none << none << 0;
        QTest::newRow("10000 lower bound")
            << "P" << 10000 << 19999 << QVariant(QStringLiteral("10000")) << 1 << none << none << none << 1;
        QTest::newRow("19999 upper bound")
            << "P" << 10000 << 19999 << QVariant(QStringLiteral("19999")) << 1 << none << none << none << 1;
        QTest::newRow("20000 above 19999")
            << "P" << 10000 << 19999 << QVariant(QStringLiteral("20000")) << 1 << none << none << none << 0;
        // With the postal test on, an empty, null or non-numeric code fails. The two rows after
        // these show that the same codes pass when only the type test is on.
        QTest::newRow("empty postal code")
            << "P" << 1 << 99999 << QVariant(QString()) << 1 << none << none << none << 0;
        QTest::newRow("no postal code") << "P" << 1 << 99999 << QVariant() << 1 << none << none << none << 0;
        QTest::newRow("non-numeric postal code")
            << "P" << 1 << 99999 << QVariant(QStringLiteral("12a45")) << 1 << none << none << none << 0;
        QTest::newRow("non-numeric, no postal test")
            << "A" << 1 << 99999 << QVariant(QStringLiteral("12a45")) << 1 << none << none << none << 1;
        QTest::newRow("empty, no postal test")
            << "A" << 1 << 99999 << QVariant(QString()) << 2 << none << none << none << 1;
        // Type 99 has no ATYP record at all and fails like the unchosen types.
        QTest::newRow("type not chosen") << "A" << 1 << 99999 << text << 4 << none << none << none << 0;
        QTest::newRow("type with SEL 2") << "A" << 1 << 99999 << text << 5 << none << none << none << 0;
        QTest::newRow("missing type") << "A" << 1 << 99999 << text << 99 << none << none << none << 0;
        // A region test passes when any linked region has SEL 1, wherever it stands in the list.
        // It fails with no links, with only unchosen ones, or with a link to the absent region 77.
        QTest::newRow("no region links") << "R" << 1 << 99999 << text << 1 << none << none << none << 0;
        QTest::newRow("last of three regions chosen")
            << "R" << 1 << 99999 << text << 1 << QList<int>{1, 2, 3} << none << none << 1;
        QTest::newRow("no region chosen") << "R" << 1 << 99999 << text << 1 << QList<int>{1, 2} << none << none << 0;
        QTest::newRow("missing region") << "R" << 1 << 99999 << text << 1 << QList<int>{77} << none << none << 0;
        // Here the style and venue verdicts depend on the type. Under the style test, type 2 fails
        // even when linked to the chosen style 1, type 1 passes with style 1 among its links, and
        // type 3 fails with none. Under the venue test, type 1 passes without venue links, while
        // type 3 passes only with the chosen venue.
        QTest::newRow("type 2 with style restriction")
            << "S" << 1 << 99999 << text << 2 << none << QList<int>{1} << none << 0;
        QTest::newRow("type 1 with chosen style")
            << "S" << 1 << 99999 << text << 1 << none << QList<int>{2, 1} << none << 1;
        QTest::newRow("type 3 without styles") << "S" << 1 << 99999 << text << 3 << none << none << none << 0;
        QTest::newRow("type 1 with venue restriction") << "L" << 1 << 99999 << text << 1 << none << none << none << 1;
        QTest::newRow("type 3 with chosen venue")
            << "L" << 1 << 99999 << text << 3 << none << none << QList<int>{1} << 1;
        QTest::newRow("type 3 with other venue")
            << "L" << 1 << 99999 << text << 3 << none << none << QList<int>{2} << 0;
        // Postal code 5000 is out of range and decides the fail, although every link is chosen.
        // The next row fails on type 4 alone. The last row meets every test, with chosen entries
        // mixed among unchosen ones.
        QTest::newRow("postal code fails first") << "PARSL" << 10000 << 19999 << QVariant(QStringLiteral("5000")) << 3
                                                 << QList<int>{3} << QList<int>{1} << QList<int>{1} << 0;
        QTest::newRow("type fails before regions")
            << "ARSL" << 1 << 99999 << text << 4 << QList<int>{3} << QList<int>{1} << QList<int>{1} << 0;
        QTest::newRow("everything passes") << "PARSL" << 10000 << 19999 << QVariant(QStringLiteral("12345")) << 3
                                           << QList<int>{1, 3} << QList<int>{1} << QList<int>{2, 1} << 1;
    }

    void verdict()
    {
        QFETCH(QString, flags);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QVariant, plz);
        QFETCH(int, type);
        QFETCH(QList<int>, raum);
        QFETCH(QList<int>, stil);
        QFETCH(QList<int>, loka);
        QFETCH(int, expected);

        // Each row gets its own directory, so marks and links never carry over between rows.
        TempProgramDir dir;
        dir.createAllTables();
        categoryTables(dir);
        // The old mark is the opposite of the verdict, so the run must write it.
        fixture::address(dir, 5, plz, type, 1 - expected);
        // An empty list gives address 5 no links of that kind.
        fixture::links(dir, QStringLiteral("ADRA"), QStringLiteral("RAUM_ID"), 5, raum);
        fixture::links(dir, QStringLiteral("ADST"), QStringLiteral("STIL_ID"), 5, stil);
        fixture::links(dir, QStringLiteral("ADLO"), QStringLiteral("LOKA_ID"), 5, loka);

        // Alone first, to count its category reads.
        const filter::FilterResult alone = FilterPass(flagsOf(flags, from, to)).run();
        QCOMPARE(markOf(5), expected);
        // Address 5 is the only record and its old mark is the opposite of its verdict, so exactly
        // one change is counted.
        QCOMPARE(alone.changed, 1);
        // Each entry of a restricted category is read once.
        QCOMPARE(alone.categoryReads, recordsOfRestricted(flags));

        // Then between neighbours with chosen links on both sides: the
        // tested address must not borrow theirs.
        for (int id : {4, 6}) {
            // Neighbours 4 and 6 pass every test and hold links to chosen entries. If address 5
            // picked up their links, its failing rows would turn into passes.
            fixture::address(dir, id, QStringLiteral("12345"), 3, 1);
            fixture::links(dir, QStringLiteral("ADRA"), QStringLiteral("RAUM_ID"), id, {3});
            fixture::links(dir, QStringLiteral("ADST"), QStringLiteral("STIL_ID"), id, {1});
            fixture::links(dir, QStringLiteral("ADLO"), QStringLiteral("LOKA_ID"), id, {1});
        }
        // `1 - ADRE_SEL` swaps 0 and 1, so the mark again opposes the verdict. The second run must
        // therefore decide address 5 afresh rather than keep the first run's write.
        dir.exec(QStringLiteral("ADRE"), {QStringLiteral("UPDATE ADRE SET ADRE_SEL = 1 - ADRE_SEL WHERE ADRE_ID = 5")});
        const filter::FilterResult among = FilterPass(flagsOf(flags, from, to)).run();
        QCOMPARE(markOf(5), expected);
        // The total counts all three addresses: 4, 5 and 6.
        QCOMPARE(among.total, 3);
    }

    // The neighbours' own verdicts: the links are walked beside the addresses.
    void linksOfSeveralAddresses()
    {
        TempProgramDir dir;
        dir.createAllTables();
        categoryTables(dir);
        // The list index is the address ID. Only region 3 is chosen, so IDs 2, 5 and 6 ({3}, {2,3}
        // and {3}) must pass. Empty lists, {1} and {1,2} fail. Every mark starts at 0.
        const QList<QList<int>> raum = {{}, {1}, {3}, {1, 2}, {}, {2, 3}, {3}, {}};
        for (int id = 0; id < raum.size(); ++id) {
            fixture::address(dir, id, QStringLiteral("1"), 1, 0);
            fixture::links(dir, QStringLiteral("ADRA"), QStringLiteral("RAUM_ID"), id, raum[id]);
        }
        const filter::FilterResult r = FilterPass(flagsOf(QStringLiteral("R"))).run();
        QList<int> marks;
        for (int id = 0; id < raum.size(); ++id)
            marks << markOf(id);
        QCOMPARE(marks, (QList<int>{0, 0, 1, 0, 0, 1, 1, 0}));
        // RAUM has three records, so three reads show it was read once for all eight addresses,
        // not once per address.
        QCOMPARE(r.passed, 3);
        QCOMPARE(r.categoryReads, 3); // each region once
    }

    void secondRunPostsNothing()
    {
        TempProgramDir dir;
        dir.createAllTables();
        categoryTables(dir);
        // This gives postal codes 0, 1000, … 49000, types cycling through 1 to 5 and marks
        // alternating 0 and 1. The 10000-40000 range then leaves both passes and fails, and the
        // alternating marks ensure the first run has something to change.
        for (int id = 0; id < 50; ++id) {
            fixture::address(dir, id, QString::number(id * 1000), 1 + id % 5, id % 2);
            fixture::links(dir, QStringLiteral("ADRA"), QStringLiteral("RAUM_ID"), id, {1 + id % 3});
            fixture::links(dir, QStringLiteral("ADST"), QStringLiteral("STIL_ID"), id, {1 + id % 2});
        }
        const FilterFlags flags = flagsOf(QStringLiteral("PARS"), 10000, 40000);
        const filter::FilterResult first = FilterPass(flags).run();
        QVERIFY(first.changed > 0);

        // The change count of this connection is compared around the second run. An equal count
        // shows that no row was written through it, not even one rewritten with its old value.
        auto &session = data::Session::instance();
        const auto conn = session.connect(session.tableFilePath(QStringLiteral("Tourbuch"), QStringLiteral("ADRE")),
                                          QStringLiteral("ADRE"));
        const int before = sqlite3_total_changes(conn->handle());
        const filter::FilterResult second = FilterPass(flags).run();
        // Every mark already matches its verdict, so the second run changes nothing and reaches
        // the same number of passes.
        QCOMPARE(second.changed, 0);
        QCOMPARE(second.passed, first.passed);
        QCOMPARE(sqlite3_total_changes(conn->handle()), before);
    }

    void emptyAddressTable()
    {
        TempProgramDir dir;
        dir.createAllTables();
        QList<int> progress;
        FilterPass pass(flagsOf(QStringLiteral("PARSL")));
        // The callback records each report as a done and total pair.
        pass.setProgress([&](int done, int total) { progress << done << total; });
        const filter::FilterResult r = pass.run();
        QCOMPARE(r.total, 0);
        // Even with no records, progress is reported twice, each time 0 of 0.
        QCOMPARE(progress, (QList<int>{0, 0, 0, 0}));
    }

    // A link or an entry that is no number fails the run only where a
    // tested address depends on it.
    void unreadableLinks_data()
    {
        // One or more "TABLE:statement" parts are joined by ';'. Each statement runs on the table
        // named before its first colon.
        QTest::addColumn<QString>("sql"); // on the table named first
        QTest::addColumn<QString>("plz"); // of address 5
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("expected"); // mark of address 5 when it does not fail

        // The first row fails because the unreadable link is the only one. In the second, a chosen
        // link beside the unreadable one lets the run finish. In the third, postal code 5 is out
        // of range, so the links are never needed. In the fourth, the text address ID belongs to
        // no tested address.
        QTest::newRow("unreadable link, no chosen one") << "ADRA:INSERT INTO ADRA (ADRE_ID, RAUM_ID) VALUES (5, 'x')"
                                                        << "50000" << true << 0;
        QTest::newRow("unreadable link beside a chosen one")
            << "ADRA:INSERT INTO ADRA (ADRE_ID, RAUM_ID) VALUES (5, 'x'), (5, 3)"
            << "50000" << false << 1;
        QTest::newRow("unreadable link of an address outside the postal codes")
            << "ADRA:INSERT INTO ADRA (ADRE_ID, RAUM_ID) VALUES (5, 'x')"
            << "5" << false << 0;
        QTest::newRow("link with a text address ID")
            << "ADRA:INSERT INTO ADRA (ADRE_ID, RAUM_ID) VALUES ('x', 'x'), (5, 3)"
            << "50000" << false << 1;
        // Region 2's SEL is unreadable. The run fails when address 5 links to region 2, and
        // finishes when only region 3 is linked.
        QTest::newRow("linked entry with an unreadable SEL") << "RAUM:UPDATE RAUM SET RAUM_SEL = 'x' WHERE RAUM_ID = 2;"
                                                                "ADRA:INSERT INTO ADRA (ADRE_ID, RAUM_ID) VALUES (5, 2)"
                                                             << "50000" << true << 0;
        QTest::newRow("unreadable SEL no address asks for") << "RAUM:UPDATE RAUM SET RAUM_SEL = 'x' WHERE RAUM_ID = 2;"
                                                               "ADRA:INSERT INTO ADRA (ADRE_ID, RAUM_ID) VALUES (5, 3)"
                                                            << "50000" << false << 1;
    }

    void unreadableLinks()
    {
        QFETCH(QString, sql);
        QFETCH(QString, plz);
        QFETCH(bool, fails);
        QFETCH(int, expected);
        TempProgramDir dir;
        dir.createAllTables();
        categoryTables(dir);
        // Address 4 links only to region 1, which is unchosen. A finished run must lower its mark
        // from 1 to 0, while a failed run must leave it at 1.
        fixture::address(dir, 4, QStringLiteral("50000"), 1, 1);
        fixture::address(dir, 5, plz, 1, 1 - expected);
        fixture::links(dir, QStringLiteral("ADRA"), QStringLiteral("RAUM_ID"), 4, {1});
        // section(':', 1) keeps everything after the first colon, so a statement may itself
        // contain colons.
        for (const QString &part : sql.split(QLatin1Char(';')))
            dir.exec(part.section(QLatin1Char(':'), 0, 0), {part.section(QLatin1Char(':'), 1)});
        const FilterFlags flags = flagsOf(QStringLiteral("PR"), 10000, 99999);
        // On failure both marks stay as they were, including address 4's, whose own verdict
        // depends on no unreadable data.
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(data::DatabaseError, FilterPass(flags).run());
            QCOMPARE(markOf(4), 1);
            QCOMPARE(markOf(5), 1 - expected);
        } else {
            FilterPass(flags).run();
            QCOMPARE(markOf(4), 0);
            QCOMPARE(markOf(5), expected);
        }
    }

    // A run reads again what changed since the last one, whoever changed
    // it: here another connection to the file, as another program would.
    void changesBetweenRuns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("expected");  // mark of address 5 afterwards
        QTest::addColumn<int>("neighbour"); // mark of address 4 afterwards

        // Changing the postal code, type, region link or style link concerns only address 5, so
        // the neighbour keeps its 1. Unchoosing region 3 fails both addresses. A mark set to 0 by
        // hand is put back to 1 by the next run.
        QTest::newRow("postal code") << "ADRE"
                                     << "UPDATE ADRE SET ADRE_PLZ = '5' WHERE ADRE_ID = 5" << 0 << 1;
        QTest::newRow("type") << "ADRE"
                              << "UPDATE ADRE SET ADRE_TYP = 4 WHERE ADRE_ID = 5" << 0 << 1;
        QTest::newRow("region no longer chosen") << "RAUM"
                                                 << "UPDATE RAUM SET RAUM_SEL = 0 WHERE RAUM_ID = 3" << 0 << 0;
        QTest::newRow("region link removed") << "ADRA"
                                             << "DELETE FROM ADRA WHERE ADRE_ID = 5" << 0 << 1;
        QTest::newRow("style link changed") << "ADST"
                                            << "UPDATE ADST SET STIL_ID = 2 WHERE ADRE_ID = 5" << 0 << 1;
        QTest::newRow("mark set by hand") << "ADRE"
                                          << "UPDATE ADRE SET ADRE_SEL = 0 WHERE ADRE_ID = 5" << 1 << 1;
    }

    void changesBetweenRuns()
    {
        QFETCH(QString, table);
        QFETCH(QString, sql);
        QFETCH(int, expected);
        QFETCH(int, neighbour);
        TempProgramDir dir;
        dir.createAllTables();
        categoryTables(dir);
        // Both addresses pass every test (postal 50000, type 1, region 3, style 1) and start with
        // mark 0.
        for (int id : {4, 5}) {
            fixture::address(dir, id, QStringLiteral("50000"), 1, 0);
            fixture::links(dir, QStringLiteral("ADRA"), QStringLiteral("RAUM_ID"), id, {3});
            fixture::links(dir, QStringLiteral("ADST"), QStringLiteral("STIL_ID"), id, {1});
        }
        const FilterFlags flags = flagsOf(QStringLiteral("PARS"), 10000, 99999);
        // The first run raises both marks. The second changes nothing, so any change after the
        // outside write comes from that write alone.
        QCOMPARE(FilterPass(flags).run().passed, 2);
        QCOMPARE(FilterPass(flags).run().changed, 0);

        sqlite3 *other = nullptr;
        // A separate sqlite handle on the table file writes outside the session. It is closed
        // before rc is checked, so a failed statement does not leave it open.
        QCOMPARE(sqlite3_open(QFile::encodeName(dir.file(table + QStringLiteral(".FFD"))).constData(), &other),
                 SQLITE_OK);
        const int rc = sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(rc, SQLITE_OK);

        FilterPass(flags).run();
        QCOMPARE(markOf(5), expected);
        QCOMPARE(markOf(4), neighbour);
    }

    // An error ends the run with every mark as it was before.
    void errorKeepsOldMarks()
    {
        TempProgramDir dir;
        dir.createAllTables();
        categoryTables(dir);
        // All ten addresses pass the postal and type tests and start with mark 1.
        for (int id = 0; id < 10; ++id)
            fixture::address(dir, id, QStringLiteral("50000"), 1, 1);
        // A type that is no number, read only when the type is tested.
        dir.exec(QStringLiteral("ADRE"), {QStringLiteral("UPDATE ADRE SET ADRE_TYP = 'x' WHERE ADRE_ID = 7")});
        QVERIFY_THROWS_EXCEPTION(data::DatabaseError, FilterPass(flagsOf(QStringLiteral("PA"), 1, 99999)).run());
        for (int id = 0; id < 10; ++id)
            QCOMPARE(markOf(id), 1);
        // A missing table file is an error before anything is read.
        QFile::remove(dir.file(QStringLiteral("LOKA.FFD")));
        QVERIFY_THROWS_EXCEPTION(data::DatabaseError, FilterPass(flagsOf(QString())).run());
        // The failed run must not recreate the removed file.
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("LOKA.FFD"))));
    }
};

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(TestFilterRun)
#include "tst_filterrun.moc"
