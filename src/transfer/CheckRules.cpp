// The rules of tourbuch-db check, for check itself and for every command
// that must leave a database check accepts.

#include "transfer/CheckRules.h"

#include "controls/Picture.h"
#include "data/DatabaseError.h"
#include "data/NameOrder.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "data/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace transfer {

using data::Statement;

namespace {

// Upper bound on the rows of ADRE; a larger table is reported as an error, and the ID checks below
// still run against the real count.
constexpr int maxAddresses = 65536;
// Beyond this many findings of one kind the rest are only counted.
constexpr int linesPerKind = 50;


// Wraps a text in double quotes so that names with spaces, or empty ones, stay visible in a
// message: an empty name shows as "".
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// --- schema ---

struct OpenTable {
    // Null when the file is missing or could not be opened; no later check of the table runs then.
    std::unique_ptr<data::Connection> connection;
    // Set in the second pass of checkDatabase, and only for files that opened and passed the
    // damage check.
    bool usable = false; // the table and every column exist
};

// Opens a table file for reading. A journal left by an interrupted write
// must be rolled back before the file can be read: the file is then opened
// for writing when it may be, and the rollback reported.
std::unique_ptr<data::Connection> openForCheck(const QString &path, const QString &file, CheckReport &report)
{
    // A non-empty "-journal" file beside the table marks a write that did not finish; an empty one
    // does not count.
    const QFileInfo journal(path + QStringLiteral("-journal"));
    const bool interrupted = journal.exists() && journal.size() > 0;
    const QFileInfo info(path);
    // A rollback rewrites the table and removes the journal, so both the file and its directory
    // must be writable.
    const bool writable = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
    sqlite3 *db = nullptr;
    // The file is read-only unless a rollback is due and possible, so a plain check never opens a
    // table for writing.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   interrupted && writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
    auto connection = std::make_unique<data::Connection>(db, path);
    if (rc != SQLITE_OK)
        throw data::DatabaseError(
            QStringLiteral("%1 kann nicht geöffnet werden: %2").arg(file, data::sqliteFailure(db)));
    // With extended codes on, sqlite3_errcode below also returns extended values, hence the mask
    // there.
    sqlite3_extended_result_codes(db, 1);
    // The first read of the schema makes SQLite look at the journal and roll it back, so a needed
    // rollback, a file that is no database or a damaged header fails here; the lambda turns the
    // failure into a German message.
    Statement(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), [&file](sqlite3 *failed) {
        // A journal that needs rolling back while the file is open read-only: the user is told
        // which write rights are needed.
        if (sqlite3_extended_errcode(failed) == SQLITE_READONLY_ROLLBACK)
            return data::DatabaseError(
                QStringLiteral("%1: Ein unterbrochener Schreibvorgang muss zurückgenommen "
                               "werden; dazu braucht tourbuch-db Schreibrechte für die Datei und "
                               "ihr Verzeichnis. (%2)")
                    .arg(file, data::sqliteMessage(failed)));
        // Masking the low byte gives the primary code of an extended one, so every variant of
        // NOTADB or CORRUPT is caught.
        const int code = sqlite3_errcode(failed) & 0xff;
        if (code == SQLITE_NOTADB)
            return data::DatabaseError(
                QStringLiteral("%1 ist keine gültige Tabellendatei: %2").arg(file, data::sqliteFailure(failed)));
        if (code == SQLITE_CORRUPT)
            return data::DatabaseError(QStringLiteral("%1 ist beschädigt: %2").arg(file, data::sqliteMessage(failed)));
        return data::DatabaseError(
            QStringLiteral("%1 kann nicht gelesen werden: %2").arg(file, data::sqliteFailure(failed)));
    }).step();
    // The journal was there before the read and is gone or empty afterwards: SQLite rolled it
    // back, which is a hint, not an error.
    if (interrupted && !(QFileInfo::exists(journal.filePath()) && QFileInfo(journal.filePath()).size() > 0))
        report.hint(QStringLiteral("Schreibvorgang zurückgenommen"),
                    QStringLiteral("%1: ein unterbrochener Schreibvorgang wurde zurückgenommen.").arg(file));
    return connection;
}

