/*
 * Reads the address database from its table files into a Directory and writes a Directory back
 * into new files, each table being its own SQLite file. readDirectory opens the files one after
 * another through openTable. It reads ADRE first, because the link tables ADRA, ADST and ADLO are
 * attached to the addresses by their ID. It then reads the category, studio and band, label and
 * note tables. Writing goes through NewTable, which refuses a file that already exists, inserts
 * all rows in one transaction, and in finish() commits, builds the indexes and flushes the file to
 * the disk. The NOTE file is written apart from the rest, by writeNotes.
 */
#include "transfer/Directory.h"

#include "common/Progress.h"
#include "data/DatabaseError.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>

namespace transfer {

using data::Statement;

namespace {

// The file name is the table name followed by data::tableFileExtension, inside the given
// directory.
QString fileOf(const QDir &directory, const QString &table)
{
    return directory.filePath(table + QLatin1String(data::tableFileExtension));
}

// NULL and an empty text both become nullopt, so an empty text reads back as NULL would; nullopt
// is written back as NULL by bindOptional.
std::optional<QString> optionalText(const Statement &s, int column)
{
    if (s.isNull(column))
        return std::nullopt;
    QString text = s.text(column);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Where the columns of ADRE live in an address; the description, which
// may be NULL, is read and written on its own.
using Adre = data::AddressColumn;
// The same pairs drive both readDirectory and writeDirectory, so a column listed here is read and
// written alike; the member pointers pick the field in AddressEntry.
const std::pair<Adre, int AddressEntry::*> addressIntegers[] = {
    {Adre::Id, &AddressEntry::id},       {Adre::Ref, &AddressEntry::ref},       {Adre::Type, &AddressEntry::type},
    {Adre::Sel, &AddressEntry::sel},     {Adre::Studio, &AddressEntry::studio}, {Adre::Band, &AddressEntry::band},
    {Adre::Label, &AddressEntry::label},
};
const std::pair<Adre, QString AddressEntry::*> addressTexts[] = {
    {Adre::Name, &AddressEntry::name},
    {Adre::Addition, &AddressEntry::addition},
    {Adre::Street, &AddressEntry::street},
    {Adre::Country, &AddressEntry::country},
    {Adre::PostalCode, &AddressEntry::postalCode},
    {Adre::Town, &AddressEntry::town},
    {Adre::Phone, &AddressEntry::phone},
    {Adre::Fax, &AddressEntry::fax},
};

// Every row of a table by its ID (the first column), then as stored.
Statement selectById(data::Connection &connection, const QString &table)
{
    // Ordering by the ID first and then by rowid keeps rows that share an ID in the order they
    // were stored, and gives the ascending order that Directory's vectors hold.
    const data::TableDef &def = data::tableDef(table);
    return Statement(connection,
                     data::selectAll(def) + QStringLiteral(" ORDER BY %1, rowid").arg(def.columns.front().name));
}

std::vector<CategoryEntry> readCategory(const QDir &directory, const QString &x, Access access)
{
    using C = data::CategoryColumn;
    auto connection = openTable(directory, x, access);
    Statement select = selectById(*connection, x);
    std::vector<CategoryEntry> entries;
    while (select.step())
        entries.push_back(
            {int(select.integer(int(C::Id))), select.text(int(C::Name)), int(select.integer(int(C::Sel)))});
    return entries;
}

std::vector<RelatedEntry> readRelated(const QDir &directory, const QString &x, Access access)
{
    using C = data::RelatedColumn;
    auto connection = openTable(directory, x, access);
    Statement select = selectById(*connection, x);
    std::vector<RelatedEntry> entries;
    while (select.step()) {
        RelatedEntry e;
        e.id = int(select.integer(int(C::Id)));
        e.name = select.text(int(C::Name));
        e.text = optionalText(select, int(C::Text));
        // A NULL or zero-length blob both mean no picture, and writeRelated then writes NULL.
        if (!select.isNull(int(C::Picture)) && !select.blob(int(C::Picture)).isEmpty())
            e.picture = select.blob(int(C::Picture));
        e.caption = select.text(int(C::Caption));
        entries.push_back(std::move(e));
    }
    return entries;
}

// A link table's rows: the address, then the entry it links to.
void readLinks(const QDir &directory, const QString &table, Access access, std::vector<AddressEntry> &addresses,
               std::vector<int> AddressEntry::*list)
{
    // Maps ADRE_ID to the address's index; the addresses must already be read. For a repeated ID,
    // QHash::insert keeps the last index. Link rows whose address is not in the map are dropped.
    QHash<int, std::size_t> byId;
    for (std::size_t i = 0; i < addresses.size(); ++i)
        byId.insert(addresses[i].id, i);
    auto connection = openTable(directory, table, access);
    const data::TableDef &def = data::tableDef(table);
    Statement select(*connection,
                     data::selectAll(def)
                         + QStringLiteral(" ORDER BY %1, %2").arg(def.columns[0].name, def.columns[1].name));
    while (select.step()) {
        const auto it = byId.constFind(int(select.integer(0)));
        if (it == byId.constEnd())
            continue;
        std::vector<int> &ids = addresses[*it].*list;
        const int id = int(select.integer(1));
        // The rows come sorted by address and linked ID, so a repeated pair is always adjacent and
        // is kept once: rows (7,3), (7,3), (7,5) give the list {3, 5}.
        if (ids.empty() || ids.back() != id)
            ids.push_back(id);
    }
}

// The parameter of insertAll() that fills a column.
template <typename Column>
int parameter(Column column)
{
    // Column enums count from 0 and SQLite parameters from 1, so column 0 binds parameter 1.
    return int(column) + 1;
}

void bindOptional(Statement &s, int parameter, const std::optional<QString> &text)
{
    if (text)
        s.bindText(parameter, *text);
    else
        s.bindNull(parameter);
}

// A new table file written in one go. Nothing reads it before it is
// complete, so it needs no journal; it reaches the disk at the end.
class NewTable {
public:
    NewTable(const QDir &directory, const QString &table) : m_path(fileOf(directory, table))
    {
        m_def = data::findTableDef(table);
        // An existing file is refused, so a write never replaces a table file.
        if (QFileInfo::exists(m_path))
            throw data::DatabaseError(
                QStringLiteral("Die Datei \"%1\" existiert bereits.").arg(QDir::toNativeSeparators(m_path)));
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // The Connection takes the handle before the result is checked, because SQLite can return
        // a handle even when opening fails, and sqliteMessage reads the error from it.
        m_connection = std::make_unique<data::Connection>(db, m_path);
        if (rc != SQLITE_OK)
            throw data::DatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2")
                                          .arg(QDir::toNativeSeparators(m_path), data::sqliteMessage(db)));
        m_connection->exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        // With synchronous off, SQLite does not flush the file itself; the fsync in finish() is
        // what brings it to the disk.
        m_connection->exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // The first statement creates the table; the others create the indexes and run in
        // finish().
        const QStringList sql = data::createStatements(*m_def);
        m_connection->exec(sql.first());
        // All inserts share one transaction, so there is one commit instead of one per row.
        m_connection->exec(QStringLiteral("BEGIN"));
        m_insert = std::make_unique<Statement>(*m_connection, data::insertAll(*m_def));
    }

    Statement &insert() { return *m_insert; }

    // Indexes after the rows: building them once is cheaper than keeping them up to date.
    void finish()
    {
        // The insert statement is dropped first, since SQLite cannot close a connection while a
        // prepared statement remains open.
        m_insert.reset();
        m_connection->exec(QStringLiteral("COMMIT"));
        const QStringList sql = data::createStatements(*m_def);
        for (qsizetype i = 1; i < sql.size(); ++i)
            m_connection->exec(sql[i]);
        // The connection is closed before the file is opened again and fsynced; a failure to open
        // or to sync throws.
        m_connection.reset();
        QFile file(m_path);
        if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)
            throw data::DatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht gespeichert werden.")
                                          .arg(QDir::toNativeSeparators(m_path)));
    }

private:
    QString m_path;
    const data::TableDef *m_def = nullptr;
    std::unique_ptr<data::Connection> m_connection;
    std::unique_ptr<Statement> m_insert;
};

