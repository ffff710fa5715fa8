// The filter pass over generated databases of a few thousand addresses,
// compared with the verdicts worked out here from the generated data alone:
// every combination of restrictions, marks before the run of every kind.

#include "FilterFixture.h"
#include "data/Session.h"
#include "filter/FilterRun.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <sqlite3.h>
#include <vector>

namespace {

// One generated ADRE row. The postal code is a QVariant so that a NULL value stays distinct from
// an empty string. The type is drawn from 0..5 and is looked up as an ATYP ID; ATYP only has IDs
// 1..5, so type 0 never counts as chosen.
struct Address {
    int id = 0;
    QVariant plz;
    int type = 0;
};

// One generated database as plain data.
struct Model {
    std::vector<Address> addresses;
    // Only SEL 1 counts as chosen. Generated values are 1 for about half the IDs, 0 for four in
    // ten and 2 for one in ten; an ID missing here reads as 0.
    QHash<QString, QHash<int, int>> sel;         // category table -> ID -> SEL
    // Being a set, repeated draws of the same pair collapse into one link. The pairs may name
    // category ID -1 or addresses that are not in the list.
    QHash<QString, QSet<QPair<int, int>>> links; // link table -> (address, category ID)
};

// The tables are generated in this order from one random stream, so reordering them changes the
// data each seed produces.
const QStringList Categories = {QStringLiteral("ATYP"), QStringLiteral("RAUM"), QStringLiteral("STIL"),
                                QStringLiteral("LOKA")};

// Postal codes as users type them, including the unreadable ones.
QVariant randomPlz(QRandomGenerator &random)
{
    // Five of the twelve cases are special and the other seven give a plain number. "D-…" and the
    // empty string never read as a number; " 1234 " reads as 1234 once trimmed; "01234" reads as
    // 1234.
    switch (random.bounded(12)) {
    case 0:
        return QVariant();
    case 1:
        return QString();
    case 2:
        return QStringLiteral("D-%1").arg(random.bounded(10000, 99999));
    case 3:
        return QStringLiteral(" %1 ").arg(random.bounded(1000, 99999));
    case 4:
        return QStringLiteral("0%1").arg(random.bounded(1000, 9999));
    default:
        return QString::number(random.bounded(1000, 99999));
    }
}

// Address IDs with gaps; with wide IDs some lie far apart, so that the
// pass cannot keep them as one dense span.
Model generate(quint32 seed, int count, bool wideIds)
{
    QRandomGenerator random(seed);
    Model m;
    for (const QString &table : Categories) {
        // ATYP always gets IDs 1..5 so that address types 1..5 can match. The other tables get
        // 4..33 IDs before some are skipped.
        const int entries = table == QLatin1String("ATYP") ? 5 : 4 + int(random.bounded(30));
        for (int id = 1; id <= entries; ++id) {
            if (random.bounded(8) == 0)
                continue; // an ID no record has
            const int r = int(random.bounded(10));
            // Draws 0..4 give 1, 5..8 give 0 and 9 gives 2.
            m.sel[table].insert(id, r < 5 ? 1 : r < 9 ? 0 : 2);
        }
    }
    // Starting at 0..2 and adding 1..3 each step keeps the IDs strictly rising, so they never
    // repeat. For example, a start of 1 with steps 2 and 1 gives 3 and 4.
    int id = int(random.bounded(3));
    for (int i = 0; i < count; ++i) {
        id += 1 + int(random.bounded(3));
        // About one address in a hundred jumps ahead by up to 2^26 - 1.
        if (wideIds && random.bounded(100) == 0)
            id += int(random.bounded(1 << 26));
        m.addresses.push_back({id, randomPlz(random), int(random.bounded(6))});
    }
    const QHash<QString, QString> linkOf = {{QStringLiteral("ADRA"), QStringLiteral("RAUM")},
                                            {QStringLiteral("ADST"), QStringLiteral("STIL")},
                                            {QStringLiteral("ADLO"), QStringLiteral("LOKA")}};
    for (auto it = linkOf.begin(); it != linkOf.end(); ++it) {
        // With 10 SEL entries, entries is 14 and linked runs from -1 to 14. IDs above the largest
        // category ID, and skipped IDs, have no record and never pass.
        const int entries = int(m.sel[it.value()].size()) + 4;
        for (const Address &a : m.addresses) {
            const int n = int(random.bounded(4));
            for (int k = 0; k < n; ++k) {
                // Also IDs without a record and IDs below 0, which never count.
                const int linked = int(random.bounded(entries + 2)) - 1;
                m.links[it.key()].insert({a.id, linked});
            }
        }
        // Links of addresses that do not exist.
        for (int k = 0; k < 20; ++k)
            m.links[it.key()].insert({m.addresses.back().id + 1 + int(random.bounded(100)), 1});
    }
    return m;
}

// Writes the ADRE rows first, then the category tables, then the link tables. writeTo is skipped
// for any table whose row set came out empty.
void store(const TempProgramDir &dir, const Model &m)
{
    TableRows adre(QStringLiteral("ADRE"));
    for (const Address &a : m.addresses)
        adre.add(address(a.id, a.id, QStringLiteral("Adresse %1").arg(a.id), 0)
                     .with(QStringLiteral("ADRE_PLZ"), a.plz)
                     .with(QStringLiteral("ADRE_TYP"), a.type));
    adre.writeTo(dir);
    for (const QString &table : Categories) {
        TableRows entries(table);
        for (auto it = m.sel[table].begin(); it != m.sel[table].end(); ++it)
            entries.add(category(table, it.key(), QStringLiteral("Eintrag %1").arg(it.key()), it.value()));
        if (!entries.isEmpty())
            entries.writeTo(dir);
    }
    for (const QString &table : {QStringLiteral("ADRA"), QStringLiteral("ADST"), QStringLiteral("ADLO")}) {
        TableRows links(table);
        for (const auto &[id, entry] : m.links[table])
            links.add(link(table, id, entry));
        if (!links.isEmpty())
            links.writeTo(dir);
    }
}

// SEL 0, SEL 2 and IDs without a record all give false. On a const model, operator[] returns a
// copy and inserts nothing.
bool chosen(const Model &m, const QString &category, int id)
{
    return m.sel[category].value(id, 0) == 1;
}

// The verdict as the filter's rules state it, from the model alone.
int expectedVerdict(const Model &m, const Address &a, const filter::FilterFlags &f,
                    const QHash<QString, QSet<int>> &passing)
{
    // A NULL code becomes 0 with ok still false, so it is rejected like any unreadable one. The
    // range is inclusive: with 100..200, a code of 200 passes.
    if (f.FilterPLZ) {
        bool ok = false;
        const int plz = a.plz.isNull() ? 0 : a.plz.toString().trimmed().toInt(&ok);
        if (!ok || plz < f.PLZFrom || plz > f.PLZTo)
            return 0;
    }
    // The address type serves directly as the ATYP ID.
    if (f.FilterATyp && !chosen(m, QStringLiteral("ATYP"), a.type))
        return 0;
    if (f.FilterRaum && !passing[QStringLiteral("ADRA")].contains(a.id))
        return 0;
    // Stil restricts only types 1 and 3 by their links. Every other type fails whenever this
    // restriction is on.
    if (f.FilterStil && ((a.type != 1 && a.type != 3) || !passing[QStringLiteral("ADST")].contains(a.id)))
        return 0;
    // Loka restricts only type 3; every other type passes this step.
    if (f.FilterLoka && a.type == 3 && !passing[QStringLiteral("ADLO")].contains(a.id))
        return 0;
    return 1;
}

// Per link table, the addresses with a link to a chosen entry.
QHash<QString, QSet<int>> passingAddresses(const Model &m)
{
    QHash<QString, QSet<int>> passing;
    const QHash<QString, QString> categoryOf = {{QStringLiteral("ADRA"), QStringLiteral("RAUM")},
                                                {QStringLiteral("ADST"), QStringLiteral("STIL")},
                                                {QStringLiteral("ADLO"), QStringLiteral("LOKA")}};
    // Negative IDs are skipped before the lookup. Links of unknown addresses land in the set as
    // well but are never asked for, because verdicts are computed only for generated addresses.
    for (auto it = categoryOf.begin(); it != categoryOf.end(); ++it)
        for (const auto &[address, id] : m.links[it.key()])
            if (id >= 0 && chosen(m, it.value(), id))
                passing[it.key()].insert(address);
    return passing;
}

// The value order matters, since the test picks a kind as Marks((which + seed) % 4).
enum class Marks { AllZero, AllOne, Random, Verdicts };

void execute(sqlite3 *db, const char *sql)
{
    // On failure QVERIFY returns only from this helper; the caller goes on.
    QVERIFY(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK);
}

// Marks before the run: every old value beside every verdict, and also
// marks the pass never writes (2, none).
void setMarks(sqlite3 *db, Marks marks, quint32 seed, const std::vector<int> &verdicts, const Model &m)
{
    switch (marks) {
    case Marks::AllZero:
        execute(db, "UPDATE ADRE SET ADRE_SEL = 0");
        break;
    case Marks::AllOne:
        execute(db, "UPDATE ADRE SET ADRE_SEL = 1");
        break;
    case Marks::Random:
        // Each abs(random()) is drawn separately. Remainders 0..4 give 0 or 1, while 5 and 6 give
        // 2 and NULL, one in seven each.
        execute(db, "UPDATE ADRE SET ADRE_SEL = CASE abs(random()) % 7 WHEN 5 THEN 2 WHEN 6 THEN NULL "
                    "ELSE abs(random()) % 2 END");
        break;
    case Marks::Verdicts: {
        // Every mark right but about one in a hundred.
        QRandomGenerator random(seed);
        // One transaction around thousands of single-row updates.
        execute(db, "BEGIN");
        sqlite3_stmt *update = nullptr;
        sqlite3_prepare_v2(db, "UPDATE ADRE SET ADRE_SEL = ?1 WHERE ADRE_ID = ?2", -1, &update, nullptr);
        for (size_t i = 0; i < verdicts.size(); ++i) {
            // 1 - verdict flips 0 and 1, so about one mark in a hundred is wrong before the run.
            sqlite3_bind_int(update, 1, random.bounded(100) == 0 ? 1 - verdicts[i] : verdicts[i]);
            sqlite3_bind_int(update, 2, m.addresses[i].id);
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        sqlite3_finalize(update);
        execute(db, "COMMIT");
        break;
    }
    }
}

// The marks by address ID. No mark (NULL) reads as 0, as the pass reads it:
// such an address is not in the filter and keeps its empty mark.
QHash<int, int> storedMarks(sqlite3 *db)
{
    QHash<int, int> marks;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT ADRE_ID, ADRE_SEL FROM ADRE", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        marks.insert(sqlite3_column_int(s, 0), sqlite3_column_int(s, 1));
    sqlite3_finalize(s);
    return marks;
}

// Bit 0 turns on PLZ, 1 ATyp, 2 Raum, 3 Stil and 4 Loka; which = 5, for example, restricts by PLZ
// and Raum. The values 0..31 cover every combination.
filter::FilterFlags flagsOf(int which, int from, int to)
{
    filter::FilterFlags f;
    f.FilterPLZ = (which & 1) != 0;
    f.FilterATyp = (which & 2) != 0;
    f.FilterRaum = (which & 4) != 0;
    f.FilterStil = (which & 8) != 0;
    f.FilterLoka = (which & 16) != 0;
    f.PLZFrom = from;
    f.PLZTo = to;
    return f;
}

} // namespace

class TestFilterVerdicts : public QObject {
    Q_OBJECT

private slots:
    void againstModel_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("wideIds");
        // Sizes run from 2250 to 3500 addresses, and seeds 3 and 6 use wide IDs.
        for (quint32 seed = 1; seed <= 6; ++seed)
            QTest::addRow("seed %u", seed) << seed << 2000 + int(seed) * 250 << (seed % 3 == 0);
    }

