// The search index: folding, what counts as a hit, an index that follows
// the tables and mends itself.

#include "TableAccess.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "data/Session.h"
#include "search/Folding.h"
#include "search/IndexKeeper.h"
#include "search/SearchIndex.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using search::Hits;
using search::SearchIndex;
using search::Source;
using search::SourceAddress;

namespace {

// Wraps the body in a minimal RTF document with a font table, the font name Arial and a closing
// \par. This gives the tests control words and a font name that must never count as searchable
// text. The body is inserted through arg() unchanged, so RTF escapes inside it reach the reader as
// escapes.
QString rtf(const QString &body)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                          "\\viewkind4\\uc1\\pard\\f0\\fs20 %1\\par}")
        .arg(body);
}

// Builds a SourceAddress whose ref is 1000 plus its id, so id 2 gets ref 1002; notes are keyed by
// that ref, not by the id. Every address gets the place Bamberg, which whereFoundAndSnippet checks
// on a hit.
SourceAddress address(int id, const QString &name, const QString &description = QString())
{
    SourceAddress a;
    a.id = id;
    a.ref = 1000 + id;
    a.name = name;
    a.place = QStringLiteral("Bamberg");
    a.description = description;
    return a;
}

// Keeps the ids in the order the hits come back, so a comparison against a list also checks the
// ranking.
QList<int> idsOf(const Hits &hits)
{
    QList<int> ids;
    for (const search::Hit &hit : hits.hits)
        ids << hit.id;
    return ids;
}

// SHA-256 of the whole file, or an empty array when the file cannot be opened. A file that is
// missing both before and after still compares equal.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Inode number from POSIX stat, or 0 when stat fails. The tests read an unchanged inode as the
// file having been updated in place rather than replaced by a new file.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A program directory with three addresses, a note, and the tables open
// through the session as the program has them.
struct ProgramTables {
    // Owns the temporary program directory; the table files written below live there for as long
    // as this struct exists.
    TempProgramDir dir;
    ProgramTables()
    {
        dir.createAllTables();
        // Three addresses with ids 0 to 2 and refs 11 to 13. Only ids 0 and 2 have ADRE_SEL set to
        // 1, and id 2 has a null memo, so it has no description at all.
        TableRows(QStringLiteral("ADRE"), {"ADRE_ID", "ADRE_REF", "ADRE_NAME", "ADRE_ORT", "ADRE_SEL", "ADRE_MEMO"})
            .values({0, 11, "Alte Mühle", "Bamberg", 1, rtf(QStringLiteral("Biergarten mit B\\'fchne"))})
            .values({1, 12, "Kulturhaus", "Erlangen", 0, rtf(QStringLiteral("Saal f\\'fcr 400 G\\'e4ste"))})
            .values({2, 13, "Zum Krug", "Fürth", 1, QVariant()})
            .writeTo(dir);
        // The note hangs on ADRE_REF 13, which is the address with id 2. Later searches for
        // "gage", "hut" and "festgage" therefore expect id 2 or a single hit.
        TableRows(QStringLiteral("NOTE")).add(note(13, rtf(QStringLiteral("keine Gage, nur Hut")))).writeTo(dir);
    }
    QString path() const { return dir.path(); }
};

// Polls for up to 20 seconds until the keeper reaches Ready or Failed. If it ends in Failed, the
// comparison of failure() prints the reason instead of a bare timeout.
void waitReady(search::IndexKeeper &keeper)
{
    QTRY_VERIFY_WITH_TIMEOUT(keeper.state() == search::IndexKeeper::State::Ready
                                 || keeper.state() == search::IndexKeeper::State::Failed,
                             20000);
    QCOMPARE(keeper.failure(), QString());
}

} // namespace

// Qt Test runs each private slot as a test case; a slot ending in _data supplies the rows that its
// namesake runs once each.
class TestSearchIndex : public QObject {
    Q_OBJECT
private slots:
    void folding_data();
    void folding();
    void queryWords_data();
    void queryWords();
    void hits_data();
    void hits();
    void whereFoundAndSnippet();
    void rankingAndLimit();
    void nameHitsFirst_data();
    void nameHitsFirst();
    void brokenDescription();
    void deletedOrDamagedFileRebuilt_data();
    void deletedOrDamagedFileRebuilt();
    void outdatedAddressReadAgain();
    void readOnlyDirectoryKeepsIndexInMemory();
    void keeperFollowsStoredDescriptionAndNote();
    void keeperRebuildsIndexDamagedWhileOpen();
    void searchLeavesTablesAlone();
};