void writeCategory(const QDir &directory, const QString &x, const std::vector<CategoryEntry> &entries)
{
    using C = data::CategoryColumn;
    NewTable table(directory, x);
    for (const CategoryEntry &e : entries) {
        Statement &s = table.insert();
        s.bindInteger(parameter(C::Id), e.id);
        s.bindText(parameter(C::Name), e.name);
        s.bindInteger(parameter(C::Sel), e.sel);
        s.execute();
    }
    table.finish();
}

// One row per pair of address ID and linked ID, in address order and then in the order of each
// list.
void writeLinks(const QDir &directory, const QString &table, const std::vector<AddressEntry> &addresses,
                std::vector<int> AddressEntry::*list)
{
    NewTable t(directory, table);
    for (const AddressEntry &a : addresses)
        for (int id : a.*list) {
            Statement &s = t.insert();
            s.bindInteger(1, a.id);
            s.bindInteger(2, id);
            s.execute();
        }
    t.finish();
}

void writeRelated(const QDir &directory, const QString &x, const std::vector<RelatedEntry> &entries)
{
    using C = data::RelatedColumn;
    NewTable table(directory, x);
    for (const RelatedEntry &e : entries) {
        Statement &s = table.insert();
        s.bindInteger(parameter(C::Id), e.id);
        s.bindText(parameter(C::Name), e.name);
        bindOptional(s, parameter(C::Text), e.text);
        if (e.picture)
            s.bindBlob(parameter(C::Picture), *e.picture);
        else
            s.bindNull(parameter(C::Picture));
        s.bindText(parameter(C::Caption), e.caption);
        s.execute();
    }
    table.finish();
}

} // namespace

