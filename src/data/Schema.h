#pragma once
// The tables of the address database: names, columns and indexes.
// Used to create table files (tourbuch-db), to check them, and by the
// engine to know which text columns hold rich text.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

namespace data {

enum class FieldKind { Integer, String, Memo, Graphic };

struct ColumnDef {
    QString name;
    FieldKind kind;
};

struct IndexDef {
    QString name;
    QStringList columns;
    bool unique = false;
};

struct TableDef {
    QString name; // also the file name without ".FFD"
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;

    const ColumnDef *column(const QString &columnName) const;
};

// The columns of ADRE in the order of the table file: a column's number
// in a row that selectAll() reads.
enum class AddressColumn {
    Id,
    Ref,
    Name,
    Addition,
    Street,
    Country,
    PostalCode,
    Town,
    Phone,
    Fax,
    Type,
    Sel,
    Memo,
    Studio,
    Band,
    Label
};

// The columns of ATYP, RAUM, STIL and LOKA, in file order.
enum class CategoryColumn { Id, Name, Sel };

// The columns of STUD and BAND, in file order.
enum class RelatedColumn { Id, Name, Text, Picture, Caption };

// Every table of the database, in a fixed order.
const std::vector<TableDef> &addressDatabase();

// The definition of a table by its name ("ADRE", "stud.ffd"), or nullptr.
const TableDef *findTableDef(const QString &tableOrFileName);

// The definition of a table the schema has ("ADRE"); any other name
// throws DatabaseError.
const TableDef &tableDef(const QString &tableOrFileName);

// "ADRE_NAME" for AddressColumn::Name.
QString columnName(AddressColumn column);

// The names of these columns, in the order given.
QStringList columnNames(std::initializer_list<AddressColumn> columns);

// "SELECT <every column in file order> FROM <table>", for rows read by
// the column numbers above.
QString selectAll(const TableDef &table);

// "INSERT INTO <table> (<every column in file order>) VALUES (?, ...)".
QString insertAll(const TableDef &table);

// "ADRE" for "ADRE", "ADRE.FFD", "adre.ffd".
QString tableNameOf(const QString &tableOrFileName);

// The SQL that creates the table and its indexes in an empty file.
QStringList createStatements(const TableDef &table);

// Extension of every table file.
inline constexpr const char *tableFileExtension = ".FFD";

} // namespace data
