/*
 * Reads an .xlsx workbook into named sheets of text rows. Archive opens the ZIP with minizip and
 * streams each XML part through CappedPart, which charges the unpacked bytes against one budget
 * for the whole file. A second budget, passed by reference through SheetParser, spendCells and
 * settle, caps the cells of all sheets together. read finds the main document through the package
 * relationships and lists its worksheets in order. It loads the shared strings before any sheet,
 * because cells refer to them by index, then parses each sheet and evens out its rows.
 */
#include "Workbook.h"

#include "common/Progress.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QXmlStreamReader>

#include <cmath>
#include <unzip.h>

namespace workbook {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Throws the workbook-is-damaged error with the reason appended; it never returns.
[[noreturn]] void damaged(const QString &path, const QString &why)
{
    throw Error(QStringLiteral("Die Arbeitsmappe „%1“ ist beschädigt: %2").arg(shown(path), why));
}

// The entry of the archive that is open, as a device the XML reader pulls
// from, counting what it hands out against the budget of the whole workbook.
class CappedPart final : public QIODevice {
public:
    // The budget is a reference, so each part opened in turn draws down the same remaining total.
    CappedPart(unzFile zip, qint64 &budget) : m_zip(zip), m_budget(budget) {}

    // Sequential, so QXmlStreamReader only pulls forward and never seeks inside the compressed
    // entry.
    bool isSequential() const override { return true; }
    bool exceeded() const { return m_exceeded; }
    bool failed() const { return m_failed; }
    qint64 unpacked() const { return m_unpacked; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // After a failure or an overrun the device keeps reporting end of data, so the XML reader
        // stops; Archive::parse then reads the flags to choose the message.
        if (m_exceeded || m_failed)
            return -1;
        // A call asks for at most 1 MiB, which keeps the request within the unsigned count minizip
        // takes; a negative result is a decompression error.
        const int got = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        if (got < 0) {
            m_failed = true;
            return -1;
        }
        // A chunk is charged whole: with 100 bytes left, a chunk of 100 passes and leaves 0, while
        // a chunk of 101 marks the part exceeded and spends nothing.
        if (got > m_budget) {
            m_exceeded = true;
            return -1;
        }
        m_budget -= got;
        m_unpacked += got;
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    qint64 &m_budget;
    qint64 m_unpacked = 0;
    bool m_exceeded = false;
    bool m_failed = false;
};

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    // Only called after isHexDigit: digits map directly, and OR-ing 0x20 folds 'A' to 'F' onto 'a'
    // to 'f', so 'D' and 'd' both give 13.
    return u <= '9' ? u - '0' : (u | 0x20) - 'a' + 10;
}

// "_x000D_" in a cell's text is the character it names; "_x005F_" is an
// underscore, which keeps text that only looks like such a name as it was.
// Every line end of a description is written so: the text between the
// names is copied in one piece.
QString decoded(const QString &text)
{
    const QLatin1StringView marker("_x");
    qsizetype at = text.indexOf(marker);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (; at >= 0; at = text.indexOf(marker, at)) {
        int code = -1;
        // A name needs seven characters, "_x", four hex digits and "_"; testing index at + 6 keeps
        // the reads in range. For "a_x000D_b" the marker sits at 1, the digits give 13, so "a" and
        // a carriage return are copied, the scan resumes at 8 and "b" follows.
        if (at + 6 < text.size() && text[at + 6] == QLatin1Char('_')) {
            code = 0;
            for (qsizetype k = at + 2; k < at + 6 && code >= 0; ++k)
                code = isHexDigit(text[k]) ? code * 16 + hexValue(text[k]) : -1;
        }
        // Not a name: step one character on and search again; the text stays to be copied with its
        // neighbours.
        if (code < 0) {
            ++at;
            continue;
        }
        out += QStringView(text).mid(copied, at - copied);
        out += QChar(char16_t(code));
        // copied marks where the next verbatim run starts, just past the closing underscore.
        at += 7;
        copied = at;
    }
    out += QStringView(text).mid(copied);
    return out;
}

bool allDigits(QStringView text)
{
    // Empty text counts as no digits, so "-" alone falls through to the later steps.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A number a spreadsheet program stored for what the user typed into a
// text column, as the user typed it: "1067" for 1067, "12345" for 12345.0 or
// 1.2345E4, "3.5" for 3.5.
QString numberText(const QString &value)
{
    const QStringView v = QStringView(value).trimmed();
    // A minus sign is allowed only in front; the digit checks below work on what follows it.
    const QStringView digits = v.startsWith(QLatin1Char('-')) ? v.mid(1) : v;
    // Plain integers, negative ones too, come back untouched, so no digits are lost to double
    // precision.
    if (allDigits(digits))
        return v.toString();
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    // An integer part followed by zeros only loses the point and zeros: for "-12.00" v has 6
    // characters, digits 5 and the point sits at 2, so left(3) keeps "-12".
    if (point > 0 && allDigits(digits.left(point))) {
        const QStringView fraction = digits.mid(point + 1);
        bool zeros = true;
        for (QChar c : fraction)
            zeros = zeros && c == QLatin1Char('0');
        // An empty fraction also accepts "12.", whose point ends the text.
        if (zeros && (fraction.isEmpty() || allDigits(fraction)))
            return v.left(v.size() - digits.size() + point).toString();
    }
    bool ok = false;
    const double number = v.toDouble(&ok);
    // Text that is no number, or is infinite or NaN, is returned as stored.
    if (!ok || !std::isfinite(number))
        return v.toString();
    // Whole values below 1e15 print without point or exponent: 1.2345E4 gives "12345".
    if (number == std::floor(number) && std::fabs(number) < 1e15)
        return QString::number(qint64(number));
    // Anything else gets the shortest digits that read back as the same double, so 3.5 stays
    // "3.5".
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// Where a cell name like "AB12" points, both from 0; false when it is none.
bool parseCellName(QStringView name, qsizetype &row, qsizetype &column)
{
    qsizetype i = 0;
    qsizetype c = 0;
    // Letters are base-26 digits with A as 1: "AB" gives 1 * 26 + 2 = 28, so column 27.
    for (; i < name.size() && name[i].isLetter(); ++i) {
        const QChar letter = name[i].toUpper();
        // Testing c before each multiply stops overflow on long runs of letters; isLetter also
        // lets through non-Latin letters, which the A to Z range rejects.
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z') || c > maxColumns)
            return false;
        c = c * 26 + (letter.unicode() - 'A' + 1);
    }
    if (i == 0 || c > maxColumns)
        return false;
    const QStringView number = name.mid(i);
    bool ok = false;
    const qint64 r = number.toLongLong(&ok);
    // Besides toLongLong succeeding, the rest must be plain digits and the row within 1 to
    // maxRows; "AB12" gives row 11.
    if (!ok || !allDigits(number) || r < 1 || r > maxRows)
        return false;
    row = qsizetype(r - 1);
    column = c - 1;
    return true;
}

struct Relationship {
    QString type;
    QString target; // the part's name in the archive
};

// The ZIP container, through minizip: the library that writes workbooks
// uses the same one, and a second copy of its functions in the process
// (QuaZip brings one) would take the writer's calls.
class Archive {
public:
    // The running budget starts at the limit; m_limit itself stays unchanged for the overrun
    // message.
    Archive(const QString &path, const ReadLimits &limits)
        : m_path(path),
          m_limit(limits.maxUnpackedBytes),
          m_budget(limits.maxUnpackedBytes)
    {
        const QFileInfo info(path);
        if (!info.exists())
            throw Error(QStringLiteral("Die Arbeitsmappe „%1“ gibt es nicht.").arg(shown(path)));
        if (!info.isFile() || !info.isReadable())
            throw Error(QStringLiteral("Die Arbeitsmappe „%1“ lässt sich nicht lesen.").arg(shown(path)));
        m_zip = unzOpen64(QFile::encodeName(path).constData());
        if (m_zip == nullptr)
            throw Error(QStringLiteral("„%1“ ist keine Arbeitsmappe (.xlsx): die Datei ist kein ZIP-Archiv oder "
                                       "unvollständig.")
                            .arg(shown(path)));
        // Records each entry's lowercased name with its declared unpacked size for has and
        // declaredSize; an entry whose info cannot be read is left out.
        for (int rc = unzGoToFirstFile(m_zip); rc == UNZ_OK; rc = unzGoToNextFile(m_zip)) {
            unz_file_info64 entry{};
            char name[1024] = {};
            if (unzGetCurrentFileInfo64(m_zip, &entry, name, sizeof name - 1, nullptr, 0, nullptr, 0) == UNZ_OK)
                m_sizes.insert(QString::fromUtf8(name).toLower(), qint64(entry.uncompressed_size));
        }
    }
    ~Archive() { unzClose(m_zip); }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    const QString &path() const { return m_path; }
    bool has(const QString &part) const { return m_sizes.contains(part.toLower()); }
    qint64 declaredSize(const QString &part) const { return m_sizes.value(part.toLower()); }

    // Runs `parse` over the XML of `part`.
    template <typename Parse>
    void parse(const QString &part, Parse &&parse)
    {
        // 2: names compared regardless of case, as the package format wants.
        if (unzLocateFile(m_zip, part.toUtf8().constData(), 2) != UNZ_OK)
            damaged(m_path, QStringLiteral("der Teil %1 fehlt.").arg(part));
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            damaged(m_path, QStringLiteral("der Teil %1 lässt sich nicht entpacken.").arg(part));
        // Closes the current entry when parse or a check below throws, so no entry is left open.
        struct Closer {
            unzFile zip;
            bool open = true;
            ~Closer()
            {
                if (open)
                    unzCloseCurrentFile(zip);
            }
        } closer{m_zip};
        // Device and reader live for this part only; the budget outlives them.
        CappedPart capped(m_zip, m_budget);
        capped.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(&capped);
        parse(xml, capped);
        // The overrun is tested first: cutting off the data also makes the XML reader report a
        // premature end, which would hide the real reason.
        if (capped.exceeded())
            throw Error(QStringLiteral("Die Arbeitsmappe „%1“ entpackt sich zu mehr als %2 MB; so große "
                                       "Arbeitsmappen liest das Programm nicht.")
                            .arg(shown(m_path), QLocale(QLocale::German, QLocale::Germany).toString(m_limit >> 20)));
        if (capped.failed())
            damaged(m_path, QStringLiteral("der Teil %1 lässt sich nicht entpacken.").arg(part));
        if (xml.hasError())
            damaged(m_path, QStringLiteral("%1 in %2, Zeile %3, Spalte %4.")
                                .arg(xml.errorString(), part)
                                .arg(xml.lineNumber())
                                .arg(xml.columnNumber()));
        // Disarms the guard before closing by hand, so the result of the close is checked and the
        // entry is not closed twice.
        closer.open = false;
        if (unzCloseCurrentFile(m_zip) != UNZ_OK)
            damaged(m_path, QStringLiteral("die Prüfsumme des Teils %1 stimmt nicht.").arg(part));
    }

    // The relationships of `part`, by id, with their targets as part names.
    QHash<QString, Relationship> relationships(const QString &part)
    {
        const QString folder = part.contains(QLatin1Char('/')) ? part.left(part.lastIndexOf(QLatin1Char('/')))
                                                               : QString();
        // For "xl/workbook.xml" this gives "xl/_rels/workbook.xml.rels"; for the package root
        // ".rels" the folder is empty and it gives "_rels/.rels".
        const QString rels = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
                             + part.mid(part.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(".rels");
        QHash<QString, Relationship> result;
        // A part without relationships gives an empty hash, not an error.
        if (!has(rels))
            return result;
        parse(rels, [&](QXmlStreamReader &xml, CappedPart &) {
            while (xml.readNextStartElement()) {
                // The root Relationships element lands here too; continuing without skipping steps
                // into it, so its children come next.
                if (xml.name() != u"Relationship")
                    continue;
                const QXmlStreamAttributes a = xml.attributes();
                if (a.value(QLatin1String("TargetMode")) != u"External") {
                    QString target = a.value(QLatin1String("Target")).toString();
                    // Absolute targets lose their slash; relative ones are resolved against the
                    // part's folder: "worksheets/sheet1.xml" from "xl" gives
                    // "xl/worksheets/sheet1.xml", and "../x.xml" gives "x.xml".
                    target = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                                 : QDir::cleanPath(folder + QLatin1Char('/') + target);
                    // With an empty folder the join starts with a slash ("/xl/workbook.xml" from
                    // the root), stripped here.
                    if (target.startsWith(QLatin1Char('/')))
                        target = target.mid(1);
                    result.insert(a.value(QLatin1String("Id")).toString(),
                                  {a.value(QLatin1String("Type")).toString(), target});
                }
                xml.skipCurrentElement();
            }
        });
        return result;
    }

private:
    QString m_path;
    unzFile m_zip = nullptr;
    qint64 m_limit;
    qint64 m_budget;
    QHash<QString, qint64> m_sizes;
};

// The text of a string item (<si>, <is>): its <t> and the <t> of its rich
// text runs, without the phonetic hints (<rPh>) some programs add.
QString richText(QXmlStreamReader &xml)
{
    // Called with the reader on the item's start tag.
    QString text;
    // depth counts open elements inside the item other than t and rPh, such as the runs r; the end
    // tag met at depth 0 is the item's own and ends the loop.
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t") {
                // readElementText consumes the end tag of t as well, so it never reaches the depth
                // count.
                text += xml.readElementText();
            } else if (xml.name() == u"rPh") {
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                break;
            --depth;
        }
    }
    return decoded(text);
}

QStringList readSharedStrings(Archive &archive, const QString &part)
{
    QStringList strings;
    archive.parse(part, [&](QXmlStreamReader &xml, CappedPart &) {
        // The first start element is the root; an empty part leaves no strings.
        if (!xml.readNextStartElement())
            return;
        // Items are kept in document order, since cells of type "s" refer to them by position.
        while (xml.readNextStartElement()) {
            if (xml.name() == u"si")
                strings << richText(xml);
            else
                xml.skipCurrentElement();
        }
    });
    return strings;
}

struct SheetEntry {
    QString name;
    QString part;
};

// Cells cost memory even when empty: a sheet whose few cells sit far apart
// would otherwise fill the memory with the empty ones between them.
void spendCells(qint64 cells, const QString &path, qint64 &budget)
{
    // One budget serves all sheets; only going below zero throws, so an exact fit passes.
    budget -= cells;
    if (budget < 0)
        throw Error(QStringLiteral("Die Arbeitsmappe „%1“ hat zu viele Zellen; so große Arbeitsmappen liest das "
                                   "Programm nicht.")
                        .arg(shown(path)));
}

class SheetParser {
public:
    // cellBudget refers to read's counter, so every sheet draws from the same total.
    SheetParser(const Archive &archive, const QString &part, const QStringList &shared, qint64 &cellBudget)
        : m_archive(archive),
          m_part(part),
          m_shared(shared),
          m_cellBudget(cellBudget)
    {
    }

    // Missing rows are empty lists, and each row ends at its last non-empty cell until settle pads
    // it.
    QList<QStringList> rows;

    void run(QXmlStreamReader &xml, CappedPart &device, qint64 &reported, qint64 totalKb)
    {
        // Zero-based row and column of the last row and cell met; -1 before the first.
        qsizetype row = -1;
        qsizetype column = -1;
        qsizetype seen = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = xml.name();
            if (name == u"row") {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                bool ok = true;
                // A row without r follows the previous one: row + 2 is its 1-based number, so a
                // first such row is number 1.
                const qint64 number = r.isEmpty() ? row + 2 : r.toLongLong(&ok);
                if (!ok || number < 1 || number > maxRows)
                    fail(QStringLiteral("die Zeilennummer „%1“ ist ungültig").arg(r.toString()));
                row = qsizetype(number - 1);
                column = -1;
                // Progress every 256 rows, in kilobytes unpacked so far: reported already holds
                // the sheets finished before this one.
                if (++seen % 256 == 0)
                    progress::report(QStringLiteral("Kilobyte"), reported + (device.unpacked() >> 10), totalKb);
            } else if (name == u"c") {
                readCell(xml, row, column);
            }
        }
        // Adds this sheet's unpacked kilobytes for the progress of the next sheet.
        reported += device.unpacked() >> 10;
    }

private:
    [[noreturn]] void fail(const QString &why) const
    {
        damaged(m_archive.path(), QStringLiteral("%1 (Teil %2).").arg(why, m_part));
    }

    void readCell(QXmlStreamReader &xml, qsizetype &row, qsizetype &column)
    {
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView reference = attributes.value(QLatin1String("r"));
        const QString type = attributes.value(QLatin1String("t")).toString();
        // A cell without a reference takes the next column; a cell before any row lands in row 0.
        if (reference.isEmpty()) {
            row = std::max<qsizetype>(row, 0);
            ++column;
        } else if (!parseCellName(reference, row, column)) {
            fail(QStringLiteral("die Zellbezeichnung „%1“ ist ungültig").arg(reference.toString()));
        }
        // parseCellName stops at column maxColumns - 1, but counting unreferenced cells can pass
        // it.
        if (column >= maxColumns)
            fail(QStringLiteral("die Zeile %1 hat mehr als %2 Spalten").arg(row + 1).arg(maxColumns));
        QString value;
        bool inlineText = false;
        // Only v and is give the value; a formula f and other children are skipped.
        while (xml.readNextStartElement()) {
            if (xml.name() == u"v") {
                value = xml.readElementText();
            } else if (xml.name() == u"is") {
                value = richText(xml);
                inlineText = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        // The reader's error is left for Archive::parse to report with its position.
        if (xml.hasError())
            return;
        const QString text = cellText(type, value, inlineText, row, column);
        // Empty cells are not stored; padding is left to settle.
        if (text.isEmpty())
            return;
        // resize adds empty lists, which cost nothing from the cell budget.
        if (rows.size() <= row)
            rows.resize(row + 1);
        QStringList &cells = rows[row];
        // Only growing a row spends budget, for the new cell and each empty one before it: a first
        // cell at column 4 spends 5, overwriting a cell spends nothing.
        if (cells.size() <= column)
            spendCells(column + 1 - cells.size(), m_archive.path(), m_cellBudget);
        while (cells.size() < column)
            cells.append(QString());
        if (cells.size() == column)
            cells.append(text);
        else
            cells[column] = text;
    }

    QString cellText(const QString &type, const QString &value, bool inlineText, qsizetype row, qsizetype column) const
    {
        // Inline text was decoded by richText already.
        if (inlineText)
            return value;
        // A shared string is named by its 0-based index; the strings were decoded when read.
        if (type == u"s") {
            bool ok = false;
            const qsizetype index = value.toLongLong(&ok);
            if (!ok || index < 0 || index >= m_shared.size())
                fail(QStringLiteral("die Zelle %1 verweist auf einen Text, den es nicht gibt")
                         .arg(cellName(row, column)));
            return m_shared[index];
        }
        // Formula results and inline strings held in v carry escapes too.
        if (type == u"str" || type == u"inlineStr")
            return decoded(value);
        if (type == u"b")
            return value.trimmed() == u"1" ? QStringLiteral("WAHR") : QStringLiteral("FALSCH");
        // An error value, such as that of a failed formula, has no text, so reading stops and asks
        // for the cell to be corrected.
        if (type == u"e")
            throw Error(QStringLiteral("In der Arbeitsmappe „%1“ steht in Zelle %2 (Teil %3) der Fehlerwert %4 "
                                       "statt eines Textes. Bitte die Zelle berichtigen und neu speichern.")
                            .arg(shown(m_archive.path()), cellName(row, column), m_part, value));
        if (type == u"d")
            return value;
        // Numbers and untyped cells go through numberText; a cell without v stays empty and is
        // dropped by readCell.
        return value.isEmpty() ? value : numberText(value);
    }

    const Archive &m_archive;
    QString m_part;
    const QStringList &m_shared;
    qint64 &m_cellBudget;
};

// Empty rows at the end go; every other row gets the width of the widest.
void settle(QList<QStringList> &rows, const QString &path, qint64 &cellBudget)
{
    const auto emptyRow = [](const QStringList &row) {
        return std::all_of(row.begin(), row.end(), [](const QString &cell) { return cell.isEmpty(); });
    };
    // Rows made only by resize are empty lists and go too, as all_of holds over no cells.
    while (!rows.isEmpty() && emptyRow(rows.last()))
        rows.removeLast();
    qsizetype width = 0;
    qint64 padding = 0;
    for (const QStringList &row : rows)
        width = std::max(width, row.size());
    for (const QStringList &row : rows)
        padding += width - row.size();
    // Padding is charged before it is added: widths 3, 1 and 2 give width 3 and spend 2 + 1 = 3
    // cells.
    spendCells(padding, path, cellBudget);
    for (QStringList &row : rows) {
        while (row.size() < width)
            row.append(QString());
    }
}

QString officeDocument(Archive &archive)
{
    // The root names the main document by a relationship whose type ends in "/officeDocument"; its
    // target must be in the archive.
    for (const Relationship &relation : archive.relationships(QStringLiteral(".rels"))) {
        if (relation.type.endsWith(QLatin1String("/officeDocument")) && archive.has(relation.target))
            return relation.target;
    }
    if (archive.has(QStringLiteral("xl/workbook.xml")))
        return QStringLiteral("xl/workbook.xml");
    throw Error(QStringLiteral("„%1“ ist keine Arbeitsmappe (.xlsx): das Archiv enthält kein Tabellendokument.")
                    .arg(shown(archive.path())));
}

} // namespace

QList<Sheet> read(const QString &path, const ReadLimits &limits)
{
    // Throws before any parsing when the file is missing, unreadable or no ZIP archive.
    Archive archive(path, limits);
    const QString bookPart = officeDocument(archive);
    const QHash<QString, Relationship> relations = archive.relationships(bookPart);

    QList<SheetEntry> entries;
    // sheet elements are collected in document order, the order in which the workbook shows its
    // sheets.
    archive.parse(bookPart, [&](QXmlStreamReader &xml, CappedPart &) {
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet")
                continue;
            SheetEntry entry;
            QString id;
            // Only a namespaced id, the relationship reference, is taken; sheetId has another name
            // and is ignored.
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (attribute.name() == u"name")
                    entry.name = attribute.value().toString();
                else if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    id = attribute.value().toString();
            }
            // An id without relationship gives an empty type, so such a sheet is skipped.
            const Relationship relation = relations.value(id);
            // Chart sheets and dialogs hold no cells.
            if (relation.type.endsWith(QLatin1String("/worksheet"))) {
                if (!archive.has(relation.target))
                    damaged(path, QStringLiteral("das Blatt „%1“ fehlt (%2).").arg(entry.name, relation.target));
                entry.part = relation.target;
                entries << entry;
            }
        }
    });

