#include "FilterRun.h"

#include "data/DatabaseError.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Statement.h"
#include "data/Table.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <climits>
#include <sqlite3.h>
#include <memory>
#include <utility>
#include <vector>

namespace filter {

namespace {

const QString DatabaseName = QStringLiteral("Tourbuch");

struct CategoryNames {
    QString table, idField, selField, idIndex, selIndex, linkTable;
};

CategoryNames namesOf(Category category)
{
    switch (category) {
    case Category::ATyp:
        return {"ATYP", "ATYP_ID", "ATYP_SEL", "AT_ID", "AT_SEL", QString()};
    case Category::Raum:
        return {"RAUM", "RAUM_ID", "RAUM_SEL", "RA_ID", "RA_SEL", "ADRA"};
    case Category::Stil:
        return {"STIL", "STIL_ID", "STIL_SEL", "ST_ID", "ST_SEL", "ADST"};
    case Category::Loka:
        return {"LOKA", "LOKA_ID", "LOKA_SEL", "LO_ID", "LO_SEL", "ADLO"};
    }
    return {};
}

// A statement of the run; its failures name the table it reads.
data::Statement statement(sqlite3 *db, const QString &sql, const QString &table)
{
    return data::Statement(db, sql, [table](sqlite3 *failed) {
        return data::DatabaseError(QStringLiteral("Der Filter kann nicht gesetzt werden: Tabelle \"%1\": %2")
                                       .arg(table, data::sqliteFailure(failed)));
    });
}

// A column read as a whole number the way a field's asInteger reads it:
// empty (NULL) gives 0, a text must hold a whole number. False otherwise.
bool columnInteger(sqlite3_stmt *stmt, int col, int &out)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL:
        out = 0;
        return true;
    case SQLITE_INTEGER:
        out = int(sqlite3_column_int64(stmt, col));
        return true;
    case SQLITE_FLOAT:
        out = int(sqlite3_column_double(stmt, col));
        return true;
    default:
        break;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
    const int length = sqlite3_column_bytes(stmt, col);
    // Postal codes are almost always plain digits: read those without a QString.
    int i = 0, end = length;
    while (i < end && text[i] == ' ')
        ++i;
    while (end > i && text[end - 1] == ' ')
        --end;
    if (end - i >= 1 && end - i <= 9) {
        int value = 0;
        int k = i;
        while (k < end && text[k] >= '0' && text[k] <= '9')
            value = value * 10 + (text[k++] - '0');
        if (k == end) {
            out = value;
            return true;
        }
    }
    bool ok = false;
    out = QString::fromUtf8(text, length).trimmed().toInt(&ok);
    return ok;
}

QString columnText(sqlite3_stmt *stmt, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                             sqlite3_column_bytes(stmt, col));
}

std::shared_ptr<data::Connection> connectTable(const QString &table)
{
    data::Session &session = data::Session::instance();
    return session.connect(session.tableFilePath(DatabaseName, table), table);
}

// A stored number that an equality search with a whole-number key finds:
// an integer, or a real without a fraction, within the range of an ID.
bool keyInteger(sqlite3_stmt *stmt, int col, int &out)
{
    qint64 value = 0;
    if (sqlite3_column_type(stmt, col) == SQLITE_INTEGER) {
        value = sqlite3_column_int64(stmt, col);
    } else if (sqlite3_column_type(stmt, col) == SQLITE_FLOAT) {
        const double real = sqlite3_column_double(stmt, col);
        if (real < double(INT_MIN) || real > double(INT_MAX) || real != double(qint64(real)))
            return false;
        value = qint64(real);
    } else {
        return false;
    }
    if (value < INT_MIN || value > INT_MAX)
        return false;
    out = int(value);
    return true;
}

// What a category entry says about the addresses that refer to it.
enum class Entry : quint8 { NotChosen, Chosen, Unreadable };