// Parameter 1 takes the address's ADRE_REF and parameter 2 the memo, NULL when absent.
void writeNotes(const QDir &directory, const std::vector<NoteEntry> &notes)
{
    NewTable note(directory, QStringLiteral("NOTE"));
    for (const NoteEntry &n : notes) {
        Statement &s = note.insert();
        s.bindInteger(1, n.ref);
        bindOptional(s, 2, n.memo);
        s.execute();
    }
    note.finish();
}

std::unique_ptr<data::Connection> openTable(const QDir &directory, const QString &table, Access access)
{
    const QString path = fileOf(directory, table);
    // The file is checked first so that a missing file gets its own message instead of an SQLite
    // error.
    if (!QFileInfo(path).isFile())
        throw data::DatabaseError(
            QStringLiteral("Die Tabellendatei \"%1\" fehlt.").arg(QDir::toNativeSeparators(path)));
    sqlite3 *db = nullptr;
    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    auto connection = std::make_unique<data::Connection>(db, path);
    if (rc != SQLITE_OK)
        throw data::DatabaseError(QStringLiteral("Die Tabellendatei \"%1\" kann nicht geöffnet werden: %2")
                                      .arg(QDir::toNativeSeparators(path), data::sqliteMessage(db)));
    // A lock held by another program is waited on for up to 2000 ms before a read fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 2000);
    // The first read tells a file in use from one that is no table file.
    Statement(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), [&path](sqlite3 *failed) {
        const int code = sqlite3_errcode(failed) & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return data::DatabaseError(QStringLiteral("Die Tabellendatei \"%1\" ist gesperrt: ein anderes Programm, "
                                                      "etwa Tourbuch, hat sie in Gebrauch. Bitte das Programm beenden "
                                                      "und den Befehl dann wiederholen.")
                                           .arg(QDir::toNativeSeparators(path)));
        return data::DatabaseError(QStringLiteral("Die Datei \"%1\" ist keine gültige Tabellendatei: %2")
                                       .arg(QDir::toNativeSeparators(path), data::sqliteMessage(failed)));
    }).step();
    return connection;
}

QStringList tableFileNames()
{
    QStringList names;
    // The names follow data::addressDatabase(), with the extension appended to each.
    for (const data::TableDef &def : data::addressDatabase())
        names << def.name + QLatin1String(data::tableFileExtension);
    return names;
}