void TestSearchIndex::folding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("lower case") << "KONZERT Halle"
                                << "konzert halle";
    QTest::newRow("umlauts") << "Müller Größe Bär"
                             << "muller grosse bar";
    QTest::newRow("umlaut pairs") << "Mueller Groesse Baer"
                                  << "muller grosse bar";
    QTest::newRow("capital umlauts") << "ÄÖÜ"
                                     << "aou";
    QTest::newRow("capital pairs") << "AE OE UE"
                                   << "a o u";
    QTest::newRow("sharp s") << "Straße"
                             << "strasse";
    QTest::newRow("accents") << "Café Élysée Señor Ångström"
                             << "cafe elysee senor angstrom";
    QTest::newRow("decomposed accent") << QStringLiteral("Cafe\u0301") << "cafe";
    QTest::newRow("letters of their own") << "Øresund Łódź"
                                          << "oresund lodz";
    // "Aee" folds to "ae": the A and the first e fold together as one pair, and the second e stays
    // on its own.
    QTest::newRow("a pair is taken once") << "Aee"
                                          << "ae";
    // The row expects an e right after an umlaut to be absorbed as well, so "äe" folds to the
    // single letter a.
    QTest::newRow("umlaut then e") << "äe"
                                   << "a";
    // Only umlauts and pairs are folded inside the address, as in "tuer" to "tur"; the @, the
    // hyphen and the dot stay where they are.
    QTest::newRow("punctuation kept") << "info@tuer-deal.de"
                                      << "info@tur-deal.de";
}

void TestSearchIndex::folding()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(search::fold(text), folded);
    // Every folded character knows where it came from.
    const search::FoldedText withOrigin = search::foldWithOrigin(text);
    QCOMPARE(withOrigin.text, folded);
    // The origin list has one entry per folded character plus a past-the-end entry. For "Straße"
    // (6 characters) the fold "strasse" has 7 characters, so there are 8 origins and the last one
    // is 6.
    QCOMPARE(qsizetype(withOrigin.origin.size()), folded.size() + 1);
    QCOMPARE(withOrigin.origin.back(), text.size());
    // Folded only as far as a hit ends, the origins up to there are the same.
    for (qsizetype upTo = 0; upTo <= folded.size(); ++upTo) {
        const search::FoldedText part = search::foldWithOrigin(text, upTo);
        QVERIFY(qsizetype(part.origin.size()) > upTo);
        for (qsizetype i = 0; i <= upTo; ++i)
            QCOMPARE(part.origin[size_t(i)], withOrigin.origin[size_t(i)]);
    }
}

void TestSearchIndex::queryWords_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("one word") << "Müller" << QStringList{"muller"};
    QTest::newRow("several, white space") << "  open\tAir \n Bühne " << QStringList{"open", "air", "buhne"};
    // Words shorter than three characters are dropped; "der" has exactly three and stays.
    QTest::newRow("short words left out") << "in der Halle" << QStringList{"der", "halle"};
    QTest::newRow("only short words") << "ab in" << QStringList{};
    // The length rule applies after folding: "Mue" becomes "mu" and "ue" becomes "u", both below
    // three, so nothing is left.
    QTest::newRow("folds below three") << "Mue ue" << QStringList{};
    QTest::newRow("punctuation around") << "\"Biergarten,\" (Hof)" << QStringList{"biergarten", "hof"};
    // Punctuation is stripped only at the edges of a word, so the whole mail address stays one
    // word.
    QTest::newRow("mail address whole") << "info@club.de" << QStringList{"info@club.de"};
    // Duplicates are removed after folding and case folding; the first occurrence keeps its place.
    QTest::newRow("each word once") << "Halle halle HALLE" << QStringList{"halle"};
    QTest::newRow("nothing") << "   " << QStringList{};
}

void TestSearchIndex::queryWords()
{
    QFETCH(QString, query);
    QFETCH(QStringList, words);
    QCOMPARE(search::queryWords(query), words);
}