// SQLite's own check of the whole file, indexes against their tables.
bool checkDamage(data::Connection &connection, const QString &file, CheckReport &report)
{
    // Each finding becomes an error of its own; the file counts as sound only when the list is
    // empty.
    const QStringList findings = data::findDamage(connection.handle(), true, 100);
    for (QString finding : findings) {
        // The marker naming the main database is cut off and simplified() folds the rest to one
        // line, so each finding prints as a single report line.
        finding.remove(QStringLiteral("*** in database main ***\n"));
        report.error(QStringLiteral("Datei beschädigt"),
                     QStringLiteral("%1 ist beschädigt: %2").arg(file, finding.simplified()));
    }
    return findings.isEmpty();
}

bool checkColumns(data::Connection &connection, const data::TableDef &def, const QString &file, CheckReport &report)
{
    // table_info yields one row per column: field 1 is the name, field 2 the declared type.
    Statement info(connection, QStringLiteral("PRAGMA table_info(\"%1\")").arg(def.name));
    // Name and type are both upper-cased, so a column declared "adre_name text" matches ADRE_NAME
    // of type TEXT.
    QHash<QString, QString> types; // upper-case name -> declared type
    // Keeps the names as spelled in the file, in column order, for the hint about surplus columns.
    QStringList order;
    while (info.step()) {
        types.insert(info.text(1).toUpper(), info.text(2).toUpper());
        order << info.text(1);
    }
    // table_info returns no rows for a table that does not exist, so an empty result means the
    // table is missing.
    if (order.isEmpty()) {
        report.error(QStringLiteral("Tabelle fehlt"),
                     QStringLiteral("%1 enthält keine Tabelle %2.").arg(file, def.name));
        return false;
    }
    bool complete = true;
    for (const data::ColumnDef &column : def.columns) {
        const auto found = types.constFind(column.name);
        // The declared type each field kind must have: Integer needs INTEGER, Graphic needs BLOB,
        // every other kind TEXT.
        const QString expected = column.kind == data::FieldKind::Integer   ? QStringLiteral("INTEGER")
                                 : column.kind == data::FieldKind::Graphic ? QStringLiteral("BLOB")
                                                                           : QStringLiteral("TEXT");
        // Only a missing column makes the table unusable; a wrong type is reported, but the table
        // is still read.
        if (found == types.constEnd()) {
            report.error(QStringLiteral("Spalte fehlt"),
                         QStringLiteral("%1: die Spalte %2 fehlt in der Tabelle %3.").arg(file, column.name, def.name));
            complete = false;
        } else if (*found != expected) {
            report.error(QStringLiteral("Spaltentyp"),
                         QStringLiteral("%1: die Spalte %2 hat den Typ %3 statt %4.")
                             .arg(file, column.name, found->isEmpty() ? QStringLiteral("(keinen)") : *found, expected));
        }
    }
    // Columns the schema does not know are only a hint, since nothing reads them.
    for (const QString &name : order)
        if (!def.column(name))
            report.hint(QStringLiteral("Spalte überzählig"),
                        QStringLiteral("%1: die Spalte %2 gehört nicht zur Tabelle %3 und wird nicht gelesen.")
                            .arg(file, name, def.name));
    return complete;
}

// Compares each index of the schema by name, key columns and uniqueness; a missing index is
// reported and its other checks are skipped.
void checkIndexes(data::Connection &connection, const data::TableDef &def, const QString &file, CheckReport &report)
{
    struct Found {
        QString name;
        bool unique;
    };
    // index_list gives the name in field 1 and the unique flag in field 2; the upper-case key
    // makes the lookup ignore case, while the stored spelling is what index_info is asked for.
    QHash<QString, Found> indexes; // upper-case name -> index
    {
        Statement list(connection, QStringLiteral("PRAGMA index_list(\"%1\")").arg(def.name));
        while (list.step())
            indexes.insert(list.text(1).toUpper(), {list.text(1), list.integer(2) != 0});
    }
    for (const data::IndexDef &expected : def.indexes) {
        const auto found = indexes.constFind(expected.name.toUpper());
        if (found == indexes.constEnd()) {
            report.error(QStringLiteral("Index fehlt"),
                         QStringLiteral("%1: der Index %2 (%3) fehlt.")
                             .arg(file, expected.name, expected.columns.join(QStringLiteral(", "))));
            continue;
        }
        // index_info lists the key columns in key order, with the column name in field 2.
        QStringList keys;
        Statement info(connection, QStringLiteral("PRAGMA index_info(\"%1\")").arg(found->name));
        while (info.step())
            keys << info.text(2);
        const QStringList &expectedKeys = expected.columns;
        // Keys compare joined and upper-cased, so case is ignored but order counts: (ADRE_NAME,
        // ADRE_ID) against (adre_name, adre_id) passes, (ADRE_ID, ADRE_NAME) fails.
        if (keys.join(QLatin1Char(',')).toUpper() != expectedKeys.join(QLatin1Char(',')).toUpper())
            report.error(QStringLiteral("Indexschlüssel"),
                         QStringLiteral("%1: der Index %2 hat den Schlüssel (%3) statt (%4).")
                             .arg(file, expected.name, keys.join(QStringLiteral(", ")),
                                  expectedKeys.join(QStringLiteral(", "))));
        if (found->unique != expected.unique)
            report.error(
                QStringLiteral("Index eindeutig"),
                expected.unique
                    ? QStringLiteral("%1: der Index %2 muss eindeutig (UNIQUE) sein.").arg(file, expected.name)
                    : QStringLiteral("%1: der Index %2 darf nicht eindeutig (UNIQUE) sein.").arg(file, expected.name));
    }
}

