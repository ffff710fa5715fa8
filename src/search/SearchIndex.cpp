/*
 * Keeps a full-text index of the addresses and their notes in an SQLite file beside the tables.
 * readSource gathers rows from ADRE and NOTE into a Source. sync compares each address's
 * fingerprint with the one kept in doc, and in one transaction it removes and re-adds changed
 * addresses in doc and in the two contentless FTS5 trigram tables, fts and names, which hold
 * folded text. rebuild writes a new file under a ".neu" name and renames it over the old one, and
 * falls back to an in-memory database when no file can be made. search matches the folded query
 * words in names first, then in fts, reads the shown text from doc, and marks where the words were
 * found with a snippet around the first hit.
 */
#include "SearchIndex.h"

#include "Folding.h"
#include "IndexFile.h"

#include "data/DatabaseError.h"
#include "data/Session.h"
#include "data/Statement.h"
#include "richtext/DocumentFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <sqlite3.h>

namespace search {

using data::DatabaseError;
using data::Statement;

namespace {

// Raised with every change of what the index holds or how it folds.
constexpr int IndexFormat = 3;
// Progress is reported and cancelling is checked at changed address 0, 256, 512 and so on.
constexpr int ReportEvery = 256;
// Shown characters kept before and after the hit, before both ends are trimmed to whole words.
constexpr int SnippetBefore = 20;
// Gives 32768 KiB, that is 32 MiB, of page cache per open index.
constexpr int CacheKiB = -32768; // negative: KiB rather than pages
constexpr int SnippetAfter = 50;
// The FTS5 hash size during a fresh build: 64 MiB of pending terms before a segment is written.
constexpr int BuildHashBytes = 64 * 1024 * 1024;

// doc keeps the text as shown, while fts and names index only folded text. With case_sensitive 1
// the trigram tokenizer changes no case itself, so fold() does all of it, and trigrams are why a
// query word needs three characters.
const char *const Schema[] = {
    "CREATE TABLE doc(id INTEGER PRIMARY KEY, ref INTEGER, name TEXT, place TEXT, head TEXT, body TEXT, "
    "note TEXT, hash INTEGER)",
    "CREATE INDEX doc_ref ON doc(ref)",
    // Contentless: the text is kept once, in doc; a row is removed with the
    // folded text it was added with, which folding doc's text gives again.
    "CREATE VIRTUAL TABLE fts USING fts5(head, body, note, content='', tokenize='trigram case_sensitive 1')",
    // The name part once more, small enough that the name hits that rank
    // first are found without walking the long description lists.
    "CREATE VIRTUAL TABLE names USING fts5(head, content='', tokenize='trigram case_sensitive 1')",
};

// Builds the callback a Statement calls with the handle on failure; it turns SQLite's message into
// a German DatabaseError naming the index path.
Statement::Failure indexFailure(const QString &path)
{
    return [path](sqlite3 *db) {
        return DatabaseError(QStringLiteral("Der Suchindex \"%1\" kann nicht gelesen oder geschrieben werden: %2")
                                 .arg(QDir::toNativeSeparators(path), data::sqliteFailure(db)));
    };
}

void exec(sqlite3 *db, const QString &sql, const QString &path)
{
    // Runs a statement whose rows are not wanted; a failure throws through indexFailure.
    Statement(db, sql, indexFailure(path)).execute();
}

// FNV-1a over the stored values: tells an outdated address without
// reading its description.
class Fingerprint {
public:
    void add(const QString &text)
    {
        for (const QChar ch : text)
            mix(ch.unicode());
        mix(0xFFFF); // no two field splits give the same sum
    }
    void add(qint64 value)
    {
        // The value's eight bytes, lowest first, each mixed as one unit.
        for (int i = 0; i < 8; ++i)
            mix(quint16((value >> (8 * i)) & 0xFF));
    }
    qint64 value() const { return qint64(m_hash); }

private:
    void mix(quint16 unit)
    {
        m_hash ^= unit;
        // One FNV-1a step on quint64, so the multiplication wraps modulo 2^64.
        m_hash *= 1099511628211ULL;
    }
    quint64 m_hash = 14695981039346656037ULL;
};

qint64 fingerprintOf(const SourceAddress &address, const QString &note)
{
    Fingerprint f;
    // With the format in the sum, raising IndexFormat changes every stored hash.
    f.add(IndexFormat);
    // The ref counts too, so an address moved to another note's ref is outdated even when its text
    // is unchanged.
    f.add(address.ref);
    for (const QString *text :
         {&address.name, &address.addition, &address.street, &address.place, &address.description, &note})
        f.add(*text);
    return f.value();
}

QString headOf(const SourceAddress &address)
{
    // Worked example: "Müller", "", " Hauptstr. 1", "Bonn" give "Müller\nHauptstr. 1\nBonn".
    QStringList parts;
    for (const QString *text : {&address.name, &address.addition, &address.street, &address.place})
        if (!text->trimmed().isEmpty())
            parts << text->trimmed();
    return parts.join(QLatin1Char('\n'));
}

// An address ready to be written: its text as shown and folded.
struct Entry {
    // Points into the Source, so an Entry must not outlive it.
    const SourceAddress *address = nullptr;
    qint64 hash = 0;
    QString head, body, note;
};

Entry entryOf(const SourceAddress &address, const QString &storedNote)
{
    Entry e;
    e.address = &address;
    // The hash is taken over the stored values, while head, body and note are the plain text that
    // doc keeps and that fold() turns into the indexed text.
    e.hash = fingerprintOf(address, storedNote);
    e.head = headOf(address);
    e.body = plainText(address.description);
    e.note = plainText(storedNote);
    return e;
}

// Prepared statements kept for a whole sync; each change to doc is matched by one to fts and
// names, so the three tables stay in step by id.
class Writer {
public:
    Writer(sqlite3 *db, const QString &path)
        : m_insertDoc(db,
                      QStringLiteral("INSERT OR REPLACE INTO doc(id, ref, name, place, head, body, note, hash) "
                                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
                      indexFailure(path), Statement::Use::Kept),
          m_insertText(db, QStringLiteral("INSERT INTO fts(rowid, head, body, note) VALUES(?1, ?2, ?3, ?4)"),
                       indexFailure(path), Statement::Use::Kept),
          m_readOld(db, QStringLiteral("SELECT head, body, note FROM doc WHERE id = ?1"), indexFailure(path),
                    Statement::Use::Kept),
          m_deleteText(db,
                       QStringLiteral("INSERT INTO fts(fts, rowid, head, body, note) VALUES('delete', ?1, ?2, ?3, ?4)"),
                       indexFailure(path), Statement::Use::Kept),
          m_deleteDoc(db, QStringLiteral("DELETE FROM doc WHERE id = ?1"), indexFailure(path), Statement::Use::Kept),
          m_insertName(db, QStringLiteral("INSERT INTO names(rowid, head) VALUES(?1, ?2)"), indexFailure(path),
                       Statement::Use::Kept),
          m_deleteName(db, QStringLiteral("INSERT INTO names(names, rowid, head) VALUES('delete', ?1, ?2)"),
                       indexFailure(path), Statement::Use::Kept)
    {
    }

    // A contentless FTS5 row can be deleted only with the values it was indexed with, so they are
    // rebuilt by folding the text doc kept, as add folded it. An id absent from doc is left alone.
    void remove(qint64 id)
    {
        {
            const data::StatementUse use(m_readOld);
            m_readOld.bindInteger(1, id);
            if (!m_readOld.step())
                return;
            m_deleteText.bindInteger(1, id);
            for (int column = 0; column < 3; ++column)
                m_deleteText.bindText(column + 2, fold(m_readOld.text(column)));
            m_deleteName.bindInteger(1, id);
            m_deleteName.bindText(2, fold(m_readOld.text(0)));
        }
        m_deleteText.execute();
        m_deleteName.execute();
        m_deleteDoc.bindInteger(1, id);
        m_deleteDoc.execute();
    }

    // doc is written with INSERT OR REPLACE, but fts and names take plain INSERTs under the id as
    // rowid, so an existing id must be removed first; sync does that unless the file is fresh.
    void add(const Entry &e)
    {
        const SourceAddress &a = *e.address;
        m_insertDoc.bindInteger(1, a.id);
        m_insertDoc.bindInteger(2, a.ref);
        m_insertDoc.bindText(3, a.name);
        m_insertDoc.bindText(4, a.place);
        m_insertDoc.bindText(5, e.head);
        m_insertDoc.bindText(6, e.body);
        m_insertDoc.bindText(7, e.note);
        m_insertDoc.bindInteger(8, e.hash);
        m_insertDoc.execute();
        // Folded once, used for both fts and names.
        const QString head = fold(e.head);
        m_insertText.bindInteger(1, a.id);
        m_insertText.bindText(2, head);
        m_insertText.bindText(3, fold(e.body));
        m_insertText.bindText(4, fold(e.note));
        m_insertText.execute();
        m_insertName.bindInteger(1, a.id);
        m_insertName.bindText(2, head);
        m_insertName.execute();
    }

private:
    Statement m_insertDoc, m_insertText, m_readOld, m_deleteText, m_deleteDoc, m_insertName, m_deleteName;
};

int userVersion(sqlite3 *db, const QString &path)
{
    // A file with no user_version set reads 0, which never equals IndexFormat.
    Statement version(db, QStringLiteral("PRAGMA user_version"), indexFailure(path));
    return version.step() ? int(version.integer(0)) : 0;
}

// Removes a file and what SQLite may have left beside it: a journal left
// by an old file must never be played into a new one.
qsizetype firstOccurrence(const QString &folded, const QStringList &words, qsizetype *length)
{
    // The earliest place of any query word in the folded text, with that word's length passed
    // back; -1 if none occurs. On a tie the word earlier in the list wins.
    qsizetype best = -1;
    for (const QString &word : words) {
        const qsizetype at = folded.indexOf(word);
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            *length = word.size();
        }
    }
    return best;
}

// Some words around the first hit in the text as shown; the hit's place
// found in the folded text and carried back to the shown one.
void makeSnippet(Hit &hit, const QString &text, const QString &foldedText, const QStringList &words)
{
    qsizetype length = 0;
    const qsizetype at = firstOccurrence(foldedText, words, &length);
    if (at < 0)
        return;
    // Folding stops just past the hit, so origin has entries up to at + length. Worked example:
    // "Mueller" folds to "muller", where "mul" at 0 with length 3 maps to origins 0 and 4, so the
    // bold part shown is "Muel".
    const FoldedText folded = foldWithOrigin(text, at + length);
    const qsizetype start = folded.origin[size_t(at)];
    const qsizetype end = folded.origin[size_t(at + length)];
    qsizetype from = qMax<qsizetype>(0, start - SnippetBefore);
    // Both ends stay within the text before they are moved inward to word borders.
    qsizetype to = qMin<qsizetype>(text.size(), end + SnippetAfter);
    // Whole words at both ends.
    while (from > 0 && from < start && !text.at(from - 1).isSpace())
        ++from;
    while (to < text.size() && to > end && !text.at(to).isSpace())
        --to;
    QString before = text.mid(from, start - from);
    QString after = text.mid(end, to - end);
    const auto oneLine = [](QString s) {
        return s.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    };
    if (from > 0)
        before.prepend(QStringLiteral("… "));
    if (to < text.size())
        after.append(QStringLiteral(" …"));
    hit.snippet = oneLine(before) + oneLine(text.mid(start, end - start)) + oneLine(after);
    // Measured after the ellipsis is prepended, so it indexes the snippet; oneLine replaces one
    // character with one, so lengths do not change.
    hit.boldStart = before.size();
    hit.boldLength = end - start;
}

QString matchExpression(const QStringList &words)
{
    QStringList phrases;
    // Each word becomes a quoted FTS5 string with inner quotes doubled, so it is matched as text
    // and not as query syntax; "mul" and "ler" give "mul" AND "ler".
    for (QString word : words)
        phrases << QLatin1Char('"') + word.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return phrases.join(QLatin1String(" AND "));
}

} // namespace

// --- reading the tables

Source readSource(sqlite3 *adre, sqlite3 *note, const QString &where, int value)
{
    // German messages naming the table that could not be read.
    const auto failure = [](const QString &table) -> Statement::Failure {
        return [table](sqlite3 *db) {
            return DatabaseError(QStringLiteral("Die Tabelle \"%1\" kann für die Suche nicht gelesen werden: %2")
                                     .arg(table, data::sqliteFailure(db)));
        };
    };
    Source source;
    // `where` goes into the SQL as it is and must use ?1 for `value`; "ADRE_ID = ?1" gives "… FROM
    // ADRE WHERE ADRE_ID = ?1 ORDER BY ADRE_ID".
    Statement addresses(adre,
                        QStringLiteral("SELECT ADRE_ID, ADRE_REF, ADRE_NAME, ADRE_ZUS1, ADRE_STR, ADRE_ORT, ADRE_MEMO "
                                       "FROM ADRE%1 ORDER BY ADRE_ID")
                            .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                        failure(QStringLiteral("ADRE")));
    if (!where.isEmpty())
        addresses.bindInteger(1, value);
    // Only notes of the addresses read are kept.
    QSet<int> refs;
    while (addresses.step()) {
        SourceAddress a;
        a.id = int(addresses.integer(0));
        a.ref = int(addresses.integer(1));
        a.name = addresses.text(2);
        a.addition = addresses.text(3);
        a.street = addresses.text(4);
        a.place = addresses.text(5);
        a.description = addresses.text(6);
        refs.insert(a.ref);
        source.addresses.push_back(std::move(a));
    }
    if (where.isEmpty()) {
        // A whole read walks NOTE once and keeps the notes whose ref belongs to an address read.
        Statement notes(note, QStringLiteral("SELECT ADRE_REF, NOTE_MEMO FROM NOTE"), failure(QStringLiteral("NOTE")));
        while (notes.step())
            if (const int ref = int(notes.integer(0)); refs.contains(ref))
                source.notes.insert(ref, notes.text(1));
    } else {
        // A partial read looks up each distinct ref once and takes the first row found.
        Statement notes(note, QStringLiteral("SELECT NOTE_MEMO FROM NOTE WHERE ADRE_REF = ?1"),
                        failure(QStringLiteral("NOTE")), Statement::Use::Kept);
        for (const int ref : std::as_const(refs)) {
            const data::StatementUse use(notes);
            notes.bindInteger(1, ref);
            if (notes.step())
                source.notes.insert(ref, notes.text(0));
        }
    }
    return source;
}

QString plainText(const QString &stored)
{
    return richtext::storedPlainText(stored);
}

QString foundInText(int foundIn)
{
    QStringList places;
    if (foundIn & FoundInName)
        places << QStringLiteral("Name");
    if (foundIn & FoundInDescription)
        places << QStringLiteral("Beschreibung");
    if (foundIn & FoundInNote)
        places << QStringLiteral("Notiz");
    return places.join(QStringLiteral(", "));
}

// --- the index file

SearchIndex::SearchIndex(const QString &directory) : m_directory(directory) {}

SearchIndex::~SearchIndex()
{
    close();
}

QString SearchIndex::fileName()
{
    return indexFileName();
}

QString SearchIndex::filePath() const
{
    return QDir(m_directory).filePath(fileName());
}

void SearchIndex::discard(const QString &directory)
{
    discardIndex(directory);
}

void SearchIndex::close()
{
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

// Returns false with no handle open when the file is missing, cannot be opened, has another
// user_version or shows damage; the caller then builds a new one.
bool SearchIndex::openFile()
{
    close();
    const QString path = filePath();
    if (!QFileInfo(path).isFile())
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        // SQLite may return a handle even when opening fails, and it is released here.
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    // Waits up to 2000 ms for a lock before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
    try {
        // A file of another format, of another program or with damaged
        // pages is no index to keep.
        if (userVersion(m_db, path) != IndexFormat || !data::findDamage(m_db, false, 1).isEmpty()) {
            close();
            return false;
        }
        // The lists of common trigrams are read by query after query.
        exec(m_db, QStringLiteral("PRAGMA cache_size = %1").arg(CacheKiB), path);
    } catch (const DatabaseError &) {
        close();
        return false;
    }
    return true;
}

void SearchIndex::createSchema()
{
    for (const char *sql : Schema)
        exec(m_db, QString::fromLatin1(sql), filePath());
    // The format is written last, so a file whose schema could not be made keeps 0 and is not
    // taken as an index.
    exec(m_db, QStringLiteral("PRAGMA user_version = %1").arg(IndexFormat), filePath());
}

bool SearchIndex::bringUpToDate(const Source &source, const ProgressReport &progress)
{
    // An open handle is reused, and otherwise the file is opened; a sync that returns false
    // (cancelled) returns without rebuilding.
    if (m_db || openFile()) {
        try {
            return sync(source, progress, Sync::Whole);
        } catch (const DatabaseError &) {
            close(); // whatever went wrong, a new file mends it
        }
    }
    return rebuild(source, progress);
}

bool SearchIndex::rebuild(const Source &source, const ProgressReport &progress)
{
    close();
    const QString path = filePath();
    const QString building = path + QStringLiteral(".neu");
    // Removes what an interrupted earlier build left under the same name.
    removeDatabaseFile(building);
    bool done = false;
    try {
        done = buildInto(building, source, progress);
    } catch (const DatabaseError &) {
        close();
        removeDatabaseFile(building);
        // A directory that takes no new file: the index lives in memory.
        if (!buildInto(QStringLiteral(":memory:"), source, progress)) {
            close();
            return false;
        }
        return true;
    }
    close();
    if (!done) {
        removeDatabaseFile(building);
        return false;
    }
    // Removed before the rename, so a journal of the old file is never played into the new one.
    removeDatabaseFile(path + QStringLiteral("-journal"));
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0) {
        removeDatabaseFile(building);
        // If the file cannot take the new one's place, the new file is dropped and the index is
        // built in memory.
        return buildInto(QStringLiteral(":memory:"), source, progress);
    }
    // Opened again, so the new file goes through the same checks and cache size as one that
    // already existed.
    return openFile();
}

bool SearchIndex::buildInto(const QString &path, const Source &source, const ProgressReport &progress)
{
    close();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Kept even when opening failed, so a later close releases the handle.
    m_db = db;
    if (rc != SQLITE_OK)
        throw indexFailure(path)(db);
    // A file being built is of no use until it is renamed: nothing to journal.
    exec(m_db, QStringLiteral("PRAGMA journal_mode = OFF"), path);
    // No syncing to disk while building; a crash leaves only a ".neu" file that the next rebuild
    // removes.
    exec(m_db, QStringLiteral("PRAGMA synchronous = OFF"), path);
    exec(m_db, QStringLiteral("PRAGMA cache_size = %1").arg(CacheKiB), path);
    createSchema();
    // FTS5 writes its pending terms as a new segment whenever they outgrow
    // the hash (1 MiB by default), and merges the segments as it goes.
    // Held until the commit, the whole directory makes one segment: built
    // in about half the time, and searched three times as fast.
    for (const char *table : {"fts", "names"})
        exec(m_db,
             QStringLiteral("INSERT INTO %1(%1, rank) VALUES('hashsize', %2)")
                 .arg(QLatin1String(table))
                 .arg(BuildHashBytes),
             path);
    // The file is new and doc is empty, so Fresh skips the removal before each add.
    return sync(source, progress, Sync::Fresh);
}

// Whole compares the source with every id in doc, Partial rewrites each address given, and Fresh
// only adds. Worked example: doc holds 1, 2 and 3, and the source has 1 unchanged, 2 changed and 4
// new; then 3 is removed, 2 rewritten and 4 added.
bool SearchIndex::sync(const Source &source, const ProgressReport &progress, Sync mode)
{
    const QString path = filePath();
    const bool fresh = mode == Sync::Fresh;
    // What the index holds now, by address; a partial update takes the
    // addresses it is given, whatever the index holds.
    QHash<qint64, qint64> held;
    if (mode == Sync::Whole) {
        Statement docs(m_db, QStringLiteral("SELECT id, hash FROM doc"), indexFailure(path));
        while (docs.step())
            held.insert(docs.integer(0), docs.integer(1));
    }
    std::vector<const SourceAddress *> changed;
    for (const SourceAddress &a : source.addresses) {
        const auto it = held.constFind(a.id);
        if (it == held.constEnd() || *it != fingerprintOf(a, source.notes.value(a.ref)))
            changed.push_back(&a);
        if (it != held.constEnd())
            held.erase(it);
    }
    // Nothing differs: no transaction is begun and no progress is reported.
    if (changed.empty() && held.isEmpty())
        return true;

    const int total = int(changed.size());
    // One transaction for all changes, so a cancelled or failed sync leaves the file as it was.
    exec(m_db, QStringLiteral("BEGIN"), path);
    try {
        Writer writer(m_db, path);
        for (auto it = held.constBegin(); it != held.constEnd(); ++it)
            writer.remove(it.key());
        for (int i = 0; i < total; ++i) {
            // Checked at i = 0 as well, so a cancel made before any write is seen.
            if (progress && i % ReportEvery == 0 && !progress(i, total)) {
                exec(m_db, QStringLiteral("ROLLBACK"), path);
                return false;
            }
            const SourceAddress &a = *changed[size_t(i)];
            if (!fresh)
                writer.remove(a.id);
            writer.add(entryOf(a, source.notes.value(a.ref)));
        }
    } catch (...) {
        // Its result is ignored, so a failing rollback does not replace the exception rethrown.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    exec(m_db, QStringLiteral("COMMIT"), path);
    if (progress)
        progress(total, total);
    return true;
}

void SearchIndex::update(const Source &source)
{
    if (!m_db)
        throw DatabaseError(
            QStringLiteral("Der Suchindex \"%1\" ist nicht geöffnet.").arg(QDir::toNativeSeparators(filePath())));
    // Not cancellable, and it rewrites just the addresses given.
    sync(source, {}, Sync::Partial);
}

int SearchIndex::count(const QString &query) const
{
    // Words under three characters are dropped by queryWords, so a query of only "ab" counts 0.
    const QStringList words = queryWords(query);
    if (words.isEmpty() || !m_db)
        return 0;
    // Counts rows where each word occurs in at least one of the three columns.
    Statement match(m_db, QStringLiteral("SELECT count(*) FROM fts WHERE fts MATCH ?1"), indexFailure(filePath()));
    match.bindText(1, matchExpression(words));
    return match.step() ? int(match.integer(0)) : 0;
}

Hits SearchIndex::search(const QString &query, int limit, Counting counting) const
{
    Hits result;
    const QStringList words = queryWords(query);
    if (words.isEmpty() || !m_db)
        return result;
    const QString path = filePath();
    // Best first without sorting every match: addresses with all words in
    // the name part come first, then the others, each in index order
    // (ADRE_ID), so both reads stop after `limit` rows.
    const QString expression = matchExpression(words);
    std::vector<qint64> ids;
    QSet<qint64> taken;
    // A limit of 0 or less means no limit.
    const auto wanted = [&] { return limit <= 0 || qsizetype(ids.size()) < limit; };
    {
        Statement names(m_db, QStringLiteral("SELECT rowid FROM names WHERE names MATCH ?1 ORDER BY rowid"),
                        indexFailure(path));
        names.bindText(1, expression);
        while (wanted() && names.step()) {
            ids.push_back(names.integer(0));
            taken.insert(ids.back());
        }
    }
    Statement match(m_db, QStringLiteral("SELECT rowid FROM fts WHERE fts MATCH ?1 ORDER BY rowid"),
                    indexFailure(path));
    match.bindText(1, expression);
    int seen = 0;
    bool exhausted = false;
    while (wanted()) {
        if (!match.step()) {
            exhausted = true;
            break;
        }
        ++seen;
        const qint64 id = match.integer(0);
        if (!taken.contains(id))
            ids.push_back(id);
    }
    // Every names row is also an fts row with the same head, so reading fts to its end counts each
    // match once. Worked example: limit 50, 3 name hits and 12 fts rows give 12 ids and a total of
    // 12.
    if (exhausted)
        result.total = seen;
    else if (counting == Counting::Total)
        result.total = count(query);
    else
        result.total = -1;
    Statement read(m_db, QStringLiteral("SELECT ref, name, place, head, body, note FROM doc WHERE id = ?1"),
                   indexFailure(path), Statement::Use::Kept);
    for (const qint64 id : ids) {
        const data::StatementUse use(read);
        read.bindInteger(1, id);
        // An id matched in fts but missing from doc is skipped.
        if (!read.step())
            continue;
        Hit hit;
        hit.id = int(id);
        hit.ref = int(read.integer(0));
        hit.name = read.text(1);
        hit.place = read.text(2);
        const QString texts[] = {read.text(3), read.text(4), read.text(5)};
        const FoundIn places[] = {FoundInName, FoundInDescription, FoundInNote};
        int snippetFrom = -1;
        QString folded[3];
        for (int column = 0; column < 3; ++column) {
            // A column counts as found if any one word occurs in its folded text, not necessarily
            // all of them.
            folded[column] = fold(texts[column]);
            for (const QString &word : words)
                if (folded[column].contains(word)) {
                    hit.foundIn |= places[column];
                    break;
                }
        }
        // The snippet shows the description or note before the name.
        for (const int column : {1, 2, 0})
            if (snippetFrom < 0 && (hit.foundIn & places[column]))
                snippetFrom = column;
        if (snippetFrom >= 0)
            makeSnippet(hit, texts[snippetFrom], folded[snippetFrom], words);
        result.hits.push_back(std::move(hit));
    }
    return result;
}

} // namespace search
