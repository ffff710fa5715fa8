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

namespace transfer {

using data::Statement;

namespace {

QString fileOf(const QDir &directory, const QString &table)
{
    return directory.filePath(table + QLatin1String(data::tableFileExtension));
}

std::optional<QString> optionalText(const Statement &s, int column)
{
    if (s.isNull(column))
        return std::nullopt;
    QString text = s.text(column);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::vector<CategoryEntry> readCategory(const QDir &directory, const QString &x, Access access)
{
    auto connection = openTable(directory, x, access);
    Statement select(*connection, QStringLiteral("SELECT %1_ID, %1_NAME, %1_SEL FROM %1 ORDER BY %1_ID, rowid").arg(x));
    std::vector<CategoryEntry> entries;
    while (select.step())
        entries.push_back({int(select.integer(0)), select.text(1), int(select.integer(2))});
    return entries;
}

std::vector<RelatedEntry> readRelated(const QDir &directory, const QString &x, Access access)
{
    auto connection = openTable(directory, x, access);
    Statement select(
        *connection,
        QStringLiteral("SELECT %1_ID, %1_NAME, %1_TEXT, %1_BILD1, %1_TEXT1 FROM %1 ORDER BY %1_ID, rowid").arg(x));
    std::vector<RelatedEntry> entries;
    while (select.step()) {
        RelatedEntry e;
        e.id = int(select.integer(0));
        e.name = select.text(1);
        e.text = optionalText(select, 2);
        if (!select.isNull(3) && !select.blob(3).isEmpty())
            e.picture = select.blob(3);
        e.caption = select.text(4);
        entries.push_back(std::move(e));
    }
    return entries;
}

void readLinks(const QDir &directory, const QString &table, const QString &column, Access access,
               std::vector<AddressEntry> &addresses, std::vector<int> AddressEntry::*list)
{
    QHash<int, std::size_t> byId;
    for (std::size_t i = 0; i < addresses.size(); ++i)
        byId.insert(addresses[i].id, i);
    auto connection = openTable(directory, table, access);
    Statement select(*connection, QStringLiteral("SELECT ADRE_ID, %1 FROM %2 ORDER BY ADRE_ID, %1").arg(column, table));
    while (select.step()) {
        const auto it = byId.constFind(int(select.integer(0)));
        if (it == byId.constEnd())
            continue;
        std::vector<int> &ids = addresses[*it].*list;
        const int id = int(select.integer(1));
        if (ids.empty() || ids.back() != id)
            ids.push_back(id);
    }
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
        if (QFileInfo::exists(m_path))
            throw data::DatabaseError(
                QStringLiteral("Die Datei \"%1\" existiert bereits.").arg(QDir::toNativeSeparators(m_path)));
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        m_connection = std::make_unique<data::Connection>(db, m_path);
        if (rc != SQLITE_OK)
            throw data::DatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2")
                                          .arg(QDir::toNativeSeparators(m_path), data::sqliteMessage(db)));
        m_connection->exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        m_connection->exec(QStringLiteral("PRAGMA synchronous = OFF"));
        const QStringList sql = data::createStatements(*m_def);
        m_connection->exec(sql.first());
        m_connection->exec(QStringLiteral("BEGIN"));
        QStringList columns, parameters;
        for (const data::ColumnDef &c : m_def->columns) {
            columns << QStringLiteral("\"%1\"").arg(c.name);
            parameters << QStringLiteral("?");
        }
        m_insert = std::make_unique<Statement>(
            *m_connection, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(m_def->name, columns.join(QLatin1Char(',')), parameters.join(QLatin1Char(','))));
    }

    Statement &insert() { return *m_insert; }

    // Indexes after the rows: building them once is cheaper than keeping them up to date.
    void finish()
    {
        m_insert.reset();
        m_connection->exec(QStringLiteral("COMMIT"));
        const QStringList sql = data::createStatements(*m_def);
        for (qsizetype i = 1; i < sql.size(); ++i)
            m_connection->exec(sql[i]);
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
    NewTable table(directory, x);
    for (const CategoryEntry &e : entries) {
        Statement &s = table.insert();
        s.bindInteger(1, e.id);
        s.bindText(2, e.name);
        s.bindInteger(3, e.sel);
        s.execute();
    }
    table.finish();
}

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
    NewTable table(directory, x);
    for (const RelatedEntry &e : entries) {
        Statement &s = table.insert();
        s.bindInteger(1, e.id);
        s.bindText(2, e.name);
        bindOptional(s, 3, e.text);
        if (e.picture)
            s.bindBlob(4, *e.picture);
        else
            s.bindNull(4);
        s.bindText(5, e.caption);
        s.execute();
    }
    table.finish();
}

} // namespace