// --- contents ---

struct Address {
    // Empty when ADRE_ID is NULL; such a row is skipped by the ID, name order and link checks.
    std::optional<qint64> id;
    qint64 ref;
    QString name;
    qint64 type, sel, studio, band, label;
};

// Names an address in messages, e.g. ADRE_ID 7 "Müller", or ADRE_ID (leer) "Müller" for a row
// without ID.
QString described(const Address &a)
{
    return QStringLiteral("ADRE_ID %1 %2")
        .arg(a.id ? QString::number(*a.id) : QStringLiteral("(leer)"), quoted(a.name));
}

std::vector<Address> readAddresses(data::Connection &connection)
{
    std::vector<Address> addresses;
    // Rows without ADRE_ID come first, then ascending ID: the list order.
    using C = data::AddressColumn;
    // SQLite sorts NULL before every number, so rows without ID come first; rowid breaks ties, so
    // doubled IDs keep their stored order.
    Statement select(connection,
                     QStringLiteral("SELECT %1 FROM ADRE ORDER BY %2, rowid")
                         .arg(data::columnNames({C::Id, C::Ref, C::Name, C::Type, C::Sel, C::Studio, C::Band, C::Label})
                                  .join(QStringLiteral(", ")),
                              data::columnName(C::Id)));
    // Field positions follow the column list above: 0 id, 1 ref, 2 name, then type, sel, studio,
    // band, label.
    while (select.step())
        addresses.push_back({select.isNull(0) ? std::nullopt : std::optional<qint64>(select.integer(0)),
                             select.integer(1), select.text(2), select.integer(3), select.integer(4), select.integer(5),
                             select.integer(6), select.integer(7)});
    return addresses;
}

// The IDs must run from 0 to count-1 without gaps; because the rows arrive sorted, one pass finds
// gaps, doubles and IDs out of range.
void checkAddressIds(const std::vector<Address> &addresses, CheckReport &report)
{
    const qint64 total = qint64(addresses.size());
    if (total > maxAddresses)
        report.error(
            QStringLiteral("zu viele Adressen"),
            QStringLiteral("ADRE enthält %1 Adressen, höchstens %2 sind möglich.").arg(total).arg(maxAddresses));
    const auto missing = [&report](qint64 from, qint64 to) {
        report.error(QStringLiteral("ADRE_ID fehlt"),
                     from == to
                         ? QStringLiteral("ADRE_ID %1 fehlt (die IDs müssen lückenlos 0 bis Anzahl-1 sein).").arg(from)
                         : QStringLiteral("ADRE_ID %1 bis %2 fehlen (die IDs müssen lückenlos 0 bis Anzahl-1 sein).")
                               .arg(from)
                               .arg(to));
    };
    // The next ID not yet seen. Example with IDs 0, 1, 3, 3 in four rows: after 0 and 1 it is 2;
    // the first 3 reports 2 missing and sets it to 4; the second 3 equals previous and is reported
    // doubled; at the end it equals the count, so nothing more is missing.
    qint64 expected = 0;
    std::optional<qint64> previous;
    for (const Address &a : addresses) {
        if (!a.id) {
            report.error(QStringLiteral("ADRE_ID leer"),
                         QStringLiteral("Die Adresse %1 hat keine ADRE_ID.").arg(quoted(a.name)));
            continue;
        }
        const qint64 id = *a.id;
        // Rows arrive sorted, so a doubled ID always directly follows its twin.
        if (previous && id == *previous) {
            report.error(QStringLiteral("ADRE_ID doppelt"),
                         QStringLiteral("ADRE_ID %1 kommt mehrfach vor (%2).").arg(id).arg(quoted(a.name)));
        } else if (id < 0 || id >= total) {
            report.error(QStringLiteral("ADRE_ID außerhalb"),
                         QStringLiteral("%1 liegt außerhalb von 0 bis %2.").arg(described(a)).arg(total - 1));
        } else {
            if (id > expected)
                missing(expected, id - 1);
            expected = id + 1;
        }
        previous = id;
    }
    // IDs missing above the highest valid one: IDs 0 and 1 among four rows report 2 to 3.
    if (expected < total)
        missing(expected, total - 1);
}

