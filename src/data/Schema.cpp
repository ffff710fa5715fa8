/*
 * Builds the fixed definitions of the twelve tables once, on the first call to addressDatabase(),
 * and derives SQL text from them. ADRE's columns come from a plain constexpr array, so
 * columnName() can index it by AddressColumn without building the vector. The category, link and
 * related helpers build the tables that share a shape from a name prefix. Every lookup by name
 * first goes through tableNameOf, so "stud.ffd" and "STUD" find the same definition.
 * createStatements, selectAll and insertAll turn one TableDef into CREATE, SELECT and INSERT text.
 */
#include "Schema.h"

#include "DatabaseError.h"

#include <iterator>

namespace data {

// A linear search that ignores case. The pointer it returns points into columns, so it stays valid
// as long as the TableDef does; for the tables of addressDatabase() that is the whole run.
const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace {

using K = FieldKind;

// In the order of AddressColumn. Plain text, so it is there before any
// other unit's static data asks for the schema.
struct AddressColumnDef {
    const char *name;
    FieldKind kind;
};
constexpr AddressColumnDef addressColumns[] = {
    {"ADRE_ID", K::Integer},  {"ADRE_REF", K::Integer}, {"ADRE_NAME", K::String}, {"ADRE_ZUS1", K::String},
    {"ADRE_STR", K::String},  {"ADRE_LAND", K::String}, {"ADRE_PLZ", K::String},  {"ADRE_ORT", K::String},
    {"ADRE_TEL1", K::String}, {"ADRE_FAX", K::String},  {"ADRE_TYP", K::Integer}, {"ADRE_SEL", K::Integer},
    {"ADRE_MEMO", K::Memo},   {"STUD_ID", K::Integer},  {"BAND_ID", K::Integer},  {"LABE_ID", K::Integer},
};
// Label is the last enumerator, so this fails to compile when the array and AddressColumn differ
// in length. columnName() relies on that, because it uses the enum value as the array index.
static_assert(std::size(addressColumns) == std::size_t(AddressColumn::Label) + 1);

QString quotedName(const QString &name)
{
    return QStringLiteral("\"%1\"").arg(name);
}

// Columns in the order of CategoryColumn.
TableDef category(const QString &x, const QString &p)
{
    // For example, category("RAUM", "RA") gives the columns RAUM_ID, RAUM_NAME and RAUM_SEL. It
    // also gives a unique index RA_ID on RAUM_ID and a non-unique index RA_SEL on (RAUM_SEL,
    // RAUM_ID).
    return {x,
            {{x + "_ID", K::Integer}, {x + "_NAME", K::String}, {x + "_SEL", K::Integer}},
            {{p + "_ID", {x + "_ID"}, true}, {p + "_SEL", {x + "_SEL", x + "_ID"}, false}}};
}

TableDef link(const QString &table, const QString &other, const QString &index)
{
    // For example, link("ADRA", "RAUM_ID", "AR_ADRE") gives two integer columns, ADRE_ID and
    // RAUM_ID, and one non-unique index over both.
    return {table, {{"ADRE_ID", K::Integer}, {other, K::Integer}}, {{index, {"ADRE_ID", other}, false}}};
}

// Columns in the order of RelatedColumn.
TableDef related(const QString &x, const QString &index)
{
    // For example, related("STUD", "ST_ID") gives STUD_ID, STUD_NAME, STUD_TEXT (memo), STUD_BILD1
    // (blob) and STUD_TEXT1, with a non-unique index ST_ID on STUD_ID.
    return {x,
            {{x + "_ID", K::Integer},
             {x + "_NAME", K::String},
             {x + "_TEXT", K::Memo},
             {x + "_BILD1", K::Graphic},
             {x + "_TEXT1", K::String}},
            {{index, {x + "_ID"}, false}}};
}

std::vector<TableDef> makeDatabase()
{
    // The order of the pushes below is the fixed order that addressDatabase() returns.
    std::vector<TableDef> db;
    std::vector<ColumnDef> adre;
    for (const AddressColumnDef &c : addressColumns)
        adre.push_back({QLatin1String(c.name), c.kind});
    db.push_back({"ADRE", std::move(adre), {{"AD_ID", {"ADRE_ID"}, true}, {"AD_SEL", {"ADRE_SEL", "ADRE_ID"}, false}}});
    db.push_back(category("ATYP", "AT"));
    db.push_back(category("RAUM", "RA"));
    db.push_back(category("STIL", "ST"));
    db.push_back(category("LOKA", "LO"));
    db.push_back(link("ADRA", "RAUM_ID", "AR_ADRE"));
    db.push_back(link("ADST", "STIL_ID", "AS_ADRE"));
    db.push_back(link("ADLO", "LOKA_ID", "AL_ADRE"));
    db.push_back({"NOTE", {{"ADRE_REF", K::Integer}, {"NOTE_MEMO", K::Memo}}, {{"NO_REF", {"ADRE_REF"}, true}}});
    db.push_back(related("STUD", "ST_ID"));
    db.push_back(related("BAND", "BA_ID"));
    db.push_back({"LABE", {{"LABE_ID", K::Integer}, {"LABE_NAME", K::String}}, {{"LA_ID", {"LABE_ID"}, false}}});
    return db;
}

// String and Memo both become TEXT, so the difference between them exists only in the TableDef.
// The final return gives a result for a value outside the enum, which the switch does not cover.
QString sqlType(FieldKind kind)
{
    switch (kind) {
    case K::Integer:
        return QStringLiteral("INTEGER");
    case K::String:
    case K::Memo:
        return QStringLiteral("TEXT");
    case K::Graphic:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

} // namespace

const std::vector<TableDef> &addressDatabase()
{
    // A function-local static, built once on the first call. Pointers and references from
    // findTableDef and tableDef therefore stay valid for the rest of the run.
    static const std::vector<TableDef> db = makeDatabase();
    return db;
}

QString tableNameOf(const QString &tableOrFileName)
{
    QString name = tableOrFileName.trimmed();
    // The chop removes the length of ".FFD", which is four characters. For example, " adre.ffd "
    // becomes "adre", and toUpper then makes it "ADRE".
    if (name.endsWith(QLatin1String(tableFileExtension), Qt::CaseInsensitive))
        name.chop(int(qstrlen(tableFileExtension)));
    return name.toUpper();
}

const TableDef *findTableDef(const QString &tableOrFileName)
{
    const QString name = tableNameOf(tableOrFileName);
    // The comparison is exact because tableNameOf has already upper-cased the name, and the
    // schema's names are upper-case.
    for (const TableDef &t : addressDatabase())
        if (t.name == name)
            return &t;
    return nullptr;
}

const TableDef &tableDef(const QString &tableOrFileName)
{
    if (const TableDef *def = findTableDef(tableOrFileName))
        return *def;
    throw DatabaseError(QStringLiteral("Die Tabelle \"%1\" gehört nicht zur Adressdatenbank.").arg(tableOrFileName));
}

QString columnName(AddressColumn column)
{
    // The enum value is the array index: AddressColumn::Name, which is 2, gives "ADRE_NAME".
    return QLatin1String(addressColumns[std::size_t(column)].name);
}

QStringList columnNames(std::initializer_list<AddressColumn> columns)
{
    QStringList names;
    for (AddressColumn c : columns)
        names << columnName(c);
    return names;
}

// Names not quoted: a quoted name SQLite does not find would read as a text.
QString selectAll(const TableDef &table)
{
    QStringList names;
    for (const ColumnDef &c : table.columns)
        names << c.name;
    // For LABE this gives "SELECT LABE_ID, LABE_NAME FROM LABE".
    return QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), table.name);
}

QString insertAll(const TableDef &table)
{
    QStringList names, parameters;
    for (const ColumnDef &c : table.columns) {
        names << quotedName(c.name);
        parameters << QStringLiteral("?");
    }
    // For LABE this gives INSERT INTO "LABE" ("LABE_ID", "LABE_NAME") VALUES (?, ?). The values
    // are bound in column order.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quotedName(table.name), names.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", ")));
}

QStringList createStatements(const TableDef &table)
{
    QStringList cols;
    for (const ColumnDef &c : table.columns)
        cols << QStringLiteral("%1 %2").arg(quotedName(c.name), sqlType(c.kind));
    QStringList sql;
    // CREATE TABLE comes first because each index statement after it needs the table to exist.
    // NOTE, for example, yields two statements.
    sql << QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedName(table.name), cols.join(QStringLiteral(", ")));
    for (const IndexDef &i : table.indexes) {
        QStringList keys;
        for (const QString &k : i.columns)
            keys << quotedName(k);
        sql << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), quotedName(i.name), quotedName(table.name),
                        keys.join(QStringLiteral(", ")));
    }
    return sql;
}

} // namespace data
