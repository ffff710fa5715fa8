// The full-text search: queries against the index beside a scan of the same
// folded text with LIKE, and building the index from the tables beside
// inserting the same folded text into a bare FTS5 trigram table.

#include "Figures.h"
#include "Sql.h"

#include "transfer/Directory.h"
#include "data/Session.h"
#include "search/Folding.h"
#include "search/SearchIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <sqlite3.h>

namespace bench {

namespace {

// The tables are opened read-only in the program directory and only their handles go to
// search::readSource; the table objects live until it returns.
search::Source readTables(const QString &programDir)
{
    const QDir dir(programDir);
    const auto adre = transfer::openTable(dir, QStringLiteral("ADRE"), transfer::Access::ReadOnly);
    const auto note = transfer::openTable(dir, QStringLiteral("NOTE"), transfer::Access::ReadOnly);
    return search::readSource(adre->handle(), note->handle());
}

// One address as both peers index it: head is name, addition, street and place joined by newlines;
// body is the description, and note is the address's note, each turned into plain text before
// folding.
struct FoldedRow {
    int id;
    QString head, body, note;
};

// What both peers start from: the text as the reader shows it, folded.
std::vector<FoldedRow> foldedRows(const search::Source &source)
{
    // One row per address, in the order of source.addresses.
    std::vector<FoldedRow> rows;
    rows.reserve(source.addresses.size());
    for (const search::SourceAddress &a : source.addresses)
        rows.push_back({a.id,
                        search::fold(a.name + QLatin1Char('\n') + a.addition + QLatin1Char('\n') + a.street
                                     + QLatin1Char('\n') + a.place),
                        search::fold(search::plainText(a.description)),
                        search::fold(search::plainText(source.notes.value(a.ref)))});
    return rows;
}

// One to three words a user of the directory would look for.
QStringList makeQueries()
{
    // Forty words, some with umlauts, which is why they are read with QString::fromUtf8.
    static const char *const words[] = {
        "biergarten", "open air",     "barrierefrei", "konzert",    "jazz",      "rock",   "bühne",      "festival",
        "müller",     "strasse",      "club",         "kulturhaus", "halle",     "gage",   "hutkonzert", "flügel",
        "technik",    "hamburg",      "münchen",      "köln",       "berlin",    "keller", "blues",      "punk",
        "folk",       "tontechniker", "kapazität",    "personen",   "www",       "info@",  "bandzimmer", "catering",
        "camping",    "vinyl",        "label",        "presse",     "rezension", "sommer", "stadtfest",  "zuschuss"};
    // The fixed seed 19 and the standard mt19937 sequence give the same 100 queries on every run,
    // so figures from different runs compare.
    std::mt19937 random(19);
    QStringList queries;
    for (int i = 0; i < 100; ++i) {
        // random() % 3 is 0 to 2, so each query has one to three words; a word may come twice.
        const int count = 1 + int(random() % 3);
        QStringList query;
        for (int w = 0; w < count; ++w)
            query << QString::fromUtf8(words[random() % std::size(words)]);
        queries << query.join(QLatin1Char(' '));
    }
    return queries;
}

// An empty file is an empty database.
void createEmpty(const QString &file)
{
    // SqlDatabase opens without SQLITE_OPEN_CREATE, so the file must exist first; removing it
    // before gives every call a zero-length file, whatever a former run left.
    QFile::remove(file);
    QFile created(file);
    if (!created.open(QIODevice::WriteOnly))
        throw SqlError((file + QStringLiteral(": cannot create")).toStdString());
}

void createPeerIndex(const QString &file, const std::vector<FoldedRow> &rows)
{
    createEmpty(file);
    SqlDatabase db(file);
    // Without a rollback journal and without syncing, the peer's build time is mostly FTS5 work.
    db.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
    db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // The three columns match FoldedRow, and the trigram tokenizer indexes every three-character
    // run, so substrings match as LIKE would.
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE fts USING fts5(head, body, note, tokenize='trigram')"));
    // All rows go in one transaction, committed once at the end.
    db.exec(QStringLiteral("BEGIN"));
    // The rowid is the address id, so a hit leads straight back to its address; the statement is
    // prepared once and reset after each row.
    SqlStatement insert(db.handle(), QStringLiteral("INSERT INTO fts(rowid, head, body, note) VALUES(?, ?, ?, ?)"));
    for (const FoldedRow &row : rows) {
        insert.bind(1, qint64(row.id));
        insert.bind(2, row.head);
        insert.bind(3, row.body);
        insert.bind(4, row.note);
        insert.step();
        insert.reset();
    }
    db.exec(QStringLiteral("COMMIT"));
}

} // namespace

std::vector<Row> searchFigures(const Context &context)
{
    // Both indexes and the scan table live in this directory, and it is removed when the function
    // returns.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tourbuch-bench-search-XXXXXX"));
    const search::Source source = readTables(context.programDir);
    const std::vector<FoldedRow> rows = foldedRows(source);

    // --- the index built from the tables
    const int buildRounds = std::min(context.rounds, 3);
    const QString oursDir = work.filePath(QStringLiteral("ours"));
    QDir().mkpath(oursDir);
    const QString peerIndex = work.filePath(QStringLiteral("peer.fts"));
    // Our round discards the index directory and rebuilds it from tables read inside the timed
    // lambda; the peer round starts from the rows folded once above, and createPeerIndex empties
    // its file each time.
    const PairTimes build = timePair(
        buildRounds, [&] { search::SearchIndex::discard(oursDir); },
        [&] {
            search::SearchIndex index(oursDir);
            index.rebuild(readTables(context.programDir));
        },
        {}, [&] { createPeerIndex(peerIndex, rows); });
    Row indexRow = ratioRow(QStringLiteral("search index"), QStringLiteral("ms"), median(build.ours),
                            median(build.peer), 1.5);

    // --- queries: the ranked first 50 hits against a LIKE scan of the same text
    const QString peerTable = work.filePath(QStringLiteral("peer.db"));
    // The scan table holds head, body and note as one newline-joined text per address, so one LIKE
    // sees all three parts.
    createEmpty(peerTable);
    {
        SqlDatabase db(peerTable);
        db.exec(QStringLiteral("CREATE TABLE plain(id INTEGER PRIMARY KEY, txt TEXT)"));
        db.exec(QStringLiteral("BEGIN"));
        SqlStatement insert(db.handle(), QStringLiteral("INSERT INTO plain(id, txt) VALUES(?, ?)"));
        for (const FoldedRow &row : rows) {
            insert.bind(1, qint64(row.id));
            insert.bind(2, row.head + QLatin1Char('\n') + row.body + QLatin1Char('\n') + row.note);
            insert.step();
            insert.reset();
        }
        db.exec(QStringLiteral("COMMIT"));
    }
    // The index left by the last build round is brought up to date before the queries are timed.
    search::SearchIndex index(oursDir);
    index.bringUpToDate(source);
    SqlDatabase peer(peerTable);
    const QStringList queries = makeQueries();
    int oursAt = 0;
    int peerAt = 0;
    int mismatches = 0;
    // -1 marks a query the scan has not run yet.
    std::vector<int> scanned(size_t(queries.size()), -1);
    // oursAt and peerAt count every call, and the modulo keeps them inside the 100 queries should
    // timePair call a side more often than that.
    const PairTimes times = timePair(
        int(queries.size()), {},
        [&] {
            // Only the first 50 ranked hits are fetched, with counting left for later; the hits
            // themselves are not checked here.
            const search::Hits hits = index.search(queries[oursAt % queries.size()], 50,
                                                   search::SearchIndex::Counting::Later);
            Q_UNUSED(hits);
            ++oursAt;
        },
        {},
        [&] {
            // The query is split as the index splits it, and each word becomes its own LIKE joined
            // by AND: "jazz köln" gives "txt LIKE ?1 AND txt LIKE ?2" with "%jazz%" and "%köln%"
            // bound.
            const QStringList words = search::queryWords(queries[peerAt % queries.size()]);
            QStringList conditions;
            for (int i = 0; i < words.size(); ++i)
                conditions << QStringLiteral("txt LIKE ?%1").arg(i + 1);
            // The statement is prepared inside the timed part, because its text depends on the
            // number of words.
            SqlStatement scan(
                peer.handle(),
                QStringLiteral("SELECT id FROM plain WHERE %1").arg(conditions.join(QStringLiteral(" AND "))));
            for (int i = 0; i < words.size(); ++i)
                scan.bind(i + 1, QLatin1Char('%') + words[i] + QLatin1Char('%'));
            int found = 0;
            // Every matching row is stepped through, so the time covers the whole scan, not the
            // first hit.
            while (scan.step())
                ++found;
            // The count of the last call for each query is what the index's count is checked
            // against.
            scanned[size_t(peerAt % queries.size())] = found;
            ++peerAt;
        });
    // Every query finds as many addresses in the index as the scan finds.
    for (qsizetype q = 0; q < queries.size(); ++q)
        if (index.count(queries[q]) != scanned[size_t(q)])
            ++mismatches;
    // The goal is a ratio of 0.05.
    Row searchRow = ratioRow(QStringLiteral("search"), QStringLiteral("ms"), median(times.ours), median(times.peer),
                             0.05);
    // A mismatch means index and scan disagree on how many addresses a query finds.
    if (mismatches > 0)
        searchRow.failures << QStringLiteral("%1 queries found other addresses than the scan").arg(mismatches);
    return {searchRow, indexRow};
}

} // namespace bench