// Each row indexes address 0 with the given fields next to an unrelated address 1. The row then
// expects either address 0 alone or no hit at all.
void TestSearchIndex::hits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    const QString none;
    // Both directions of every equivalence.
    QTest::newRow("muller finds Müller") << "Müller" << none << none << "muller" << true;
    QTest::newRow("mueller finds Müller") << "Müller" << none << none << "mueller" << true;
    QTest::newRow("Müller finds Mueller") << "Mueller" << none << none << "Müller" << true;
    QTest::newRow("muller finds Mueller") << "Mueller" << none << none << "muller" << true;
    QTest::newRow("Mueller finds muller") << "muller" << none << none << "Mueller" << true;
    QTest::newRow("ö and oe") << "Kölsch" << none << none << "koelsch" << true;
    QTest::newRow("oe and ö") << "Koelsch" << none << none << "kölsch" << true;
    QTest::newRow("ä and ae") << "Bär" << none << none << "baer" << true;
    QTest::newRow("ae and ä") << "Baer" << none << none << "bär" << true;
    QTest::newRow("strasse finds Straße") << "Straße" << none << none << "strasse" << true;
    QTest::newRow("Straße finds Strasse") << "Strasse" << none << none << "Straße" << true;
    QTest::newRow("é and e") << "Café Wien" << none << none << "cafe" << true;
    QTest::newRow("e and é") << "Cafe Wien" << none << none << "café" << true;
    QTest::newRow("case") << "JAZZKELLER" << none << none << "jazzKeller" << true;
    // A query word matches anywhere inside a word, not only a whole word.
    QTest::newRow("part of a word") << "Konzerthalle" << none << none << "halle" << true;
    QTest::newRow("other word") << "Konzerthalle" << none << none << "hallo" << false;
    // Description and note by their shown text, never by control words.
    QTest::newRow("description") << "Club" << rtf("Gro\\'dfer Biergarten") << none << "biergarten" << true;
    QTest::newRow("description folded") << "Club" << rtf("Gro\\'dfer Biergarten") << none << "grosser" << true;
    QTest::newRow("control word par") << "Club" << rtf("Bühne") << none << "par" << false;
    QTest::newRow("control word fcharset") << "Club" << rtf("Bühne") << none << "fcharset" << false;
    // "Arial" appears only in the font table that rtf() adds, so finding it would mean the RTF
    // header had been indexed.
    QTest::newRow("font name") << "Club" << rtf("Bühne") << none << "arial" << false;
    // A description that is not RTF is searched as plain text; the query's two words "open" and
    // "air" must both occur.
    QTest::newRow("plain text description") << "Club"
                                            << "Open Air im Hof" << none << "open air" << true;
    QTest::newRow("note") << "Club" << none << rtf("keine Gage") << "gage" << true;
    // Several words: every one somewhere, in any field.
    QTest::newRow("words in different fields")
        << "Alte Mühle" << rtf("Biergarten") << rtf("keine Gage") << "mühle biergarten gage" << true;
    QTest::newRow("one word missing") << "Alte Mühle" << rtf("Biergarten") << none << "mühle hallenbad" << false;
    // "in" is dropped as too short, but "der" has three letters and is not in "Alte Mühle". One
    // query word is missing, so there is no hit.
    QTest::newRow("short words ignored") << "Alte Mühle" << none << none << "in der Mühle" << false;
    QTest::newRow("short word beside a hit") << "Alte Mühle" << none << none << "an Mühle" << true;
    // A query with no word of three or more letters yields no hits, not every address.
    QTest::newRow("only short words") << "Am Ring" << none << none << "am" << false;
}

void TestSearchIndex::hits()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, note);
    QFETCH(QString, query);
    QFETCH(bool, found);
    QTemporaryDir dir;
    Source source;
    source.addresses.push_back(address(0, name, description));
    source.addresses.push_back(address(1, QStringLiteral("Anderes"), rtf(QStringLiteral("Nichts weiter"))));
    // An empty row value means no note; otherwise the note is keyed by address 0's ref (1000), as
    // notes are looked up by ref.
    if (!note.isEmpty())
        source.notes.insert(source.addresses[0].ref, note);
    SearchIndex index(dir.path());
    QVERIFY(index.bringUpToDate(source));
    const Hits hits = index.search(query, 50);
    QCOMPARE(idsOf(hits), found ? QList<int>{0} : QList<int>{});
    // The total must also be 0 or 1, so address 1 must never match any row.
    QCOMPARE(hits.total, found ? 1 : 0);
}