// The entries of one category, read whole once per run (they are few).
// An ID without a record counts as not chosen; so does a SEL value other
// than 1, which the selection dialogs show in neither list. A SEL that is
// no number fails the run only when an address asks for that entry.
class CategoryEntries {
public:
    CategoryEntries(Category category, sqlite3 *db, int &reads) : m_names(namesOf(category))
    {
        data::Statement select = statement(
            db,
            QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(m_names.idField, m_names.selField, m_names.table),
            m_names.table);
        sqlite3_stmt *row = select.handle();
        while (select.step()) {
            ++reads;
            int id = 0;
            if (!keyInteger(row, 0, id) || (!m_entries.empty() && m_entries.back().first == id))
                continue; // no search finds it, or the first of equal keys answers
            int sel = 0;
            if (!columnInteger(row, 1, sel)) {
                m_entries.emplace_back(id, Entry::Unreadable);
                m_unreadable.insert(id, columnText(row, 1));
            } else {
                m_entries.emplace_back(id, sel == 1 ? Entry::Chosen : Entry::NotChosen);
            }
        }
    }

    Entry entry(int id) const
    {
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), id,
                                         [](const std::pair<int, Entry> &e, int key) { return e.first < key; });
        return it != m_entries.end() && it->first == id ? it->second : Entry::NotChosen;
    }

    data::DatabaseError unreadable(int id) const
    {
        return data::notAnInteger(m_unreadable.value(id), m_names.selField, m_names.table);
    }

    // 1 when the entry is chosen; throws for an unreadable SEL.
    int verdict(int id) const
    {
        switch (entry(id)) {
        case Entry::Chosen:
            return 1;
        case Entry::NotChosen:
            return 0;
        case Entry::Unreadable:
            break;
        }
        throw unreadable(id);
    }

private:
    CategoryNames m_names;
    std::vector<std::pair<int, Entry>> m_entries; // by ID
    QHash<int, QString> m_unreadable;
};

// Address IDs as a bit per ID over their span, or sorted when the span is
// too wide for that.
class AddressSet {
public:
    explicit AddressSet(std::vector<int> ids)
    {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        if (ids.empty())
            return;
        const qint64 span = qint64(ids.back()) - ids.front() + 1;
        if (span <= qint64(MaxBits)) {
            m_first = ids.front();
            m_bits.assign(size_t((span + 63) / 64), 0);
            for (int id : ids)
                m_bits[size_t(id - m_first) / 64] |= quint64(1) << ((id - m_first) % 64);
        } else {
            m_sorted = std::move(ids);
        }
    }

    bool contains(int id) const
    {
        if (!m_bits.empty()) {
            const qint64 bit = qint64(id) - m_first;
            return bit >= 0 && bit < qint64(m_bits.size()) * 64 && (m_bits[size_t(bit / 64)] >> (bit % 64) & 1) != 0;
        }
        return std::binary_search(m_sorted.begin(), m_sorted.end(), id);
    }

private:
    static constexpr int MaxBits = 1 << 24;
    int m_first = 0;
    std::vector<quint64> m_bits;
    std::vector<int> m_sorted;
};

// The any-link test of one link kind for every address at once: which
// addresses link to a chosen entry. Links with a category ID below 0 (or
// none) never count, and a link whose address ID is no whole number
// belongs to no address. A link that cannot be read fails the run only
// for an address that is tested and has no chosen link.
class LinkedAddresses {
public:
    LinkedAddresses(Category category, sqlite3 *db, const CategoryEntries &entries)
        : m_names(namesOf(category)),
          m_passing(read(db, entries))
    {
    }

    int verdict(int address) const
    {
        if (m_passing.contains(address))
            return 1;
        const auto failed = m_failures.constFind(address);
        if (failed != m_failures.constEnd())
            throw *failed;
        return 0;
    }

private:
    std::vector<int> read(sqlite3 *db, const CategoryEntries &entries)
    {
        data::Statement links = statement(
            db, QStringLiteral("SELECT ADRE_ID, %1 FROM %2 WHERE %1 >= 0").arg(m_names.idField, m_names.linkTable),
            m_names.linkTable);
        sqlite3_stmt *row = links.handle();
        std::vector<int> passing;
        while (links.step()) {
            int address = 0, id = 0;
            if (!keyInteger(row, 0, address))
                continue;
            if (!columnInteger(row, 1, id)) {
                if (!m_failures.contains(address))
                    m_failures.insert(address,
                                      data::notAnInteger(columnText(row, 1), m_names.idField, m_names.linkTable));
                continue;
            }
            const Entry entry = entries.entry(id);
            if (entry == Entry::Chosen)
                passing.push_back(address);
            else if (entry == Entry::Unreadable && !m_failures.contains(address))
                m_failures.insert(address, entries.unreadable(id));
        }
        return passing;
    }