Directory readDirectory(const QDir &directory, Access access)
{
    Directory content;
    {
        // The ADRE connection lives only in this block, so it is closed before the link tables are
        // opened.
        auto adre = openTable(directory, QStringLiteral("ADRE"), access);
        Statement select = selectById(*adre, QStringLiteral("ADRE"));
        while (select.step()) {
            AddressEntry a;
            for (const auto &[column, field] : addressIntegers)
                a.*field = int(select.integer(int(column)));
            for (const auto &[column, field] : addressTexts)
                a.*field = select.text(int(column));
            a.memo = optionalText(select, int(data::AddressColumn::Memo));
            content.addresses.push_back(std::move(a));
            // A window watching a long read may stop it here.
            progress::report(QStringLiteral("Adressen gelesen:"), qint64(content.addresses.size()), 0);
        }
    }
    // The links are read after the addresses, since readLinks finds each address by its ID in
    // content.addresses.
    readLinks(directory, QStringLiteral("ADRA"), access, content.addresses, &AddressEntry::regions);
    readLinks(directory, QStringLiteral("ADST"), access, content.addresses, &AddressEntry::styles);
    readLinks(directory, QStringLiteral("ADLO"), access, content.addresses, &AddressEntry::venueTypes);
    content.types = readCategory(directory, QStringLiteral("ATYP"), access);
    content.regions = readCategory(directory, QStringLiteral("RAUM"), access);
    content.styles = readCategory(directory, QStringLiteral("STIL"), access);
    content.venueTypes = readCategory(directory, QStringLiteral("LOKA"), access);
    content.studios = readRelated(directory, QStringLiteral("STUD"), access);
    content.bands = readRelated(directory, QStringLiteral("BAND"), access);
    {
        auto labe = openTable(directory, QStringLiteral("LABE"), access);
        Statement select = selectById(*labe, QStringLiteral("LABE"));
        while (select.step())
            content.labels.push_back({int(select.integer(0)), select.text(1)});
    }
    {
        auto note = openTable(directory, QStringLiteral("NOTE"), access);
        // Only the references are read and the memos stay in the file; there is no ORDER BY, so
        // the order is whatever SQLite returns.
        Statement select(*note, QStringLiteral("SELECT ADRE_REF FROM NOTE"));
        while (select.step())
            content.noteRefs.push_back(int(select.integer(0)));
    }
    return content;
}

// Each table is finished before the next one starts; if one throws, the files already finished
// stay in the directory. NOTE is not written here but by writeNotes.
void writeDirectory(const QDir &directory, const Directory &content)
{
    {
        NewTable adre(directory, QStringLiteral("ADRE"));
        for (const AddressEntry &a : content.addresses) {
            Statement &s = adre.insert();
            for (const auto &[column, field] : addressIntegers)
                s.bindInteger(parameter(column), a.*field);
            for (const auto &[column, field] : addressTexts)
                s.bindText(parameter(column), a.*field);
            bindOptional(s, parameter(data::AddressColumn::Memo), a.memo);
            s.execute();
        }
        adre.finish();
    }
    writeCategory(directory, QStringLiteral("ATYP"), content.types);
    writeCategory(directory, QStringLiteral("RAUM"), content.regions);
    writeCategory(directory, QStringLiteral("STIL"), content.styles);
    writeCategory(directory, QStringLiteral("LOKA"), content.venueTypes);
    writeLinks(directory, QStringLiteral("ADRA"), content.addresses, &AddressEntry::regions);
    writeLinks(directory, QStringLiteral("ADST"), content.addresses, &AddressEntry::styles);
    writeLinks(directory, QStringLiteral("ADLO"), content.addresses, &AddressEntry::venueTypes);
    writeRelated(directory, QStringLiteral("STUD"), content.studios);
    writeRelated(directory, QStringLiteral("BAND"), content.bands);
    // Labels are written by position: parameter 1 takes the ID, parameter 2 the name.
    NewTable labe(directory, QStringLiteral("LABE"));
    for (const LabelEntry &l : content.labels) {
        Statement &s = labe.insert();
        s.bindInteger(1, l.id);
        s.bindText(2, l.name);
        s.execute();
    }
    labe.finish();
}

} // namespace transfer