// Neighbours in ID order must be alphabetical by compareNames; rows without an ID are skipped and
// do not break the chain.
void checkNameOrder(const std::vector<Address> &addresses, CheckReport &report)
{
    const Address *previous = nullptr;
    for (const Address &a : addresses) {
        if (!a.id)
            continue;
        if (previous && data::compareNames(previous->name, a.name) > 0)
            report.error(QStringLiteral("Namensfolge"),
                         QStringLiteral("%1 steht vor %2 (die Namen müssen in ID-Folge alphabetisch sein).")
                             .arg(described(*previous), described(a)));
        // Points into the vector, which is not changed while the loop runs.
        previous = &a;
    }
}

void checkReferences(const std::vector<Address> &addresses, CheckReport &report)
{
    // Holds the first address of each ADRE_REF, so every later holder is reported beside that
    // first one.
    QHash<qint64, const Address *> byRef;
    for (const Address &a : addresses) {
        // The message treats an empty ADRE_REF like 0; such rows never enter byRef, so several of
        // them are not also reported as doubled.
        if (a.ref == 0) {
            report.error(QStringLiteral("ADRE_REF 0"),
                         QStringLiteral("%1: ADRE_REF ist 0 oder leer.").arg(described(a)));
            continue;
        }
        const auto first = byRef.constFind(a.ref);
        if (first != byRef.constEnd())
            report.error(QStringLiteral("ADRE_REF doppelt"),
                         QStringLiteral("ADRE_REF %1 kommt mehrfach vor: %2 und %3.")
                             .arg(a.ref)
                             .arg(described(**first), described(a)));
        else
            byRef.insert(a.ref, &a);
    }
}

void checkSelection(const std::vector<Address> &addresses, CheckReport &report)
{
    for (const Address &a : addresses)
        if (a.sel != 0 && a.sel != 1)
            report.error(QStringLiteral("ADRE_SEL"),
                         QStringLiteral("%1: ADRE_SEL ist %2 statt 0 oder 1.").arg(described(a)).arg(a.sel));
}

// IDs of a category table; entries with an unusable ID are reported.
QSet<qint64> readCategory(data::Connection &connection, const QString &table, CheckReport &report)
{
    QSet<qint64> ids;
    using C = data::CategoryColumn;
    const data::TableDef &def = data::tableDef(table);
    // CategoryColumn values serve as result positions, so selectAll must list the columns in that
    // order; rows are sorted by the first column, the ID.
    Statement select(connection, data::selectAll(def) + QStringLiteral(" ORDER BY %1").arg(def.columns.front().name));
    while (select.step()) {
        const qint64 id = select.integer(int(C::Id));
        // Error kinds carry the table name, so each table's findings count separately against the
        // per-kind line limit.
        const QString entry = QStringLiteral("%1 %2 %3").arg(table).arg(id).arg(quoted(select.text(int(C::Name))));
        if (select.isNull(int(C::Id)) || id < 1)
            report.error(table + QStringLiteral("_ID"),
                         QStringLiteral("%1: %2_ID muss 1 oder mehr sein.").arg(entry, table));
        else if (ids.contains(id))
            report.error(table + QStringLiteral("_ID doppelt"),
                         QStringLiteral("%1: %2_ID kommt mehrfach vor.").arg(entry, table));
        // The returned IDs feed the ADRE_TYP check and checkLinks.
        ids.insert(id);
        const qint64 sel = select.integer(int(C::Sel));
        if (sel != 0 && sel != 1)
            report.error(table + QStringLiteral("_SEL"),
                         QStringLiteral("%1: %2_SEL ist %3 statt 0 oder 1.").arg(entry, table).arg(sel));
    }
    return ids;
}