void TestSearchIndex::whereFoundAndSnippet()
{
    QTemporaryDir dir;
    Source source;
    // Address 0 holds the word in its name and in its long description, while address 1 has it
    // only in its note. The description is long enough on both sides of the hit to force cuts at
    // both ends.
    source.addresses.push_back(address(
        0, QStringLiteral("Biergarten am See"),
        rtf(QStringLiteral("Ein langer Text vorweg, damit der Ausschnitt vorne gek\\'fcrzt wird: gro\\'dfer "
                           "Biergarten mit B\\'fchne und noch viel mehr Text dahinter, der ebenfalls wegf\\'e4llt."))));
    source.addresses.push_back(address(1, QStringLiteral("Kulturhaus")));
    source.notes.insert(source.addresses[1].ref, rtf(QStringLiteral("Hinten ein Biergarten")));
    SearchIndex index(dir.path());
    QVERIFY(index.bringUpToDate(source));
    const Hits hits = index.search(QStringLiteral("biergarten"), 50);
    // The hit in the name ranks first.
    QCOMPARE(idsOf(hits), (QList<int>{0, 1})); // a hit in the name ranks first
    const search::Hit &first = hits.hits[0];
    // foundInText joins the labels of the fields that matched, in the order name, then
    // description.
    QCOMPARE(search::foundInText(first.foundIn), QStringLiteral("Name, Beschreibung"));
    QCOMPARE(first.place, QStringLiteral("Bamberg"));
    // The description's text around the hit, the hit as written.
    QCOMPARE(first.snippet.mid(first.boldStart, first.boldLength), QStringLiteral("Biergarten"));
    QVERIFY2(first.snippet.startsWith(QStringLiteral("… ")), qPrintable(first.snippet));
    QVERIFY2(first.snippet.endsWith(QStringLiteral(" …")), qPrintable(first.snippet));
    QVERIFY(first.snippet.contains(QStringLiteral("großer Biergarten mit Bühne")));
    // The snippet must come out on a single line.
    QVERIFY(!first.snippet.contains(QLatin1Char('\n')));
    QCOMPARE(search::foundInText(hits.hits[1].foundIn), QStringLiteral("Notiz"));
    // A folded hit is shown as the text has it.
    const Hits umlaut = index.search(QStringLiteral("buehne"), 50);
    QCOMPARE(umlaut.hits.at(0).snippet.mid(umlaut.hits[0].boldStart, umlaut.hits[0].boldLength),
             QStringLiteral("Bühne"));
}

void TestSearchIndex::rankingAndLimit()
{
    QTemporaryDir dir;
    Source source;
    // Thirty clubs with jazz only in the description (id 17 has just "Jazz"), plus id 30 with it
    // in the name: 31 hits in all.
    for (int id = 0; id < 30; ++id)
        source.addresses.push_back(address(id, QStringLiteral("Club %1").arg(id),
                                           rtf(id == 17 ? QStringLiteral("Jazz") : QStringLiteral("Rock und Jazz"))));
    source.addresses.push_back(address(30, QStringLiteral("Jazzkeller")));
    SearchIndex index(dir.path());
    QVERIFY(index.bringUpToDate(source));
    const Hits limited = index.search(QStringLiteral("jazz"), 5);
    // The total counts every hit, even though the limit returns only 5.
    QCOMPARE(limited.total, 31);
    QCOMPARE(int(limited.hits.size()), 5);
    QCOMPARE(limited.hits[0].id, 30); // in the name
    // A limit of 0 returns every hit.
    QCOMPARE(int(index.search(QStringLiteral("jazz"), 0).hits.size()), 31);
}