std::unique_ptr<data::Connection> openTable(const QDir &directory, const QString &table, Access access)
{
    const QString path = fileOf(directory, table);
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
    for (const data::TableDef &def : data::addressDatabase())
        names << def.name + QLatin1String(data::tableFileExtension);
    return names;
}

Directory readDirectory(const QDir &directory, Access access)
{
    Directory content;
    {
        auto adre = openTable(directory, QStringLiteral("ADRE"), access);
        Statement select(*adre,
                         QStringLiteral("SELECT ADRE_ID, ADRE_REF, ADRE_NAME, ADRE_ZUS1, ADRE_STR, ADRE_LAND, "
                                        "ADRE_PLZ, ADRE_ORT, ADRE_TEL1, ADRE_FAX, ADRE_TYP, ADRE_SEL, ADRE_MEMO, "
                                        "STUD_ID, BAND_ID, LABE_ID FROM ADRE ORDER BY ADRE_ID, rowid"));
        while (select.step()) {
            AddressEntry a;
            a.id = int(select.integer(0));
            a.ref = int(select.integer(1));
            a.name = select.text(2);
            a.addition = select.text(3);
            a.street = select.text(4);
            a.country = select.text(5);
            a.postalCode = select.text(6);
            a.town = select.text(7);
            a.phone = select.text(8);
            a.fax = select.text(9);
            a.type = int(select.integer(10));
            a.sel = int(select.integer(11));
            a.memo = optionalText(select, 12);
            a.studio = int(select.integer(13));
            a.band = int(select.integer(14));
            a.label = int(select.integer(15));
            content.addresses.push_back(std::move(a));
            // A window watching a long read may stop it here.
            progress::report(QStringLiteral("Adressen gelesen:"), qint64(content.addresses.size()), 0);
        }
    }
    readLinks(directory, QStringLiteral("ADRA"), QStringLiteral("RAUM_ID"), access, content.addresses,
              &AddressEntry::regions);
    readLinks(directory, QStringLiteral("ADST"), QStringLiteral("STIL_ID"), access, content.addresses,
              &AddressEntry::styles);
    readLinks(directory, QStringLiteral("ADLO"), QStringLiteral("LOKA_ID"), access, content.addresses,
              &AddressEntry::venueTypes);
    content.types = readCategory(directory, QStringLiteral("ATYP"), access);
    content.regions = readCategory(directory, QStringLiteral("RAUM"), access);
    content.styles = readCategory(directory, QStringLiteral("STIL"), access);
    content.venueTypes = readCategory(directory, QStringLiteral("LOKA"), access);
    content.studios = readRelated(directory, QStringLiteral("STUD"), access);
    content.bands = readRelated(directory, QStringLiteral("BAND"), access);
    {
        auto labe = openTable(directory, QStringLiteral("LABE"), access);
        Statement select(*labe, QStringLiteral("SELECT LABE_ID, LABE_NAME FROM LABE ORDER BY LABE_ID, rowid"));
        while (select.step())
            content.labels.push_back({int(select.integer(0)), select.text(1)});
    }
    {
        auto note = openTable(directory, QStringLiteral("NOTE"), access);
        Statement select(*note, QStringLiteral("SELECT ADRE_REF FROM NOTE"));
        while (select.step())
            content.noteRefs.push_back(int(select.integer(0)));
    }
    return content;
}

void writeDirectory(const QDir &directory, const Directory &content)
{
    {
        NewTable adre(directory, QStringLiteral("ADRE"));
        for (const AddressEntry &a : content.addresses) {
            Statement &s = adre.insert();
            s.bindInteger(1, a.id);
            s.bindInteger(2, a.ref);
            s.bindText(3, a.name);
            s.bindText(4, a.addition);
            s.bindText(5, a.street);
            s.bindText(6, a.country);
            s.bindText(7, a.postalCode);
            s.bindText(8, a.town);
            s.bindText(9, a.phone);
            s.bindText(10, a.fax);
            s.bindInteger(11, a.type);
            s.bindInteger(12, a.sel);
            bindOptional(s, 13, a.memo);
            s.bindInteger(14, a.studio);
            s.bindInteger(15, a.band);
            s.bindInteger(16, a.label);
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