    void againstModel()
    {
        QFETCH(quint32, seed);
        QFETCH(int, count);
        QFETCH(bool, wideIds);
        TempProgramDir dir;
        dir.createAllTables();
        const Model m = generate(seed, count, wideIds);
        store(dir, m);
        const QHash<QString, QSet<int>> passing = passingAddresses(m);

        auto &session = data::Session::instance();
        const auto conn = session.connect(session.tableFilePath(QStringLiteral("Tourbuch"), QStringLiteral("ADRE")),
                                          QStringLiteral("ADRE"));
        // A separate stream for the ranges: from lies in 1..59999 and to in from..from+49999.
        QRandomGenerator random(seed * 7919);
        for (int which = 0; which < 32; ++which) {
            const int from = int(random.bounded(1, 60000));
            const int to = from + int(random.bounded(50000));
            const filter::FilterFlags flags = flagsOf(which, from, to);
            std::vector<int> verdicts;
            int passed = 0;
            for (const Address &a : m.addresses) {
                verdicts.push_back(expectedVerdict(m, a, flags, passing));
                passed += verdicts.back();
            }
            // Each kind of marks meets every restriction over the seeds.
            const Marks marks = Marks((which + int(seed)) % 4);
            {
                const QByteArray where =
                    QStringLiteral("restrictions %1, marks %2").arg(which).arg(int(marks)).toUtf8();
                setMarks(conn->handle(), marks, seed + quint32(which), verdicts, m);
                const QHash<int, int> before = storedMarks(conn->handle());
                int changes = 0;
                for (size_t i = 0; i < verdicts.size(); ++i)
                    changes += before.value(m.addresses[i].id) != verdicts[i];

                // The count taken before the run; the difference afterwards is what this
                // connection sees written during the pass.
                const int written = sqlite3_total_changes(conn->handle());
                const filter::FilterResult r = filter::FilterPass(flags).run();
                QVERIFY2(r.total == int(m.addresses.size()), where.constData());
                QVERIFY2(r.passed == passed, where.constData());
                // Only the marks that change are written.
                QVERIFY2(r.changed == changes, where.constData());
                QVERIFY2(sqlite3_total_changes(conn->handle()) - written == changes, where.constData());

                const QHash<int, int> after = storedMarks(conn->handle());
                // Every address is checked against its verdict, with NULL read as 0.
                for (size_t i = 0; i < verdicts.size(); ++i)
                    QVERIFY2(after.value(m.addresses[i].id) == verdicts[i], QStringLiteral("%1, address %2")
                                                                                .arg(QString::fromUtf8(where))
                                                                                .arg(m.addresses[i].id)
                                                                                .toUtf8()
                                                                                .constData());
            }
        }
    }
};

// The test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFilterVerdicts)
#include "tst_filterverdicts.moc"
