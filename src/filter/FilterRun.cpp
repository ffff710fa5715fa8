#include "FilterRun.h"

#include "data/DatabaseError.h"
#include "data/Field.h"
#include "data/Session.h"
#include "data/Statement.h"
#include "data/Table.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <climits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace filter {

namespace {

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

std::shared_ptr<data::Connection> connectTable(const QString &database, const QString &table)
{
    data::Session &session = data::Session::instance();
    return session.connect(session.tableFilePath(database, table), table);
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
            if (const std::optional<int> sel = select.wholeNumber(1)) {
                m_entries.emplace_back(id, *sel == 1 ? Entry::Chosen : Entry::NotChosen);
            } else {
                m_entries.emplace_back(id, Entry::Unreadable);
                m_unreadable.insert(id, select.text(1));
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
            int address = 0;
            if (!keyInteger(row, 0, address))
                continue;
            const std::optional<int> id = links.wholeNumber(1);
            if (!id) {
                if (!m_failures.contains(address))
                    m_failures.insert(address, data::notAnInteger(links.text(1), m_names.idField, m_names.linkTable));
                continue;
            }
            const Entry entry = entries.entry(*id);
            if (entry == Entry::Chosen)
                passing.push_back(address);
            else if (entry == Entry::Unreadable && !m_failures.contains(address))
                m_failures.insert(address, entries.unreadable(*id));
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

// A table file as a cache knows it: the same file, unchanged since. SQLite
// moves the change counter in the file's header with every committed
// write; inode, size and time catch a file put in its place.
struct FileVersion {
    bool valid = false;
    QByteArray path;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint32 counter = 0;
    bool operator==(const FileVersion &other) const = default;
};

FileVersion fileVersion(const QString &filePath)
{
    FileVersion v;
    v.path = QFile::encodeName(filePath);
    struct stat info {};
    if (::stat(v.path.constData(), &info) != 0)
        return v;
    QFile file(filePath);
    unsigned char header[4] = {};
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24) || file.read(reinterpret_cast<char *>(header), 4) != 4)
        return v;
    v.inode = quint64(info.st_ino);
    v.size = qint64(info.st_size);
    v.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    v.counter = quint32(header[0]) << 24 | quint32(header[1]) << 16 | quint32(header[2]) << 8 | header[3];
    v.valid = true;
    return v;
}

// What the verdict needs of one address.
struct AddressRow {
    qint64 rowid = 0;
    int id = 0;
    int plz = 0;
    int type = 0;
    int sel = 0;
    bool plzReadable = false;
    bool typeReadable = false;
};

struct AddressRows {
    FileVersion version;
    std::vector<AddressRow> rows;           // in table order
    QHash<size_t, QString> unreadableTypes; // an error only where the type is tested
};

AddressRows readAddressRows(sqlite3 *db)
{
    const QString adreName = QStringLiteral("ADRE");
    AddressRows out;
    data::Statement addresses = statement(
        db, QStringLiteral("SELECT rowid, ADRE_ID, ADRE_PLZ, ADRE_TYP, ADRE_SEL FROM ADRE ORDER BY rowid"), adreName);
    sqlite3_stmt *stmt = addresses.handle();
    while (addresses.step()) {
        AddressRow row;
        row.rowid = sqlite3_column_int64(stmt, 0);
        const std::optional<int> id = addresses.wholeNumber(1);
        if (!id)
            throw data::notAnInteger(addresses.text(1), QStringLiteral("ADRE_ID"), adreName);
        row.id = *id;
        if (sqlite3_column_type(stmt, 2) != SQLITE_NULL) {
            const std::optional<int> plz = addresses.wholeNumber(2);
            row.plzReadable = plz.has_value();
            row.plz = plz.value_or(0);
        }
        const std::optional<int> type = addresses.wholeNumber(3);
        row.typeReadable = type.has_value();
        row.type = type.value_or(0);
        if (!row.typeReadable)
            out.unreadableTypes.insert(out.rows.size(), addresses.text(3));
        const std::optional<int> sel = addresses.wholeNumber(4);
        if (!sel)
            throw data::notAnInteger(addresses.text(4), QStringLiteral("ADRE_SEL"), adreName);
        row.sel = *sel;
        out.rows.push_back(row);
    }
    return out;
}

// The address rows of the last run, for the next one on the same file.
AddressRows &keptAddressRows()
{
    static AddressRows kept;
    return kept;
}

AddressRows takeAddressRows()
{
    AddressRows rows = std::move(keptAddressRows());
    keptAddressRows() = AddressRows{};
    return rows;
}

void keepAddressRows(AddressRows rows)
{
    keptAddressRows() = std::move(rows);
}

// The any-link sets of the last runs, by link table, with the versions of
// the link table and the category they were made from.
struct KeptLinks {
    FileVersion links, entries;
    std::shared_ptr<const LinkedAddresses> addresses;
};

std::shared_ptr<const LinkedAddresses> linkedAddresses(Category category, data::Connection &links,
                                                       data::Connection &entries, int &reads)
{
    static QHash<int, KeptLinks> kept;
    KeptLinks &slot = kept[int(category)];
    const bool committedOnly = sqlite3_get_autocommit(links.handle()) != 0
                               && sqlite3_get_autocommit(entries.handle()) != 0;
    const FileVersion linksNow = committedOnly ? fileVersion(links.filePath()) : FileVersion{};
    const FileVersion entriesNow = committedOnly ? fileVersion(entries.filePath()) : FileVersion{};
    if (slot.addresses && linksNow.valid && entriesNow.valid && slot.links == linksNow && slot.entries == entriesNow)
        return slot.addresses;
    slot = KeptLinks{};
    const CategoryEntries categoryEntries(category, entries.handle(), reads);
    auto made = std::make_shared<const LinkedAddresses>(category, links.handle(), categoryEntries);
    if (linksNow.valid && entriesNow.valid)
        slot = KeptLinks{linksNow, entriesNow, made};
    return made;
}

} // namespace

