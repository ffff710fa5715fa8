/*
 * Reads and writes the semicolon-separated UTF-8 text used for CSV transfer. parseCsv walks the
 * bytes once. It splits records at CR, LF or CR LF and fields at ';'. Double-quoted fields may
 * hold separators, line breaks and doubled quotes. The first record becomes the header, and every
 * later record must have the same number of fields. Problems are appended to errors as InputError
 * entries with file, line and column. A faulty record is left out of the result. Only an unclosed
 * quote stops the parse. CsvWriter goes the other way: it builds the text in memory, starting with
 * a byte order mark and the header line, and returns it as UTF-8 bytes.
 */
#include "CsvFile.h"

#include "common/CsvField.h"

#include <QStringDecoder>
#include <algorithm>

namespace tourbuchdb {

QString InputError::message() const
{
    QString place = file;
    if (line > 0)
        place += QStringLiteral(", Zeile %1").arg(line);
    if (column > 0) {
        place += QStringLiteral(", Spalte %1").arg(column);
        if (!columnTitle.isEmpty())
            place += QStringLiteral(" (%1)").arg(columnTitle);
    }
    return place + QStringLiteral(": ") + text;
}

namespace {

bool validUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);   // decodes only when converted
    return !decoder.hasError();
}

// Fields are kept as raw bytes, together with the line the record starts on. Decoding waits until
// the record is complete, so that a UTF-8 problem can be reported by field number.
struct RawRecord {
    int line = 0;
    std::vector<QByteArray> fields;
};

} // namespace

CsvContent parseCsv(const QByteArray &input, const QString &fileName, std::vector<InputError> &errors)
{
    // The whole input is checked once. Only when that check fails is each field checked below, so
    // the error can name the line and column of the bad text.
    const bool wholeFileValid = validUtf8(input);
    const char *p = input.constData();
    const char *end = p + input.size();
    if (input.startsWith("\xEF\xBB\xBF"))
        p += 3;

    CsvContent content;
    int line = 1;
    bool first = true;
    while (p < end) {
        RawRecord raw;
        raw.line = line;
        // A line with nothing on it is no record (spreadsheets leave one at the end).
        if (*p == '\n' || *p == '\r') {
            // CR LF, a lone CR and a lone LF each end a line.
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            ++line;
            continue;
        }
        bool recordDone = false;
        bool broken = false;
        while (!recordDone) {
            QByteArray field;
            if (p < end && *p == '"') {
                ++p;
                // Remembered so that an unclosed quote is reported at the line where it opened,
                // not at the end of the file.
                const int openedAt = line;
                bool closed = false;
                while (p < end) {
                    if (*p == '"') {
                        // Inside quotes, a doubled quote stands for one quote character.
                        if (p + 1 < end && p[1] == '"') {
                            field += '"';
                            p += 2;
                            continue;
                        }
                        ++p;
                        closed = true;
                        break;
                    }
                    // A line break inside a quoted field belongs to the value but is still
                    // counted, so the line numbers of later records match the file.
                    if (*p == '\n')
                        ++line;
                    field += *p++;
                }
                if (!closed) {
                    errors.push_back({fileName, openedAt, int(raw.fields.size()) + 1, QString(),
                                      QStringLiteral("Das Anführungszeichen am Anfang des Feldes wird nie geschlossen.")});
                    // An unclosed quote would swallow the rest of the input, so parsing stops here
                    // and returns the records collected so far.
                    return content;
                }
                if (p < end && *p != ';' && *p != '\n' && *p != '\r') {
                    errors.push_back({fileName, line, int(raw.fields.size()) + 1, QString(),
                                      QStringLiteral("Nach dem schließenden Anführungszeichen folgt kein \";\" und "
                                                     "kein Zeilenende.")});
                    // Text after the closing quote is skipped up to the next separator. The field
                    // keeps only the quoted part, and the whole record is dropped further down.
                    broken = true;
                    while (p < end && *p != ';' && *p != '\n' && *p != '\r')
                        ++p;
                }
            } else {
                const char *start = p;
                while (p < end && *p != ';' && *p != '\n' && *p != '\r')
                    ++p;
                field = QByteArray(start, p - start);
            }
            raw.fields.push_back(field);
            // A ';' always starts another field, so "a;b;" has three fields and the last one is
            // empty.
            if (p < end && *p == ';') {
                ++p;
                continue;
            }
            // At the end of input without a final line break there is nothing to skip, but the
            // record still ends here.
            if (p < end)
                p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            ++line;
            recordDone = true;
        }

        CsvRecord record;
        record.line = raw.line;
        for (std::size_t i = 0; i < raw.fields.size(); ++i) {
            if (!wholeFileValid && !validUtf8(raw.fields[i])) {
                errors.push_back({fileName, raw.line, int(i) + 1, QString(),
                                  QStringLiteral("Der Text ist nicht in UTF-8 gespeichert. Bitte die Datei als "
                                                 "\"CSV (UTF-8)\" speichern.")});
                broken = true;
            }
            // Fields with invalid bytes are still converted, so the field count stays right for
            // the header comparison.
            record.fields << QString::fromUtf8(raw.fields[i]);
        }
        // The first non-empty record becomes the header; it is not compared with anything.
        if (first) {
            content.header = record.fields;
            first = false;
            continue;
        }
        if (record.fields.size() != content.header.size()) {
            // The column points at the first missing or extra field. For example, 3 fields against
            // a 5-field header give column 4.
            const int column = int(std::min(record.fields.size(), content.header.size())) + 1;
            errors.push_back({fileName, record.line, column, QString(),
                              QStringLiteral("Die Zeile hat %1 Felder, die Kopfzeile %2.")
                                  .arg(record.fields.size())
                                  .arg(content.header.size())});
            continue;
        }
        // A broken record produces errors but no record, so callers receive only rows that parsed
        // without error.
        if (!broken)
            content.records.push_back(std::move(record));
    }
    return content;
}

CsvWriter::CsvWriter(const QStringList &header)
{
    // When bytes() encodes the text, U+FEFF becomes the three-byte mark that parseCsv skips on
    // reading.
    m_text = QChar(0xFEFF);
    line(header);
}

void CsvWriter::add(const QStringList &fields)
{
    line(fields);
}

void CsvWriter::line(const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            m_text += csv::separator;
        m_text += csv::field(fields[i]);
    }
    // Every line ends with CR LF, the header and the last record included.
    m_text += QLatin1String("\r\n");
}

QByteArray CsvWriter::bytes() const
{
    // Encodes the whole buffer each time it is called. More lines can still be added afterwards.
    return m_text.toUtf8();
}

} // namespace tourbuchdb