QSet<qint64> readKeys(data::Connection &connection, const QString &table, const QString &column)
{
    QSet<qint64> keys;
    // NULL keys are skipped; table and column are spliced into the SQL, so only fixed names may be
    // passed.
    Statement select(connection, QStringLiteral("SELECT %1 FROM %2").arg(column, table));
    while (select.step())
        if (!select.isNull(0))
            keys.insert(select.integer(0));
    return keys;
}

// One link table: its name, the column holding the category ID, and the category table that ID
// must exist in.
struct LinkRule {
    QString table, column, category;
    // Address types whose links of this kind the filter reads; empty = all.
    QList<qint64> readForTypes;
};

void checkLinks(data::Connection &connection, const LinkRule &rule, const std::vector<Address> &addresses,
                const std::optional<QSet<qint64>> &categoryIds, CheckReport &report)
{
    // Only addresses with an ID can be the target of a link.
    QHash<qint64, const Address *> byId;
    for (const Address &a : addresses)
        if (a.id)
            byId.insert(*a.id, &a);
    Statement select(connection,
                     QStringLiteral("SELECT ADRE_ID, %1 FROM %2 ORDER BY ADRE_ID, %1").arg(rule.column, rule.table));
    // Rows come ordered by the pair, so a doubled link follows its twin.
    std::optional<QPair<qint64, qint64>> previous;
    while (select.step()) {
        const qint64 addressId = select.integer(0);
        const qint64 categoryId = select.integer(1);
        // Built only for a finding: a full table has a hundred thousand links.
        const auto link = [&] {
            return QStringLiteral("%1 (ADRE_ID %2, %3 %4)")
                .arg(rule.table)
                .arg(addressId)
                .arg(rule.column)
                .arg(categoryId);
        };
        const Address *address = byId.value(addressId);
        // One row may yield several findings: unknown address, unknown category, doubled pair and
        // unread type are tested independently.
        if (select.isNull(0) || !address)
            report.error(rule.table + QStringLiteral(" ADRE_ID"),
                         QStringLiteral("%1: die Adresse gibt es nicht.").arg(link()));
        // categoryIds is empty when the category table is unusable; the test is then skipped
        // instead of reporting every link.
        if (categoryIds && (select.isNull(1) || !categoryIds->contains(categoryId)))
            report.error(rule.table + QLatin1Char(' ') + rule.column,
                         QStringLiteral("%1: den Eintrag gibt es in %2 nicht.").arg(link(), rule.category));
        // The ORDER BY makes doubled pairs adjacent, so comparing with the row before is enough:
        // rows (5, 2), (5, 2) give one hint.
        if (previous == QPair<qint64, qint64>(addressId, categoryId))
            report.hint(rule.table + QStringLiteral(" doppelt"),
                        QStringLiteral("%1 ist doppelt vorhanden.").arg(link()));
        previous = QPair<qint64, qint64>(addressId, categoryId);
        // Example: ADST is read only for types 1 and 3, so a style link of an address of type 2
        // earns a hint.
        if (address && !rule.readForTypes.isEmpty() && !rule.readForTypes.contains(address->type))
            report.hint(rule.table + QStringLiteral(" Typ"),
                        QStringLiteral("%1: %2 hat den Adresstyp %3; der Filter liest diese Verknüpfung nicht.")
                            .arg(link(), quoted(address->name))
                            .arg(address->type));
    }
}

// field picks studio, band or label through a pointer to member; 0 means no link and is not
// checked, and a dangling value is only a hint.
void checkRelated(const std::vector<Address> &addresses, qint64 Address::*field, const QString &column,
                  const QString &table, const QSet<qint64> &keys, CheckReport &report)
{
    for (const Address &a : addresses)
        if (a.*field != 0 && !keys.contains(a.*field))
            report.hint(column, QStringLiteral(
                                    "%1: %2 %3 verweist auf keinen Datensatz in %4; das Programm zeigt dazu nichts an.")
                                    .arg(described(a), column)
                                    .arg(a.*field)
                                    .arg(table));
}