namespace {

// A mark to write, by the record's rowid.
struct MarkChange {
    qint64 rowid = 0;
    int mark = 0;
};

// The marks go to the table in one UPDATE that walks the records in rowid
// order and asks this function which of them change: one statement, not
// one per record with a seek, start and end of its own each time.
class MarkFunction {
public:
    MarkFunction(sqlite3 *db, const std::vector<MarkChange> &changes) : m_db(db), m_changes(changes)
    {
        if (sqlite3_create_function_v2(db, Name, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this, &MarkFunction::call, nullptr,
                                       nullptr, nullptr)
            != SQLITE_OK)
            throw failure(db);
    }
    ~MarkFunction()
    {
        sqlite3_create_function_v2(m_db, Name, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    MarkFunction(const MarkFunction &) = delete;
    MarkFunction &operator=(const MarkFunction &) = delete;

    static constexpr const char *Name = "tourbuch_filter_mark";

    static data::DatabaseError failure(sqlite3 *db)
    {
        return data::DatabaseError(
            QStringLiteral("Der Filter kann nicht gesetzt werden: Tabelle \"ADRE\": %1").arg(data::sqliteFailure(db)));
    }

private:
    // The record's new mark, or null for a record that keeps its own.
    static void call(sqlite3_context *context, int, sqlite3_value **arguments)
    {
        const auto *self = static_cast<const MarkFunction *>(sqlite3_user_data(context));
        const qint64 rowid = sqlite3_value_int64(arguments[0]);
        const auto it = std::lower_bound(self->m_changes.begin(), self->m_changes.end(), rowid,
                                         [](const MarkChange &change, qint64 key) { return change.rowid < key; });
        if (it != self->m_changes.end() && it->rowid == rowid)
            sqlite3_result_int(context, it->mark);
        else
            sqlite3_result_null(context);
    }

    sqlite3 *m_db;
    const std::vector<MarkChange> &m_changes;
};

// Writes the marks, sorted by rowid, inside the caller's transaction.
void writeMarks(data::Connection &adre, const std::vector<MarkChange> &changes)
{
    sqlite3 *db = adre.handle();
    const MarkFunction function(db, changes);
    data::Statement update(db,
                           QStringLiteral("UPDATE ADRE SET ADRE_SEL = %1(rowid) WHERE rowid BETWEEN ?1 AND ?2 "
                                          "AND %1(rowid) IS NOT NULL")
                               .arg(QLatin1String(MarkFunction::Name)),
                           &MarkFunction::failure);
    update.bindInteger(1, changes.front().rowid);
    update.bindInteger(2, changes.back().rowid);
    update.execute();
    // Every record was read a moment ago under the same lock.
    if (sqlite3_changes64(db) != qint64(changes.size()))
        throw data::DatabaseError(QStringLiteral(
            "Der Filter kann nicht gesetzt werden: Tabelle \"ADRE\" hat sich während des Laufs geändert."));
}

} // namespace

namespace {
// Records of a category table in an index, all or within a range.
int countCategory(const QString &database, const QString &table, const QString &index, bool chosenOnly)
{
    data::Table t;
    t.setDatabaseName(database);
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

int countCategoryTotal(Category category, const QString &database)
{
    const CategoryNames n = namesOf(category);
    return countCategory(database, n.table, n.idIndex, false);
}

int countCategoryChosen(Category category, const QString &database)
{
    const CategoryNames n = namesOf(category);
    return countCategory(database, n.table, n.selIndex, true);
}

FilterFlags flagsFromSettings(const FilterSettings &settings, const QString &database)
{
    const auto restricted = [&database](bool all, Category c) {
        return !all && countCategoryChosen(c, database) < countCategoryTotal(c, database);
    };
    FilterFlags flags;
    flags.FilterATyp = restricted(settings.allATyp, Category::ATyp);
    flags.FilterRaum = restricted(settings.allRaum, Category::Raum);
    flags.FilterStil = restricted(settings.allStil, Category::Stil);
    flags.FilterLoka = restricted(settings.allLoka, Category::Loka);
    flags.FilterPLZ = !settings.allPLZ;
    flags.PLZFrom = settings.plzFrom;
    flags.PLZTo = settings.plzTo;
    return flags;
}

FilterResult FilterPass::run()
{
    // Every table of the run must be there, even those no test reads.
    const auto adre = connectTable(m_database, QStringLiteral("ADRE"));
    const auto adra = connectTable(m_database, QStringLiteral("ADRA"));
    const auto adlo = connectTable(m_database, QStringLiteral("ADLO"));
    const auto adst = connectTable(m_database, QStringLiteral("ADST"));
    const auto atyp = connectTable(m_database, QStringLiteral("ATYP"));
    const auto raumTable = connectTable(m_database, QStringLiteral("RAUM"));
    const auto stilTable = connectTable(m_database, QStringLiteral("STIL"));
    const auto lokaTable = connectTable(m_database, QStringLiteral("LOKA"));

    FilterResult result;
    const QString adreName = QStringLiteral("ADRE");
    sqlite3 *db = adre->handle();

    // What an earlier run read is used again only for files no one has
    // changed since, and never inside a caller's open transaction, whose
    // changes the files do not show yet.
    const bool committedOnly = sqlite3_get_autocommit(db) != 0;
    AddressRows rows = takeAddressRows();
    const FileVersion adreBefore = committedOnly ? fileVersion(adre->filePath()) : FileVersion{};

    // Room for every page the run reads and writes: with the default cache
    // the writes would spill to the file before the commit, syncing the
    // journal each time.
    const CacheSize roomForTheRun(*adre, LargeCacheKiB);
    data::Transaction transaction(*adre);
    if (!adreBefore.valid || !(rows.version == adreBefore))
        rows = readAddressRows(db);
    result.total = int(rows.rows.size());

    // The category tests of every address from sets read once.
    std::unique_ptr<CategoryEntries> aTyp;
    std::shared_ptr<const LinkedAddresses> inRaum, inStil, inLoka;
    if (m_flags.FilterATyp)
        aTyp = std::make_unique<CategoryEntries>(Category::ATyp, atyp->handle(), result.categoryReads);
    if (m_flags.FilterRaum)
        inRaum = linkedAddresses(Category::Raum, *adra, *raumTable, result.categoryReads);
    if (m_flags.FilterStil)
        inStil = linkedAddresses(Category::Stil, *adst, *stilTable, result.categoryReads);
    if (m_flags.FilterLoka)
        inLoka = linkedAddresses(Category::Loka, *adlo, *lokaTable, result.categoryReads);

    // Marks to write, in table order, so that the writes go through the
    // file's pages once.
    std::vector<std::pair<size_t, int>> changes;
    QElapsedTimer sinceReport;
    sinceReport.start();
    if (m_progress)
        m_progress(0, result.total);
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const AddressRow &row = rows.rows[i];
        const int done = int(i) + 1;
        if (m_progress && (done & 255) == 0 && sinceReport.elapsed() >= 40) {
            m_progress(done, result.total);
            sinceReport.restart();
        }
        int v = 1;
        // An empty or unreadable postal code fails a postal-code restriction.
        if (m_flags.FilterPLZ && (!row.plzReadable || row.plz < m_flags.PLZFrom || row.plz > m_flags.PLZTo))
            v = 0;
        const bool typeNeeded = v == 1 && (m_flags.FilterATyp || m_flags.FilterStil || m_flags.FilterLoka);
        if (typeNeeded && !row.typeReadable)
            throw data::notAnInteger(rows.unreadableTypes.value(i), QStringLiteral("ADRE_TYP"), adreName);
        const int type = row.type;
        if (v == 1 && m_flags.FilterATyp)
            v = aTyp->verdict(type);
        if (v == 1 && m_flags.FilterRaum)
            v = inRaum->verdict(row.id);
        if (v == 1 && m_flags.FilterStil)
            v = (type == 1 || type == 3) ? inStil->verdict(row.id) : 0;
        if (v == 1 && m_flags.FilterLoka && type == 3)
            v = inLoka->verdict(row.id);
        if (row.sel != v)
            changes.emplace_back(i, v);
        result.passed += v;
    }
    if (m_progress)
        m_progress(result.total, result.total);

    if (!changes.empty()) {
        std::vector<MarkChange> marks;
        marks.reserve(changes.size());
        for (const auto &[i, value] : changes)
            marks.push_back({rows.rows[i].rowid, value});
        writeMarks(*adre, marks);
    }
    result.changed = int(changes.size());
    transaction.commit();

    if (committedOnly && sqlite3_get_autocommit(db) != 0) {
        for (const auto &[i, value] : changes)
            rows.rows[i].sel = value;
        // Still under the connection's lock: no one else has written since.
        rows.version = fileVersion(adre->filePath());
        keepAddressRows(std::move(rows));
    }
    return result;
}

} // namespace filter
