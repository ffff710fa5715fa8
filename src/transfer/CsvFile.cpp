/*
 * Turns the bytes of a ";"-separated file into a header and records, and builds such files from
 * lists of fields. parseCsv walks the input once with a pointer. It cuts each field either as a
 * view into the input or, where doubled quotes appear, as a copy. It counts lines as it goes, so
 * every fault it appends as an InputError carries its place, which message() renders. CsvWriter
 * collects the text, starting with a byte-order mark, and converts it to UTF-8 only in bytes().
 */
#include "transfer/CsvFile.h"

#include "common/CsvField.h"

#include <algorithm>
#include <cstring>

namespace transfer {

QString InputError::message() const
{
    // Line and column are added only when above zero, and the column title only together with a
    // column, so a fault of a whole file reads as just the file name and the text.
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

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing beyond U+10FFFF.
bool validUtf8(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *end = p + size;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        // The lead byte gives the sequence length and its payload bits; continuation bytes
        // (10xxxxxx) and 0xF8 and above are rejected as lead bytes.
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data is invalid.
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // smallest[length] is the lowest code point that needs that many bytes, which rejects
        // overlong forms: C0 80 decodes to 0, below 0x80, while C3 A9 decodes to 0xE9 and passes.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

// A field is a piece of the input, or its own bytes where doubled quotes
// had to be undone.
struct RawField {
    // view is read only while parseCsv runs, while the input bytes still exist; each field becomes
    // a QString before the function returns.
    QByteArrayView view;
    QByteArray unquoted;
};

struct RawRecord {
    int line = 0;
    std::vector<RawField> fields;
};

} // namespace

CsvContent parseCsv(const QByteArray &input, const QString &fileName, std::vector<InputError> &errors)
{
    // The whole input is checked once; fields are checked one by one only when this fails, to name
    // where the bad bytes are.
    const bool wholeFileValid = validUtf8(input.constData(), input.size());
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
            // CRLF counts as one line end; a lone CR or LF counts as one each.
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            ++line;
            continue;
        }
        bool recordDone = false;
        bool broken = false;
        while (!recordDone) {
            RawField field;
            if (p < end && *p == '"') {
                ++p;
                const int openedAt = line;
                const char *start = p;
                bool closed = false;
                bool copied = false;
                while (p < end) {
                    // memchr jumps to the next quote; the line breaks skipped over inside the
                    // field are counted so that line stays right for the later records and faults.
                    const char *quote = static_cast<const char *>(std::memchr(p, '"', std::size_t(end - p)));
                    const char *chunkEnd = quote ? quote : end;
                    line += int(std::count(p, chunkEnd, '\n'));
                    if (copied)
                        field.unquoted.append(p, chunkEnd - p);
                    p = chunkEnd;
                    if (!quote)
                        break;
                    // A doubled quote is one quote in the text, and the field is copied only from
                    // the first one on: for "a""b" the copy starts as a, gets a quote, then b is
                    // appended before the closing quote, giving a"b.
                    if (p + 1 < end && p[1] == '"') {
                        if (!copied) {
                            field.unquoted = QByteArray(start, p - start);
                            copied = true;
                        }
                        field.unquoted += '"';
                        p += 2;
                        continue;
                    }
                    if (!copied)
                        field.view = QByteArrayView(start, p - start);
                    ++p;
                    closed = true;
                    break;
                }
                if (copied)
                    field.view = field.unquoted;
                // An unclosed quote takes in the rest of the file, so reading stops and the
                // records read so far are returned.
                if (!closed) {
                    errors.push_back(
                        {fileName, openedAt, int(raw.fields.size()) + 1, QString(),
                         QStringLiteral("Das Anführungszeichen am Anfang des Feldes wird nie geschlossen.")});
                    return content;
                }
                // Text after the closing quote is reported and skipped up to the next separator or
                // line end; the field keeps its quoted part and the record is marked broken.
                if (p < end && *p != ';' && *p != '\n' && *p != '\r') {
                    errors.push_back({fileName, line, int(raw.fields.size()) + 1, QString(),
                                      QStringLiteral("Nach dem schließenden Anführungszeichen folgt kein \";\" und "
                                                     "kein Zeilenende.")});
                    broken = true;
                    while (p < end && *p != ';' && *p != '\n' && *p != '\r')
                        ++p;
                }
            } else {
                const char *start = p;
                while (p < end && *p != ';' && *p != '\n' && *p != '\r')
                    ++p;
                field.view = QByteArrayView(start, p - start);
            }
            raw.fields.push_back(std::move(field));
            if (p < end && *p == ';') {
                ++p;
                continue;
            }
            // At the end of the input there is no line end to consume, but line still advances and
            // the record ends the same way.
            if (p < end)
                p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            ++line;
            recordDone = true;
        }

        CsvRecord record;
        record.line = raw.line;
        for (std::size_t i = 0; i < raw.fields.size(); ++i) {
            const QByteArrayView bytes = raw.fields[i].view;
            if (!wholeFileValid && !validUtf8(bytes.data(), bytes.size())) {
                errors.push_back({fileName, raw.line, int(i) + 1, QString(),
                                  QStringLiteral("Der Text ist nicht in UTF-8 gespeichert. Bitte die Datei als "
                                                 "\"CSV (UTF-8)\" speichern.")});
                broken = true;
            }
            record.fields << QString::fromUtf8(bytes);
        }
        // The first record that is not an empty line becomes the header, and every later record is
        // measured against it.
        if (first) {
            content.header = record.fields;
            first = false;
            continue;
        }
        if (record.fields.size() != content.header.size()) {
            // The column named is the first missing or extra field: with a 5-field header, a
            // 3-field line reports column 4 and a 7-field line column 6.
            const int column = int(std::min(record.fields.size(), content.header.size())) + 1;
            errors.push_back({fileName, record.line, column, QString(),
                              QStringLiteral("Die Zeile hat %1 Felder, die Kopfzeile %2.")
                                  .arg(record.fields.size())
                                  .arg(content.header.size())});
            continue;
        }
        // Broken records are reported but left out, so callers receive only records whose every
        // field was read without a fault.
        if (!broken)
            content.records.push_back(std::move(record));
    }
    return content;
}

CsvWriter::CsvWriter(const QStringList &header)
{
    // U+FEFF becomes the byte-order mark in bytes(); parseCsv skips it again on reading.
    m_text = QChar(0xFEFF);
    line(header);
}

void CsvWriter::add(const QStringList &fields)
{
    line(fields);
}

void CsvWriter::line(const QStringList &fields)
{
    // Fields are joined with csv::separator and each passes through csv::field; every line, the
    // header included, ends in CRLF.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            m_text += csv::separator;
        m_text += csv::field(fields[i]);
    }
    m_text += QLatin1String("\r\n");
}

QByteArray CsvWriter::bytes() const
{
    // The text is held as a QString and converted only here, so bytes() returns everything added
    // up to the call.
    return m_text.toUtf8();
}

} // namespace transfer