    // The first shared-strings relationship is used; a workbook without one has no shared strings,
    // and a cell of type "s" then fails.
    QStringList shared;
    qint64 totalKb = 0;
    for (const Relationship &relation : relations) {
        if (relation.type.endsWith(QLatin1String("/sharedStrings")) && archive.has(relation.target)) {
            shared = readSharedStrings(archive, relation.target);
            break;
        }
    }
    // The total counts declared sizes of sheet parts only, matching what SheetParser reports.
    for (const SheetEntry &entry : entries)
        totalKb += archive.declaredSize(entry.part) >> 10;

    QList<Sheet> sheets;
    qint64 reported = 0;
    qint64 cellBudget = limits.maxCells;
    for (const SheetEntry &entry : entries) {
        SheetParser parser(archive, entry.part, shared, cellBudget);
        archive.parse(entry.part,
                      [&](QXmlStreamReader &xml, CappedPart &device) { parser.run(xml, device, reported, totalKb); });
        // settle runs after each sheet's parse and charges its padding to the same budget.
        settle(parser.rows, path, cellBudget);
        sheets.append({entry.name, std::move(parser.rows)});
    }
    // A final report brings progress to its total whatever the counted kilobytes came to.
    progress::report(QStringLiteral("Kilobyte"), totalKb, totalKb);
    return sheets;
}

} // namespace workbook