void TestSearchIndex::nameHitsFirst_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<int>("total"); // with the count left for later
    // Trace for "jazz": the name hits 5 and 7 come first in id order. Then come the rest by id: 1
    // through its description, 2 through the note on ref 1002, and 6 through its description.
    QTest::newRow("name hits, then the rest by number")
        << QStringLiteral("jazz") << 0 << QList<int>{5, 7, 1, 2, 6} << 5;
    // With Counting::Later, a list that the limit cuts reports total -1. When nothing is cut, as
    // in the rows with limit 0, the total is simply the list length.
    QTest::newRow("cut after the name hits") << QStringLiteral("jazz") << 2 << QList<int>{5, 7} << -1;
    QTest::newRow("cut among the rest") << QStringLiteral("jazz") << 3 << QList<int>{5, 7, 1} << -1;
    // Only 7 has both words in its name. Address 6 has "keller" in its name but "jazz" only in its
    // description, so it comes second.
    QTest::newRow("all words in the name") << QStringLiteral("jazz keller") << 0 << QList<int>{7, 6} << 2;
    QTest::newRow("no name hit") << QStringLiteral("biergarten") << 0 << QList<int>{3, 4} << 2;
    QTest::newRow("nothing") << QStringLiteral("polka") << 0 << QList<int>{} << 0;
}

void TestSearchIndex::nameHitsFirst()
{
    QFETCH(QString, query);
    QFETCH(int, limit);
    QFETCH(QList<int>, expected);
    QFETCH(int, total);
    QTemporaryDir dir;
    Source source;
    source.addresses = {address(0, QStringLiteral("Stadthalle")),
                        address(1, QStringLiteral("Alte Mühle"), rtf(QStringLiteral("Jazz am Freitag"))),
                        address(2, QStringLiteral("Kulturhaus")),
                        address(3, QStringLiteral("Zum Krug"), rtf(QStringLiteral("Biergarten"))),
                        address(4, QStringLiteral("Hofgut"), rtf(QStringLiteral("Biergarten am Fluss"))),
                        address(5, QStringLiteral("Jazzclub Süd")),
                        address(6, QStringLiteral("Kellerbühne"), rtf(QStringLiteral("Jazz"))),
                        address(7, QStringLiteral("Jazzkeller"))};
    source.notes.insert(1002, rtf(QStringLiteral("fragt nach Jazz")));
    SearchIndex index(dir.path());
    QVERIFY(index.bringUpToDate(source));
    // Each query runs twice, once deferring the count and once counting at once. Both runs must
    // return the same ids.
    const Hits later = index.search(query, limit, SearchIndex::Counting::Later);
    QCOMPARE(idsOf(later), expected);
    QCOMPARE(later.total, total);
    const Hits counted = index.search(query, limit);
    QCOMPARE(idsOf(counted), expected);
    QCOMPARE(counted.total, index.count(query));
    // The full count for "jazz" is 5 whatever the limit. For the other queries nothing is cut, so
    // the count equals the number of expected ids.
    QCOMPARE(index.count(query), query == QStringLiteral("jazz") ? 5 : int(expected.size()));
}

void TestSearchIndex::brokenDescription()
{
    QTemporaryDir dir;
    Source source;
    // The RTF is unbalanced and stops mid-word, so the reader sees only the text up to "Biergar".
    source.addresses.push_back(address(0, QStringLiteral("Kaputt"), QStringLiteral("{\\rtf1 Open Air {\\b Biergar")));
    source.addresses.push_back(address(1, QStringLiteral("Heil"), rtf(QStringLiteral("Biergarten"))));
    SearchIndex index(dir.path());
    QVERIFY(index.bringUpToDate(source));
    // What the reader makes of it is searched; the next address is there too.
    QCOMPARE(idsOf(index.search(QStringLiteral("open air"), 50)), QList<int>{0});
    // Only address 1 is required here; whether the broken address also matches "biergar" is left
    // open. The point is that indexing went on past the broken address.
    QVERIFY(idsOf(index.search(QStringLiteral("biergar"), 50)).contains(1));
}

void TestSearchIndex::deletedOrDamagedFileRebuilt_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file is deleted
    QTest::newRow("deleted") << QByteArray();
    QTest::newRow("garbage") << QByteArray(8192, 'x');
    // The length 16 is given so that the trailing NUL is part of the content: a file header with
    // nothing after it.
    QTest::newRow("cut short") << QByteArray("SQLite format 3\0", 16);
}