    CategoryNames m_names;
    QHash<int, data::DatabaseError> m_failures;
    AddressSet m_passing;
};

// The page cache of a connection enlarged while the object lives; back to
// its former size (and memory) afterwards.
class CacheSize {
public:
    CacheSize(data::Connection &connection, int kib) : m_connection(connection)
    {
        data::Statement size(connection.handle(), QStringLiteral("PRAGMA cache_size"), m_failure);
        m_former = size.step() ? size.integer(0) : 0;
        set(-qint64(kib));
    }
    ~CacheSize()
    {
        try {
            set(m_former);
        } catch (const data::DatabaseError &) {
            // A cache that stays larger costs memory only.
        }
    }
    CacheSize(const CacheSize &) = delete;
    CacheSize &operator=(const CacheSize &) = delete;

private:
    void set(qint64 size)
    {
        data::Statement(m_connection.handle(), QStringLiteral("PRAGMA cache_size = %1").arg(size), m_failure).step();
    }

    data::Connection &m_connection;
    data::Statement::Failure m_failure = [](sqlite3 *failed) {
        return data::DatabaseError(
            QStringLiteral("Der Filter kann nicht gesetzt werden: %1").arg(data::sqliteFailure(failed)));
    };
    qint64 m_former = 0;
};

// The address table of a full demo database is about 48 MB.
constexpr int LargeCacheKiB = 128 * 1024;

} // namespace

namespace {
// Records of a category table in an index, all or within a range.
int countCategory(const QString &table, const QString &index, bool chosenOnly)
{
    data::Table t;
    t.setTableName(table);
    t.setIndexName(index);
    t.open();
    if (chosenOnly)
        t.setRange({1, 0}, {1, 65535});
    const int count = t.recordCount();
    t.close();
    return count;
}
} // namespace

int countCategoryTotal(Category category)
{
    const CategoryNames n = namesOf(category);
    return countCategory(n.table, n.idIndex, false);
}

int countCategoryChosen(Category category)
{
    const CategoryNames n = namesOf(category);
    return countCategory(n.table, n.selIndex, true);
}

FilterFlags flagsFromSettings(bool allATyp, bool allRaum, bool allStil, bool allLoka, bool allPLZ, int plzFrom,
                              int plzTo)
{
    const auto restricted = [](bool all, Category c) { return !all && countCategoryChosen(c) < countCategoryTotal(c); };
    FilterFlags flags;
    flags.FilterATyp = restricted(allATyp, Category::ATyp);
    flags.FilterRaum = restricted(allRaum, Category::Raum);
    flags.FilterStil = restricted(allStil, Category::Stil);
    flags.FilterLoka = restricted(allLoka, Category::Loka);
    flags.FilterPLZ = !allPLZ;
    flags.PLZFrom = plzFrom;
    flags.PLZTo = plzTo;
    return flags;
}