// Each picture is decoded as the picture window decodes it; one it would
// show as missing is reported with its record.
void checkPictures(data::Connection &connection, const QString &table, CheckReport &report)
{
    Statement select(connection,
                     QStringLiteral("SELECT %1_ID, %1_BILD1 FROM %1 WHERE %1_BILD1 IS NOT NULL").arg(table));
    while (select.step()) {
        const QByteArray bytes = select.blob(1);
        // Bytes starting neither with the PNG signature nor with the JPEG start bytes are only a
        // hint and are not decoded.
        if (!bytes.startsWith("\x89PNG\r\n\x1a\n") && !bytes.startsWith("\xff\xd8\xff")) {
            report.hint(table + QStringLiteral("_BILD1"),
                        QStringLiteral("%1 %2: %1_BILD1 ist weder PNG noch JPEG.").arg(table).arg(select.integer(0)));
            continue;
        }
        QString problem;
        // A null picture means the picture window would show nothing; problem then holds the
        // reason used in the message.
        if (controls::decodePicture(bytes, &problem).isNull())
            report.error(table + QStringLiteral("_BILD1 unlesbar"),
                         QStringLiteral("%1 %2: das Bild in %1_BILD1 ist %3; das Bildfenster zeigt es nicht.")
                             .arg(table)
                             .arg(select.integer(0))
                             .arg(problem));
    }
}

void checkNotes(data::Connection &connection, const std::vector<Address> &addresses, CheckReport &report)
{
    // Holds the refs of every address, 0 included, hence the separate test for 0 below: a note
    // with ADRE_REF 0 is reported even when some address has ref 0.
    QSet<qint64> refs;
    for (const Address &a : addresses)
        refs.insert(a.ref);
    Statement select(connection, QStringLiteral("SELECT ADRE_REF FROM NOTE"));
    while (select.step())
        if (!refs.contains(select.integer(0)) || select.integer(0) == 0)
            report.hint(QStringLiteral("NOTE"),
                        QStringLiteral("Die Notiz zu ADRE_REF %1 gehört zu keiner Adresse.").arg(select.integer(0)));
}

} // namespace

// Every finding is counted, printed or not; those whose prefix starts with "Fehler" are also kept
// as error texts.
void CheckReport::add(const QString &kind, const QString &prefix, const QString &text, int &counter)
{
    ++counter;
    if (prefix.startsWith(QLatin1String("Fehler")))
        m_errorTexts << text;
    // The per-kind count only grows when a printer is set; beyond linesPerKind lines of one kind
    // only the count grows, so 120 findings of one kind print 50.
    if (m_print && ++m_perKind[kind] <= linesPerKind)
        m_print(prefix + text);
}

void CheckReport::finish()
{
    if (!m_print)
        return;
    // For that example, one closing line tells of the 70 findings not printed.
    for (auto it = m_perKind.cbegin(); it != m_perKind.cend(); ++it)
        if (it->second > linesPerKind)
            m_print(QStringLiteral("... und %1 weitere Meldungen der Art \"%2\".")
                        .arg(it->second - linesPerKind)
                        .arg(it->first));
}

