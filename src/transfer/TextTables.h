#pragma once
// The seam between dump/import and the files they use. Dump hands over
// named tables of text, import gets them back with the place of every row;
// which container holds them (a folder of CSV files, a workbook) is decided
// here by the path alone. Pictures and long descriptions are files of their
// own in bilder/ and beschreibungen/ beside the tables.

#include "transfer/ChangeReport.h"
#include "transfer/CsvFile.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace transfer {

// One CSV file of dump, or one sheet of a workbook; every cell is text.
struct TextTable {
    QString name;  // "adressen" (see TransferFormat.h)
    QString place; // how a message names it: "adressen.csv", "Tourbuch.xlsx, Blatt adressen"
    QStringList header;
    // `line` is where the row begins: the CSV line (a cell may span several)
    // or the sheet's row number; the header is line 1.
    std::vector<CsvRecord> records;
};

// A path ending in ".xlsx" names a workbook; any other a folder of CSV files.
bool isWorkbook(const QString &path);

// The folder that holds bilder/ and beschreibungen/: the CSV folder itself,
// or the folder the workbook lies in.
QDir besideFolder(const QString &path);

// What writeTables would overwrite, as the user knows it ("adressen.csv",
// "Tourbuch.xlsx"); empty when nothing is there yet.
QStringList existingTables(const QString &path);

// Writes the tables: a CSV file per table into the folder at `path` (made
// when missing), or one workbook with a sheet per table. Returns the files
// written, so that a failed dump can take them back. Throws
// data::DatabaseError.
QStringList writeTables(const QString &path, const std::vector<TextTable> &tables);

// Reads the tables of tableNames(). A missing table, a fault of the container
// (an unclosed quote, a field count against the header, a workbook that does
// not open) is appended to `errors`; a note on the whole input that the user
// should know (read as Windows-1252) is appended to `hints` as a Hint. The
// tables found are returned in the order of tableNames().
std::vector<TextTable> readTables(const QString &path, std::vector<InputError> &errors, QList<Change> &hints);

} // namespace transfer
