#pragma once
// The tables of dump and import as one workbook with a sheet per table.

#include "transfer/TextTables.h"

namespace transfer {

// The workbook at `path` when it exists already ("Tourbuch.xlsx"), else nothing.
QStringList existingWorkbook(const QString &path);

// Writes one workbook with a sheet per table; every cell is text. Returns the
// file written. Throws data::DatabaseError.
QStringList writeWorkbook(const QString &path, const std::vector<TextTable> &tables);

// Reads the sheets named in tableNames(): the first row is the header, a
// row's line is its row number in the sheet. Empty rows are skipped; a cell
// beyond the header, a missing sheet or a workbook that does not open is a
// fault in `errors`.
std::vector<TextTable> readWorkbook(const QString &path, std::vector<InputError> &errors);

} // namespace transfer
