/*
 * Turns tables into workbook sheets and back: each table becomes a sheet with its header as first
 * row, and reading looks up every name of tableNames() among the sheets, ignoring case, and turns
 * its rows into records. A workbook::Error becomes a data::DatabaseError on writing but an input
 * error on reading, so a broken workbook is reported like other faults of the input.
 */
#include "transfer/WorkbookTables.h"

#include "transfer/TransferFormat.h"

#include "data/DatabaseError.h"
#include "workbook/Workbook.h"

#include <QFileInfo>

namespace transfer {

namespace {

bool emptyRow(const QStringList &row)
{
    return std::all_of(row.begin(), row.end(), [](const QString &cell) { return cell.isEmpty(); });
}

// The sheet's rows as a table: the header without empty titles at its end,
// the records cut to its width; a value beyond it is a fault.
TextTable tableOf(const workbook::Sheet &sheet, const QString &place, std::vector<InputError> &errors)
{
    TextTable table;
    table.name = sheet.name;
    table.place = place;
    if (sheet.rows.isEmpty())
        return table;
    table.header = sheet.rows.first();
    // Titles that are blank or only spaces at the end set no width: a header "Nummer", "Name", ""
    // gives two columns.
    while (!table.header.isEmpty() && table.header.last().trimmed().isEmpty())
        table.header.removeLast();
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        QStringList fields = sheet.rows[r];
        // Rows with every cell empty are skipped without error; their numbers still count, so
        // later lines stay the sheet's row numbers.
        if (emptyRow(fields))
            continue;
        const int line = int(r) + 1;
        for (qsizetype c = table.header.size(); c < fields.size(); ++c) {
            if (!fields[c].isEmpty()) {
                errors.push_back({place, line, int(c) + 1, workbook::cellName(0, c).chopped(1),
                                  QStringLiteral("Die Zelle %1 steht außerhalb der Spalten der Kopfzeile.")
                                      .arg(workbook::cellName(r, c))});
                // Only the first non-empty cell past the header is reported for each row.
                break;
            }
        }
        // Pads short rows with empty cells and cuts long ones, so every record has the header's
        // width.
        fields.resize(table.header.size());
        table.records.push_back({line, std::move(fields)});
    }
    return table;
}

} // namespace

QStringList existingWorkbook(const QString &path)
{
    if (QFileInfo::exists(path))
        return {QFileInfo(path).fileName()};
    return {};
}

QStringList writeWorkbook(const QString &path, const std::vector<TextTable> &tables)
{
    QList<workbook::Sheet> sheets;
    for (const TextTable &table : tables) {
        workbook::Sheet sheet{table.name, {table.header}};
        sheet.rows.reserve(qsizetype(table.records.size()) + 1);
        for (const CsvRecord &record : table.records)
            sheet.rows.append(record.fields);
        sheets.append(std::move(sheet));
    }
    try {
        workbook::write(path, sheets);
    } catch (const workbook::Error &error) {
        throw data::DatabaseError(error.message());
    }
    return {QFileInfo(path).absoluteFilePath()};
}

std::vector<TextTable> readWorkbook(const QString &path, std::vector<InputError> &errors)
{
    const QString file = QFileInfo(path).fileName();
    QList<workbook::Sheet> sheets;
    try {
        sheets = workbook::read(path);
    } catch (const workbook::Error &error) {
        errors.push_back({file, 0, 0, QString(), error.message()});
        return {};
    }
    std::vector<TextTable> tables;
    for (const QString &name : tableNames()) {
        const auto sheet = std::find_if(sheets.cbegin(), sheets.cend(), [&](const workbook::Sheet &s) {
            return s.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (sheet == sheets.cend()) {
            errors.push_back(
                {file, 0, 0, QString(), QStringLiteral("Das Blatt \"%1\" fehlt in der Arbeitsmappe.").arg(name)});
            continue;
        }
        tables.push_back(tableOf(*sheet, QStringLiteral("%1, Blatt %2").arg(file, name), errors));
        // The sheet may be named "Adressen"; the table keeps the name from tableNames().
        tables.back().name = name;
    }
    return tables;
}

} // namespace transfer