void TestSearchIndex::deletedOrDamagedFileRebuilt()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    Source source;
    source.addresses.push_back(address(0, QStringLiteral("Alte Mühle")));
    {
        SearchIndex index(dir.path());
        QVERIFY(index.bringUpToDate(source));
    }
    const QString path = QDir(dir.path()).filePath(SearchIndex::fileName());
    QVERIFY(QFile::exists(path));
    QFile::remove(path);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    SearchIndex index(dir.path());
    QVERIFY(index.bringUpToDate(source));
    QCOMPARE(idsOf(index.search(QStringLiteral("mühle"), 50)), QList<int>{0});
    // No file with the suffix .neu may be left beside the index after the rebuild.
    QVERIFY(!QFile::exists(path + QStringLiteral(".neu")));
}

void TestSearchIndex::outdatedAddressReadAgain()
{
    QTemporaryDir dir;
    Source source;
    source.addresses.push_back(address(0, QStringLiteral("Alte Mühle"), rtf(QStringLiteral("Biergarten"))));
    source.addresses.push_back(address(1, QStringLiteral("Kulturhaus")));
    source.addresses.push_back(address(2, QStringLiteral("Gone")));
    {
        SearchIndex index(dir.path());
        QVERIFY(index.bringUpToDate(source));
    }
    const QString path = QDir(dir.path()).filePath(SearchIndex::fileName());
    const ino_t before = inodeOf(path);
    // Changed outside: a new description, a new note, an address gone.
    source.addresses[0].description = rtf(QStringLiteral("Hallenbad"));
    source.notes.insert(source.addresses[1].ref, rtf(QStringLiteral("barrierefrei")));
    source.addresses.pop_back();
    SearchIndex index(dir.path());
    QVERIFY(index.bringUpToDate(source));
    // Afterwards the old word "biergarten" and the dropped address "Gone" must no longer be found,
    // while the new words are.
    QCOMPARE(inodeOf(path), before); // brought up to date, not rebuilt
    QCOMPARE(idsOf(index.search(QStringLiteral("biergarten"), 50)), QList<int>{});
    QCOMPARE(idsOf(index.search(QStringLiteral("hallenbad"), 50)), QList<int>{0});
    QCOMPARE(idsOf(index.search(QStringLiteral("barrierefrei"), 50)), QList<int>{1});
    QCOMPARE(idsOf(index.search(QStringLiteral("gone"), 50)), QList<int>{});
}

