#pragma once
// The ";"-separated UTF-8 files of dump and import: written as spreadsheet
// programs open them, read back with the place of every fault.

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
};

// Splits the bytes of a file into records; a byte-order mark is skipped,
// a quoted field may hold separators, quotes and line breaks. Faults (text
// that is not UTF-8, an unclosed quote, a wrong number of fields against
// the header) are appended to `errors`; the records read are returned.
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