FilterResult FilterPass::run()
{
    // Every table of the run must be there, even those no test reads.
    const auto adre = connectTable(QStringLiteral("ADRE"));
    const auto adra = connectTable(QStringLiteral("ADRA"));
    const auto adlo = connectTable(QStringLiteral("ADLO"));
    const auto adst = connectTable(QStringLiteral("ADST"));
    const auto atyp = connectTable(QStringLiteral("ATYP"));
    const auto raumTable = connectTable(QStringLiteral("RAUM"));
    const auto stilTable = connectTable(QStringLiteral("STIL"));
    const auto lokaTable = connectTable(QStringLiteral("LOKA"));

    FilterResult result;
    const QString adreName = QStringLiteral("ADRE");
    sqlite3 *db = adre->handle();

    // Room for every page the run reads and writes: with the default cache
    // the writes would spill to the file before the commit, syncing the
    // journal each time.
    const CacheSize roomForTheRun(*adre, LargeCacheKiB);
    data::Transaction transaction(*adre);
    {
        data::Statement count = statement(db, QStringLiteral("SELECT count(*) FROM ADRE"), adreName);
        count.step();
        result.total = int(sqlite3_column_int64(count.handle(), 0));
    }

    // The category tests of every address from sets read once.
    std::unique_ptr<CategoryEntries> aTyp, raum, stil, loka;
    std::unique_ptr<LinkedAddresses> inRaum, inStil, inLoka;
    if (m_flags.FilterATyp)
        aTyp = std::make_unique<CategoryEntries>(Category::ATyp, atyp->handle(), result.categoryReads);
    if (m_flags.FilterRaum) {
        raum = std::make_unique<CategoryEntries>(Category::Raum, raumTable->handle(), result.categoryReads);
        inRaum = std::make_unique<LinkedAddresses>(Category::Raum, adra->handle(), *raum);
    }
    if (m_flags.FilterStil) {
        stil = std::make_unique<CategoryEntries>(Category::Stil, stilTable->handle(), result.categoryReads);
        inStil = std::make_unique<LinkedAddresses>(Category::Stil, adst->handle(), *stil);
    }
    if (m_flags.FilterLoka) {
        loka = std::make_unique<CategoryEntries>(Category::Loka, lokaTable->handle(), result.categoryReads);
        inLoka = std::make_unique<LinkedAddresses>(Category::Loka, adlo->handle(), *loka);
    }

    // Marks to write, kept until the walk is over so that no write ever
    // touches the table under the reading statement; in table order, so
    // that the writes go through the file's pages once.
    std::vector<std::pair<qint64, int>> changes;
    QElapsedTimer sinceReport;
    sinceReport.start();
    if (m_progress)
        m_progress(0, result.total);
    {
        data::Statement addresses = statement(
            db, QStringLiteral("SELECT rowid, ADRE_ID, ADRE_PLZ, ADRE_TYP, ADRE_SEL FROM ADRE ORDER BY rowid"),
            adreName);
        sqlite3_stmt *row = addresses.handle();
        int done = 0;
        while (addresses.step()) {
            ++done;
            if (m_progress && (done & 255) == 0 && sinceReport.elapsed() >= 40) {
                m_progress(done, result.total);
                sinceReport.restart();
            }
            int id = 0;
            if (!columnInteger(row, 1, id))
                throw data::notAnInteger(columnText(row, 1), QStringLiteral("ADRE_ID"), adreName);

            int v = 1;
            if (m_flags.FilterPLZ) {
                // An empty or unreadable postal code fails a postal-code restriction.
                int plz = 0;
                if (sqlite3_column_type(row, 2) == SQLITE_NULL || !columnInteger(row, 2, plz))
                    v = 0;
                else if (plz < m_flags.PLZFrom || plz > m_flags.PLZTo)
                    v = 0;
            }
            const bool typeNeeded = v == 1 && (m_flags.FilterATyp || m_flags.FilterStil || m_flags.FilterLoka);
            int type = 0;
            if (typeNeeded && !columnInteger(row, 3, type))
                throw data::notAnInteger(columnText(row, 3), QStringLiteral("ADRE_TYP"), adreName);
            if (v == 1 && m_flags.FilterATyp)
                v = aTyp->verdict(type);
            if (v == 1 && m_flags.FilterRaum)
                v = inRaum->verdict(id);
            if (v == 1 && m_flags.FilterStil)
                v = (type == 1 || type == 3) ? inStil->verdict(id) : 0;
            if (v == 1 && m_flags.FilterLoka && type == 3)
                v = inLoka->verdict(id);

            int old = 0;
            if (!columnInteger(row, 4, old))
                throw data::notAnInteger(columnText(row, 4), QStringLiteral("ADRE_SEL"), adreName);
            if (old != v)
                changes.emplace_back(sqlite3_column_int64(row, 0), v);
            result.passed += v;
        }
    }
    if (m_progress)
        m_progress(result.total, result.total);

    if (!changes.empty()) {
        data::Statement update = statement(db, QStringLiteral("UPDATE ADRE SET ADRE_SEL = ?1 WHERE rowid = ?2"),
                                           adreName);
        for (const auto &[rowid, value] : changes) {
            update.bindInteger(1, value);
            update.bindInteger(2, rowid);
            update.execute();
        }
    }
    result.changed = int(changes.size());
    transaction.commit();
    return result;
}

} // namespace filter