void checkDatabase(const QDir &directory, CheckReport &report, PictureCheck pictures)
{
    // Damage first: nothing read from a damaged file can be trusted.
    std::map<QString, OpenTable> tables;
    // Whether the damage check found nothing; operator[] yields false for a table never checked.
    std::map<QString, bool> sound;
    for (const data::TableDef &def : data::addressDatabase()) {
        const QString file = def.name + QLatin1String(data::tableFileExtension);
        const QString path = directory.filePath(file);
        // operator[] creates an entry for every table of the schema, present or not, so
        // tables.at() in usable() finds every name.
        OpenTable &table = tables[def.name];
        // A missing file is reported in the second pass, after all damage findings.
        if (!QFileInfo(path).isFile())
            continue;
        try {
            table.connection = openForCheck(path, file, report);
        } catch (const data::DatabaseError &e) {
            // An unreadable file gets one error and no further checks; its connection stays null.
            report.error(QStringLiteral("Datei unlesbar"), e.message());
            continue;
        }
        sound[def.name] = checkDamage(*table.connection, file, report);
    }
    for (const data::TableDef &def : data::addressDatabase()) {
        const QString file = def.name + QLatin1String(data::tableFileExtension);
        const QString path = directory.filePath(file);
        OpenTable &table = tables[def.name];
        if (!QFileInfo(path).isFile()) {
            report.error(QStringLiteral("Datei fehlt"), QStringLiteral("Die Tabellendatei %1 fehlt.").arg(file));
            continue;
        }
        // A file that failed to open or is damaged gets no column or index check and stays
        // unusable.
        if (!table.connection || !sound[def.name])
            continue;
        table.usable = checkColumns(*table.connection, def, file, report);
        // Indexes are checked only when every column exists.
        if (table.usable)
            checkIndexes(*table.connection, def, file, report);
    }
    // The single gate for content checks: the connection of a table that opened, passed the damage
    // check and has every column, else null.
    const auto usable = [&tables](const char *name) -> data::Connection * {
        const OpenTable &t = tables.at(QLatin1String(name));
        return t.usable ? t.connection.get() : nullptr;
    };

    std::vector<Address> addresses;
    // Without a usable ADRE, every check that needs the addresses is skipped.
    if (data::Connection *adre = usable("ADRE")) {
        addresses = readAddresses(*adre);
        checkAddressIds(addresses, report);
        checkNameOrder(addresses, report);
        checkReferences(addresses, report);
        checkSelection(addresses, report);
    }

    std::map<QString, QSet<qint64>> categories;
    // Only usable category tables enter categories; for the others categoryIds gives nullopt and
    // dependent checks are skipped.
    for (const char *name : {"ATYP", "RAUM", "STIL", "LOKA"})
        if (data::Connection *c = usable(name))
            categories[QLatin1String(name)] = readCategory(*c, QLatin1String(name), report);
    const auto categoryIds = [&categories](const QString &name) -> std::optional<QSet<qint64>> {
        const auto it = categories.find(name);
        return it == categories.end() ? std::nullopt : std::optional(it->second);
    };

    if (usable("ADRE")) {
        // Every address type must exist in ATYP; checked only when ATYP was read.
        if (const auto types = categoryIds(QStringLiteral("ATYP")))
            for (const Address &a : addresses)
                if (!types->contains(a.type))
                    report.error(QStringLiteral("ADRE_TYP"),
                                 QStringLiteral("%1: den Adresstyp ADRE_TYP %2 gibt es in ATYP nicht.")
                                     .arg(described(a))
                                     .arg(a.type));

        // readForTypes lists the address types whose links the filter reads: LOKA links only for
        // type 3, RAUM links for all.
        const LinkRule rules[] = {
            {QStringLiteral("ADRA"), QStringLiteral("RAUM_ID"), QStringLiteral("RAUM"), {}},
            {QStringLiteral("ADST"), QStringLiteral("STIL_ID"), QStringLiteral("STIL"), {1, 3}},
            {QStringLiteral("ADLO"), QStringLiteral("LOKA_ID"), QStringLiteral("LOKA"), {3}},
        };
        for (const LinkRule &rule : rules)
            if (data::Connection *c = usable(rule.table.toLatin1().constData()))
                checkLinks(*c, rule, addresses, categoryIds(rule.category), report);

        // Studio, band and label of each address are checked against the keys of their tables.
        if (data::Connection *c = usable("STUD"))
            checkRelated(addresses, &Address::studio, QStringLiteral("STUD_ID"), QStringLiteral("STUD"),
                         readKeys(*c, QStringLiteral("STUD"), QStringLiteral("STUD_ID")), report);
        if (data::Connection *c = usable("BAND"))
            checkRelated(addresses, &Address::band, QStringLiteral("BAND_ID"), QStringLiteral("BAND"),
                         readKeys(*c, QStringLiteral("BAND"), QStringLiteral("BAND_ID")), report);
        if (data::Connection *c = usable("LABE"))
            checkRelated(addresses, &Address::label, QStringLiteral("LABE_ID"), QStringLiteral("LABE"),
                         readKeys(*c, QStringLiteral("LABE"), QStringLiteral("LABE_ID")), report);
        if (data::Connection *c = usable("NOTE"))
            checkNotes(*c, addresses, report);
    }
    // Pictures are checked independently of ADRE, and only when the caller asks for decoding.
    if (pictures == PictureCheck::Decode)
        for (const char *name : {"STUD", "BAND"})
            if (data::Connection *c = usable(name))
                checkPictures(*c, QLatin1String(name), report);
}

} // namespace transfer
