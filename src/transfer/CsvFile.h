#pragma once
// The CSV files of dump and import: written as spreadsheet programs open
// them (UTF-8, ";"), read back as spreadsheet programs save them (";", ","
// or tab, UTF-8 or Windows-1252), with the place of every fault.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace transfer {

// A fault in the input, at a line and (when known) a column of a file.
struct InputError {
    QString file;   // as the user knows it: "adressen.csv"
    int line = 0;   // 1 = the header
    int column = 0; // 1-based field number, 0 = the whole line
    QString columnTitle;
    QString text;

    // "adressen.csv, Zeile 4, Spalte 10 (Adresstyp): ..."
    QString message() const;
};

struct CsvRecord {
    int line = 0; // where the record begins
    QStringList fields;
};

struct CsvContent {
    QStringList header;
    std::vector<CsvRecord> records;
    char separator = ';';     // as found in the header line
    bool windows1252 = false; // the file was no UTF-8 and was read as Windows-1252
};

// Splits the bytes of a file into records; a byte-order mark is skipped,
// a quoted field may hold separators, quotes and line breaks. The separator
// is the one of ";", "," and tab that the header line holds most often. A
// file without a byte-order mark that is not UTF-8 is read as Windows-1252.
// Faults (a file with a byte-order mark that is not UTF-8 all the same, an
// unclosed quote, a wrong number of fields against the header) are appended
// to `errors`; the records read are returned.
CsvContent parseCsv(const QByteArray &bytes, const QString &fileName, std::vector<InputError> &errors);

// Builds a file: byte-order mark, header, records, CRLF line ends.
class CsvWriter {
public:
    explicit CsvWriter(const QStringList &header);
    void add(const QStringList &fields);
    QByteArray bytes() const;

private:
    void line(const QStringList &fields);
    QString m_text;
};

} // namespace transfer