void TestSearchIndex::readOnlyDirectoryKeepsIndexInMemory()
{
    QTemporaryDir dir;
    // Read and execute only, so no file can be created in the directory. The probe below detects
    // users for whom the permission is not enforced.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (QFile(QDir(dir.path()).filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly))
        QSKIP("root writes into a read-only directory");
    Source source;
    source.addresses.push_back(address(0, QStringLiteral("Alte Mühle")));
    SearchIndex index(dir.path());
    // bringUpToDate must still succeed and answer searches when the index file cannot be written.
    QVERIFY(index.bringUpToDate(source));
    QCOMPARE(idsOf(index.search(QStringLiteral("muehle"), 50)), QList<int>{0});
    // Restores write permission, which is needed to remove the directory's entries afterwards.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestSearchIndex::keeperFollowsStoredDescriptionAndNote()
{
    ProgramTables tables;
    search::IndexKeeper keeper(tables.path());
    // prepare() starts the build; waitReady blocks until it ends. "gäste" is in address 1's memo
    // from ProgramTables.
    keeper.prepare();
    waitReady(keeper);
    QCOMPARE(idsOf(keeper.search(QStringLiteral("gäste"), 50)), QList<int>{1});
    const QString path = tables.dir.file(SearchIndex::fileName());
    const ino_t before = inodeOf(path);

    // A description stored through a cursor, as the main window stores it.
    auto adre = openTable(QStringLiteral("ADRE"), QStringLiteral("AD_ID"));
    QVERIFY(adre->findKey({1}));
    adre->edit();
    adre->fieldByName(QStringLiteral("ADRE_MEMO")).setAsString(rtf(QStringLiteral("Open Air Gel\\'e4nde")));
    adre->post();
    // addressStored takes the address id, 1 here, after the row has been posted. The old word
    // "gäste" must then disappear.
    keeper.addressStored(1);
    QCOMPARE(idsOf(keeper.search(QStringLiteral("gelände"), 50)), QList<int>{1});
    QCOMPARE(idsOf(keeper.search(QStringLiteral("gäste"), 50)), QList<int>{});

    // A new note and a changed one, as the notes window stores them.
    auto note = openTable(QStringLiteral("NOTE"), QStringLiteral("NO_REF"));
    note->insert();
    note->fieldByName(QStringLiteral("ADRE_REF")).setAsInteger(11);
    note->fieldByName(QStringLiteral("NOTE_MEMO")).setAsString(rtf(QStringLiteral("Tontechniker Hans")));
    note->post();
    // noteStored takes the ADRE_REF, not an id: 11 is address 0 and 13 is address 2.
    keeper.noteStored(11);
    QVERIFY(note->findKey({13}));
    note->edit();
    note->fieldByName(QStringLiteral("NOTE_MEMO")).setAsString(rtf(QStringLiteral("Festgage")));
    note->post();
    keeper.noteStored(13);
    QCOMPARE(idsOf(keeper.search(QStringLiteral("tontechniker"), 50)), QList<int>{0});
    QCOMPARE(idsOf(keeper.search(QStringLiteral("festgage"), 50)), QList<int>{2});
    // "hut" was only in the old note on ref 13, which was overwritten.
    QCOMPARE(idsOf(keeper.search(QStringLiteral("hut"), 50)), QList<int>{});
    QCOMPARE(keeper.state(), search::IndexKeeper::State::Ready);
    // All of these changes were applied in place: the state stays Ready and the inode is
    // unchanged.
    QCOMPARE(inodeOf(path), before); // no rebuild
}

void TestSearchIndex::keeperRebuildsIndexDamagedWhileOpen()
{
    ProgramTables tables;
    {
        // The first keeper builds the file and is destroyed at the end of the scope, so nothing
        // holds the file open while it is damaged.
        search::IndexKeeper first(tables.path());
        first.prepare();
        waitReady(first);
    }
    // Damaged between two runs: the next one mends it without a word.
    const QString path = tables.dir.file(SearchIndex::fileName());
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(100);
        // The first 100 bytes are kept and everything after them is overwritten with a fill byte,
        // so the damage shows only when the content is read.
        file.write(QByteArray(int(file.size()) - 100, '\xff'));
    }
    search::IndexKeeper keeper(tables.path());
    QSignalSpy progress(&keeper, &search::IndexKeeper::progressChanged);
    keeper.prepare();
    // prepare() returns at once with the state Building, so the rebuild runs in the background.
    QCOMPARE(keeper.state(), search::IndexKeeper::State::Building);
    // A search while it is built finds nothing yet; the state says why.
    QCOMPARE(keeper.search(QStringLiteral("mühle"), 50).total, 0);
    waitReady(keeper);
    // At least one progress signal must have been emitted during the rebuild.
    QVERIFY(!progress.isEmpty());
    QCOMPARE(idsOf(keeper.search(QStringLiteral("mühle"), 50)), QList<int>{0});
}

void TestSearchIndex::searchLeavesTablesAlone()
{
    ProgramTables tables;
    // Points the session alias at the temporary directory so that the keeper and the tables
    // resolve to the same files.
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"), tables.path());
    QStringList files;
    // One .FFD file per table of the address database is hashed before the keeper runs.
    for (const data::TableDef &t : data::addressDatabase())
        files << tables.dir.file(t.name + QStringLiteral(".FFD"));
    QList<QByteArray> before;
    for (const QString &file : files)
        before << fileHash(file);
    {
        search::IndexKeeper keeper(tables.path());
        keeper.prepare();
        waitReady(keeper);
        QCOMPARE(keeper.search(QStringLiteral("gage"), 50).total, 1);
        // The expected marks line up with ADRE_SEL: ids 0 and 2 are set and id 1 is not. Id 99 has
        // no row and gets false.
        const std::vector<bool> marks = search::filterMarks({0, 1, 2, 99});
        QCOMPARE(marks, (std::vector<bool>{true, false, true, false}));
    }
    // The keeper is gone by now, and every table file must be byte for byte as before.
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(fileHash(files[i]), before[i]);
}

QTEST_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
