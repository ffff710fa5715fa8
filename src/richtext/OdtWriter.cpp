/*
 * Builds an OpenDocument text file in memory from a QTextDocument. A Writer walks the blocks once,
 * appending paragraph, table and picture XML to a body string while collecting automatic
 * paragraph, text, table and cell styles into a style string, where equal properties share one
 * style name. write then wraps body and styles into content.xml and builds styles.xml from the
 * document's default font, tab distance and page layout. It lists every part in a manifest and
 * packs everything, pictures included, into an uncompressed zip through ZipWriter.
 */
#include "OdtWriter.h"

#include "DocumentPicture.h"
#include "ListMarker.h"
#include "PageLayout.h"
#include "TableGrid.h"
#include "common/Progress.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <array>
#include <cmath>
#include <cstring>

namespace richtext {

namespace {

// --- a zip archive of stored (uncompressed) entries ---------------------

quint32 crc32(const QByteArray &data)
{
    // Built once, on first use: entry i is the CRC of the byte value i, the reflected form of the
    // standard CRC-32 that zip entries carry.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register starts at all ones and is inverted at the end, so the check string "123456789"
    // gives 0xCBF43926.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ uchar(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Builds the archive in two buffers. Each add appends a local header, the name and the data to
// m_out, and a matching central-directory record to m_central. finish then appends the central
// directory and its end record, so it comes after the last add. Nothing is compressed, so each
// entry's two sizes are its data size.
class ZipWriter {
public:
    void add(const QByteArray &name, const QByteArray &data)
    {
        const quint32 crc = crc32(data);
        // Taken before the local header is appended, so the central record points at where that
        // header begins.
        const quint32 offset = quint32(m_out.size());
        put32(m_out, 0x04034b50);
        header(m_out, name, data, crc);
        m_out.append(name).append(data);

        put32(m_central, 0x02014b50);
        put16(m_central, 20); // made by
        header(m_central, name, data, crc);
        put16(m_central, 0); // comment
        put16(m_central, 0); // disk
        put16(m_central, 0); // internal attributes
        put32(m_central, 0); // external attributes
        // Lets a reader go from the central directory straight to the entry's local header.
        put32(m_central, offset);
        m_central.append(name);
        ++m_count;
    }

    QByteArray finish()
    {
        // The central directory begins where the last entry's data ends; the end record gives this
        // offset and the directory's size.
        const quint32 offset = quint32(m_out.size());
        m_out.append(m_central);
        put32(m_out, 0x06054b50);
        // Both disk numbers are zero: the archive is a single part.
        put16(m_out, 0);
        put16(m_out, 0);
        // The entries on this disk and the entries in all: the same count, written twice.
        put16(m_out, m_count);
        put16(m_out, m_count);
        put32(m_out, quint32(m_central.size()));
        put32(m_out, offset);
        // No archive comment.
        put16(m_out, 0);
        return m_out;
    }

private:
    // Little-endian, as zip wants: 0x0403 goes out as the bytes 03 04. put32 writes the low half
    // first.
    static void put16(QByteArray &out, quint32 v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
    static void put32(QByteArray &out, quint32 v)
    {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    }
    // Writes the fields from "version needed" to the extra-field length, which are the same in a
    // local header and in a central record.
    static void header(QByteArray &out, const QByteArray &name, const QByteArray &data, quint32 crc)
    {
        put16(out, 20);   // version needed
        put16(out, 0);    // flags
        put16(out, 0);    // stored
        put16(out, 0);    // time
        put16(out, 0x21); // date: 1980-01-01
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint32(name.size()));
        put16(out, 0); // extra
    }

    QByteArray m_out;
    QByteArray m_central;
    quint32 m_count = 0;
};

// --- the document -------------------------------------------------------

const char *const namespaces = " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                               " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
                               " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                               " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
                               " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
                               " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
                               " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                               " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
                               " office:version=\"1.2\"";

// Escapes &, <, > and the double quote; the quote matters because the results go into
// double-quoted attributes.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Rounds to hundredths and always shows two decimals: 10.5 becomes "10.50pt".
QString points(double value)
{
    return QString::number(std::round(value * 100) / 100, 'f', 2) + QLatin1String("pt");
}
QString twipsLength(int twips)
{
    return points(twips / double(twipsPerPoint));
}
// The table's cell style is for the top; the others carry the alignment.
QString cellStyleSuffix(const char *align)
{
    // With "top" the table's base cell name stands alone; "middle" adds "_middle", so the names
    // read Tabelle1.A1 and Tabelle1.A1_middle.
    return std::strcmp(align, "top") == 0 ? QString() : QLatin1Char('_') + QLatin1String(align);
}

QString unitsLength(double units)
{
    // A point is 1/72 inch, so a unit is 0.75 pt: 24 units become "18.00pt".
    return points(units * 0.75);
} // document units are 1/96 inch

// Equal to 18 pt; a list item's marker starts at most this far to the left of its text.
constexpr double listHangingIndent = 24; // document units between marker and text

// Collects the body and the automatic styles while write walks the document once. One Writer
// serves one write call, since its state only grows.
class Writer {
public:
    explicit Writer(const QTextDocument &document) : m_document(document) {}
    QByteArray write();

private:
    QString paragraphStyle(const QTextBlock &block, const QTextTable *table, bool listItem, double listIndent);
    QString textStyle(const QTextCharFormat &format);
    QString fontName(const QString &family);
    void writeText(const QString &text);
    void writePicture(const QTextImageFormat &format);
    QString fontFaces() const;

    const QTextDocument &m_document;
    QString m_body;
    QString m_styles;
    // The current table's base cell style, set by beginTable and used by each cell of that table.
    QString m_cellStyle;
    // Numbers the tables, and with them the names of the table and column styles.
    int m_tables = 0;
    void beginTable(const QTextTable &table);
    void writeGridSteps(const std::vector<GridStep> &steps);
    // Property strings mapped to style names, so equal formatting shares one P or T style.
    QHash<QString, QString> m_paragraphStyles;
    QHash<QString, QString> m_textStyles;
    // Every font family used, in order of first use; the list is declared in both XML parts.
    QStringList m_fonts;
    QList<QPair<QByteArray, QByteArray>> m_pictures; // path, PNG bytes
    // Tells writeText whether a leading blank must be written as a count, since XML would drop it.
    bool m_lastWasSpace = true;                      // at the start of a paragraph
};

// Registers a family once and returns it unchanged, so callers can put the result straight into an
// attribute.
QString Writer::fontName(const QString &family)
{
    if (!m_fonts.contains(family))
        m_fonts << family;
    return family;
}

// The family is quoted with &apos; so that a name with spaces stays one family. This is read only
// after the body and the default font have been written, so every font used is declared.
QString Writer::fontFaces() const
{
    QString out = QStringLiteral("<office:font-face-decls>");
    for (const QString &font : m_fonts)
        out += QStringLiteral("<style:font-face style:name=\"%1\" svg:font-family=\"&apos;%1&apos;\"/>")
                   .arg(escaped(font));
    return out + QStringLiteral("</office:font-face-decls>");
}

QString Writer::paragraphStyle(const QTextBlock &block, const QTextTable *table, bool listItem, double listIndent)
{
    const QTextBlockFormat f = block.blockFormat();
    QString props;
    // Justify is checked first; left alignment writes no attribute and so keeps the default.
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignJustify)
        props += QStringLiteral(" fo:text-align=\"justify\"");
    else if (align & Qt::AlignHCenter)
        props += QStringLiteral(" fo:text-align=\"center\"");
    else if (align & (Qt::AlignRight | Qt::AlignTrailing))
        props += QStringLiteral(" fo:text-align=\"end\"");
    // Block margin, the block's indent levels and the list's own indent add up: with indentWidth
    // 40, a block at indent 1 in a list of indent 1 has a left of 80.
    const double left = f.leftMargin() + f.indent() * m_document.indentWidth() + listIndent;
    // A list item hangs its marker: a left of 80 gives a first line of -24, so the marker sits at
    // 56 and the tab after it reaches 80. With a left of 10 the first line is -10. Other
    // paragraphs keep their own first-line indent.
    const double first = listItem ? -std::min(left, listHangingIndent) : f.textIndent();
    props += QStringLiteral(" fo:margin-left=\"%1\" fo:margin-right=\"%2\" fo:text-indent=\"%3\""
                            " fo:margin-top=\"%4\" fo:margin-bottom=\"%5\"")
                 .arg(unitsLength(left), unitsLength(f.rightMargin()), unitsLength(first), unitsLength(f.topMargin()),
                      unitsLength(f.bottomMargin()));
    // Proportional heights become percentages (150 writes "150%"); fixed and minimum heights
    // become lengths; single height writes nothing.
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        props += QStringLiteral(" fo:line-height=\"%1%\"").arg(qRound(f.lineHeight()));
        break;
    case QTextBlockFormat::FixedHeight:
        props += QStringLiteral(" fo:line-height=\"%1\"").arg(unitsLength(f.lineHeight()));
        break;
    case QTextBlockFormat::MinimumHeight:
        props += QStringLiteral(" style:line-height-at-least=\"%1\"").arg(unitsLength(f.lineHeight()));
        break;
    default:
        break;
    }
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        props += QStringLiteral(" fo:break-before=\"page\"");
    // Tab stops count from the paragraph's left margin here.
    QString tabs;
    if (table) {
        const int columns = std::max(1, table->columns());
        const double width = twipsToDocumentUnits(pageLayoutOf(m_document).textWidth()) - left;
        for (int column = 1; column < columns; ++column)
            tabs +=
                QStringLiteral("<style:tab-stop style:position=\"%1\"/>").arg(unitsLength(width * column / columns));
    } else {
        for (const QTextOption::Tab &tab : f.tabPositions()) {
            const char *type = tab.type == QTextOption::RightTab       ? "right"
                               : tab.type == QTextOption::CenterTab    ? "center"
                               : tab.type == QTextOption::DelimiterTab ? "char"
                                                                       : "left";
            // A delimiter tab aligns on a comma. For example, a stop at 96 units in a paragraph
            // with a first-line indent of -24 is written at 72 units, "54.00pt".
            tabs += QStringLiteral("<style:tab-stop style:position=\"%1\" style:type=\"%2\"%3/>")
                        .arg(unitsLength(tab.position + first), QLatin1String(type),
                             tab.type == QTextOption::DelimiterTab ? QStringLiteral(" style:char=\",\"") : QString());
        }
    }
    // The key holds every property and tab stop. A new key gets the next number, so the first
    // distinct paragraph format is P1, and only then is its XML appended.
    const QString key = props + tabs;
    const auto found = m_paragraphStyles.constFind(key);
    if (found != m_paragraphStyles.constEnd())
        return *found;
    const QString name = QStringLiteral("P%1").arg(m_paragraphStyles.size() + 1);
    m_paragraphStyles.insert(key, name);
    m_styles += QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\" "
                               "style:parent-style-name=\"Standard\"><style:paragraph-properties%2>")
                    .arg(name, props);
    if (!tabs.isEmpty())
        m_styles += QStringLiteral("<style:tab-stops>") + tabs + QStringLiteral("</style:tab-stops>");
    m_styles += QStringLiteral("</style:paragraph-properties></style:style>");
    return name;
}

QString Writer::textStyle(const QTextCharFormat &f)
{
    QString props;
    // Only the first family is written, and an empty name is skipped.
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.constFirst().isEmpty())
        props += QStringLiteral(" style:font-name=\"%1\"").arg(escaped(fontName(families.constFirst())));
    double size = f.fontPointSize();
    // With no point size, a pixel size is taken at 0.75 pt per pixel: 16 px gives 12 pt.
    if (size <= 0 && f.hasProperty(QTextFormat::FontPixelSize))
        size = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    if (size > 0)
        props += QStringLiteral(" fo:font-size=\"%1\"").arg(points(size));
    // Any weight heavier than Medium is written as bold.
    if (f.fontWeight() > QFont::Medium)
        props += QStringLiteral(" fo:font-weight=\"bold\"");
    if (f.fontItalic())
        props += QStringLiteral(" fo:font-style=\"italic\"");
    if (f.fontUnderline())
        props += QStringLiteral(" style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
                                "style:text-underline-color=\"font-color\"");
    if (f.fontStrikeOut())
        props += QStringLiteral(" style:text-line-through-style=\"solid\"");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        props += QStringLiteral(" style:text-position=\"super 58%\"");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        props += QStringLiteral(" style:text-position=\"sub 58%\"");
    // Capitalization is read only when it is set on the format itself.
    if (f.hasProperty(QTextFormat::FontCapitalization)) {
        if (f.fontCapitalization() == QFont::AllUppercase)
            props += QStringLiteral(" fo:text-transform=\"uppercase\"");
        else if (f.fontCapitalization() == QFont::SmallCaps)
            props += QStringLiteral(" fo:font-variant=\"small-caps\"");
    }
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        props += QStringLiteral(" fo:color=\"%1\"").arg(f.foreground().color().name());
    // A fully transparent background is left out.
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush
        && f.background().color().alpha() > 0)
        props += QStringLiteral(" fo:background-color=\"%1\"").arg(f.background().color().name());
    // Empty when nothing is set, so the caller writes no span.
    if (props.isEmpty())
        return QString();
    const auto found = m_textStyles.constFind(props);
    if (found != m_textStyles.constEnd())
        return *found;
    const QString name = QStringLiteral("T%1").arg(m_textStyles.size() + 1);
    m_textStyles.insert(props, name);
    m_styles += QStringLiteral("<style:style style:name=\"%1\" style:family=\"text\"><style:text-properties%2/>"
                               "</style:style>")
                    .arg(name, props);
    return name;
}

void Writer::writeText(const QString &text)
{
    int spaces = 0;
    // Writes the pending run of blanks. After visible text the first blank goes out as a space and
    // the rest as a count; at a paragraph's start, or after a tab or break, all of them are
    // counted. So "a   b" gives "a <text:s text:c="2"/>b".
    const auto flushSpaces = [&] {
        if (spaces == 0)
            return;
        // XML collapses blanks: the first one as it is, the rest counted.
        int counted = spaces;
        if (!m_lastWasSpace) {
            m_body += QLatin1Char(' ');
            --counted;
        }
        if (counted > 0)
            m_body += counted == 1 ? QStringLiteral("<text:s/>")
                                   : QStringLiteral("<text:s text:c=\"%1\"/>").arg(counted);
        spaces = 0;
        m_lastWasSpace = true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ')) {
            ++spaces;
            continue;
        }
        flushSpaces();
        m_lastWasSpace = false;
        // Tab and line break set the flag just as a paragraph start does, so a space right after
        // them is written as a count.
        switch (c.unicode()) {
        case u'\t':
            m_body += QStringLiteral("<text:tab/>");
            m_lastWasSpace = true;
            continue;
        // 0x2028 is the line separator Qt's documents use for a line break inside a paragraph.
        case 0x2028:
        case u'\n':
        case u'\r':
            m_body += QStringLiteral("<text:line-break/>");
            m_lastWasSpace = true;
            continue;
        case u'&':
            m_body += QStringLiteral("&amp;");
            continue;
        case u'<':
            m_body += QStringLiteral("&lt;");
            continue;
        case u'>':
            m_body += QStringLiteral("&gt;");
            continue;
        default:
            break;
        }
        // The remaining controls below 0x20 and the two non-characters are dropped.
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            continue; // not allowed in XML
        // A surrogate pair goes out whole; a lone half has no UTF-8 form and is dropped below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            m_body += c;
            m_body += text.at(++i);
            continue;
        }
        if (c.isSurrogate())
            continue;
        m_body += c;
    }
    flushSpaces();
}

void Writer::writePicture(const QTextImageFormat &format)
{
    // A picture that is gone or cannot be encoded leaves no frame, so no frame points at a part
    // the archive lacks.
    const std::optional<PngPicture> picture = documentPictureAsPng(m_document, format.name());
    if (!picture)
        return;
    // Paths count from 1 in writing order (Pictures/1.png, Pictures/2.png), and the frame's name
    // takes the same number.
    const QByteArray path = "Pictures/" + QByteArray::number(m_pictures.size() + 1) + ".png";
    m_pictures.append({path, picture->png});
    // A size set in the format wins. Otherwise the pixel size counts as document units, so 200 by
    // 100 pixels become 150pt by 75pt.
    const double width = format.width() > 0 ? format.width() : picture->size.width();
    const double height = format.height() > 0 ? format.height() : picture->size.height();
    m_body += QStringLiteral("<draw:frame draw:name=\"Bild%1\" text:anchor-type=\"as-char\" svg:width=\"%2\" "
                             "svg:height=\"%3\"><draw:image xlink:href=\"%4\" xlink:type=\"simple\" "
                             "xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame>")
                  .arg(m_pictures.size())
                  .arg(unitsLength(width), unitsLength(height), QString::fromLatin1(path));
    // A space after the picture is then written as it is.
    m_lastWasSpace = false;
}

// Rows open and close; a place that a cell from a row above covers is a
// covered cell, one for each column.
void Writer::writeGridSteps(const std::vector<GridStep> &steps)
{
    for (const GridStep &step : steps) {
        if (step.kind == GridStep::RowBegin)
            m_body += QStringLiteral("<table:table-row>");
        else if (step.kind == GridStep::RowEnd)
            m_body += QStringLiteral("</table:table-row>");
        else
            for (int i = 0; i < step.columns; ++i)
                m_body += QStringLiteral("<table:covered-table-cell/>");
    }
}

// A table with its columns' widths and, where it has them, borders.
void Writer::beginTable(const QTextTable &table)
{
    ++m_tables;
    const QTextTableFormat format = table.format();
    const int columns = std::max(1, table.columns());
    // Every column without a usable constraint gets an equal share of the text width.
    const double textWidth = twipsToDocumentUnits(pageLayoutOf(m_document).textWidth());
    const QList<QTextLength> widths = format.columnWidthConstraints();
    const QString name = QStringLiteral("Tabelle%1").arg(m_tables);
    double total = 0;
    QString columnElements;
    for (int column = 0; column < columns; ++column) {
        double width = textWidth / columns;
        // Constraints count only when there is one for each column: a fixed width is taken in
        // document units, a percentage as a share of the text width. With a text width of 600
        // units and three columns, no constraints give 200 each, and 50% gives 300.
        if (widths.size() == columns && widths[column].type() == QTextLength::FixedLength)
            width = widths[column].rawValue();
        else if (widths.size() == columns && widths[column].type() == QTextLength::PercentageLength)
            width = textWidth * widths[column].rawValue() / 100;
        // The table's width is the sum of its columns, which need not equal the text width.
        total += width;
        const QString columnStyle = QStringLiteral("%1.C%2").arg(name).arg(column + 1);
        m_styles += QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-column\">"
                                   "<style:table-column-properties style:column-width=\"%2\"/></style:style>")
                        .arg(columnStyle, unitsLength(width));
        columnElements += QStringLiteral("<table:table-column table:style-name=\"%1\"/>").arg(columnStyle);
    }
    m_styles += QStringLiteral("<style:style style:name=\"%1\" style:family=\"table\"><style:table-properties "
                               "style:width=\"%2\" table:align=\"left\"/></style:style>")
                    .arg(name, unitsLength(total));
    // Every cell of this table takes one of the three styles built from this name.
    m_cellStyle = name + QStringLiteral(".A1");
    // One border setting for all cells: drawn when the table has a border width and a style other
    // than none.
    const bool borders = format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None;
    // A cell style for each vertical alignment: top, middle, bottom.
    for (const char *align : {"top", "middle", "bottom"})
        m_styles += QStringLiteral("<style:style style:name=\"%1%2\" style:family=\"table-cell\">"
                                   "<style:table-cell-properties fo:padding=\"0.1cm\" fo:border=\"%3\" "
                                   "style:vertical-align=\"%4\"/></style:style>")
                        .arg(m_cellStyle, cellStyleSuffix(align),
                             borders ? QStringLiteral("0.5pt solid #000000") : QStringLiteral("none"),
                             QLatin1String(align));
    m_body += QStringLiteral("<table:table table:name=\"%1\" table:style-name=\"%1\">").arg(name) + columnElements;
}

QByteArray Writer::write()
{
    bool open = false; // a paragraph is open (table rows span blocks)
    const int blocks = m_document.blockCount();
    int done = 0;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        if (++done % 256 == 0)
            progress::report(QStringLiteral("Absatz"), done, blocks);
        // A block counts as being in a table only when its innermost frame is a table and its
        // position lies in a valid cell; otherwise it is written as a plain paragraph.
        const auto *table = qobject_cast<const QTextTable *>(m_document.frameAt(block.position()));
        const QTextTableCell cell = table ? table->cellAt(block.position()) : QTextTableCell();
        if (!cell.isValid())
            table = nullptr;
        // True for the cell's last block, whose end reaches past the cell's last position.
        const bool lastInCell = table && block.position() + block.length() > cell.lastPosition();
        const QTextList *list = block.textList();
        const QString marker = list ? listMarker(*list, block) : QString();
        const double listIndent = list ? list->format().indent() * m_document.indentWidth() : 0;
        const bool firstInCell = table && cell.firstPosition() == block.position();
        if (table && firstInCell) {
            // The first block of the top-left cell opens the table; the steps before the first
            // cell open its first row.
            if (cell.row() == 0 && cell.column() == 0) {
                beginTable(*table);
                writeGridSteps(gridStepsAfter(*table, nullptr));
            }
            const auto align = cell.format().verticalAlignment();
            // The cell's vertical alignment picks one of the table's three cell styles; spans are
            // written only when they are above one.
            m_body += QStringLiteral("<table:table-cell table:style-name=\"%1%2\"")
                          .arg(m_cellStyle, cellStyleSuffix(align == QTextCharFormat::AlignMiddle   ? "middle"
                                                            : align == QTextCharFormat::AlignBottom ? "bottom"
                                                                                                    : "top"));
            if (cell.columnSpan() > 1)
                m_body += QStringLiteral(" table:number-columns-spanned=\"%1\"").arg(cell.columnSpan());
            if (cell.rowSpan() > 1)
                m_body += QStringLiteral(" table:number-rows-spanned=\"%1\"").arg(cell.rowSpan());
            m_body += QStringLiteral(" office:value-type=\"string\">");
        }
        // Each block becomes one text:p, and the flag is reset so that leading blanks are counted.
        if (!open) {
            m_body += QStringLiteral("<text:p text:style-name=\"%1\">")
                          .arg(paragraphStyle(block, nullptr, !marker.isEmpty(), listIndent));
            m_lastWasSpace = true;
            open = true;
        }
        // The marker is written as text in the block's character format, followed by a tab that,
        // with the hanging indent, brings the text to the left margin.
        if (!marker.isEmpty()) {
            const QString style = textStyle(block.charFormat());
            if (!style.isEmpty())
                m_body += QStringLiteral("<text:span text:style-name=\"%1\">").arg(style);
            writeText(marker + QLatin1Char('\t'));
            if (!style.isEmpty())
                m_body += QStringLiteral("</text:span>");
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const QString style = textStyle(format);
            // A link with an empty target is written as plain text. The target is percent-encoded
            // by QUrl and then escaped for the attribute.
            const bool link = format.isAnchor() && !format.anchorHref().isEmpty();
            if (link)
                m_body += QStringLiteral("<text:a xlink:type=\"simple\" xlink:href=\"%1\">")
                              .arg(escaped(QString::fromLatin1(QUrl(format.anchorHref()).toEncoded())));
            if (!style.isEmpty())
                m_body += QStringLiteral("<text:span text:style-name=\"%1\">").arg(style);
            if (format.isImageFormat()) {
                // An image fragment holds one character per picture, since adjacent pictures in
                // the same format merge into one fragment, so each character writes one frame.
                for (int i = 0; i < fragment.length(); ++i)
                    writePicture(format.toImageFormat());
            } else {
                writeText(fragment.text());
            }
            if (!style.isEmpty())
                m_body += QStringLiteral("</text:span>");
            if (link)
                m_body += QStringLiteral("</text:a>");
        }
        m_body += QStringLiteral("</text:p>");
        open = false;
        // After a cell's last block, covered cells fill the rest of its column span, then the
        // steps up to the next cell follow. A row end on the last row closes the table.
        if (table && lastInCell) {
            m_body += QStringLiteral("</table:table-cell>");
            for (int i = 1; i < cell.columnSpan(); ++i)
                m_body += QStringLiteral("<table:covered-table-cell/>");
            const std::vector<GridStep> steps = gridStepsAfter(*table, &cell);
            writeGridSteps(steps);
            if (!steps.empty() && steps.back().kind == GridStep::RowEnd && steps.back().row + 1 >= table->rows())
                m_body += QStringLiteral("</table:table>");
        }
    }
    if (open)
        m_body += QStringLiteral("</text:p>");

    // The document's own font and default tab stops, and its page.
    const QFont font = m_document.defaultFont();
    // Point size, else pixels at 0.75 pt each; with neither, 12 pt is written below.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    // Registered before fontFaces is called for either part, so the default family is declared
    // too.
    const QString defaultFont = fontName(font.family());
    // A distance of zero is replaced below by 720 twips.
    const double tabDistance = m_document.defaultTextOption().tabStopDistance();
    const PageLayout page = pageLayoutOf(m_document);

    const QString content = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content")
                            + QLatin1String(namespaces) + QLatin1Char('>') + fontFaces()
                            + QStringLiteral("<office:automatic-styles>") + m_styles
                            + QStringLiteral("</office:automatic-styles><office:body><office:text>") + m_body
                            + QStringLiteral("</office:text></office:body></office:document-content>\n");
    // The default style carries the document's font and tab distance; the page layout reaches the
    // pages through the master page Standard. The first arg call fills %1 to %9, and the last call
    // fills %10, the only marker left.
    const QString styles =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles")
        + QLatin1String(namespaces) + QLatin1Char('>') + fontFaces()
        + QStringLiteral("<office:styles><style:default-style style:family=\"paragraph\">"
                         "<style:paragraph-properties style:tab-stop-distance=\"%1\"/>"
                         "<style:text-properties style:font-name=\"%2\" fo:font-size=\"%3\"/></style:default-style>"
                         "<style:style style:name=\"Standard\" style:family=\"paragraph\" style:class=\"text\"/>"
                         "</office:styles><office:automatic-styles><style:page-layout style:name=\"pm1\">"
                         "<style:page-layout-properties fo:page-width=\"%4\" fo:page-height=\"%5\" "
                         "style:print-orientation=\"%6\" fo:margin-left=\"%7\" fo:margin-right=\"%8\" "
                         "fo:margin-top=\"%9\" fo:margin-bottom=\"%10\"/></style:page-layout>"
                         "</office:automatic-styles><office:master-styles><style:master-page "
                         "style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles>"
                         "</office:document-styles>\n")
              .arg(unitsLength(tabDistance > 0 ? tabDistance : twipsToDocumentUnits(720)), escaped(defaultFont),
                   points(size > 0 ? size : 12), twipsLength(page.pageWidth), twipsLength(page.pageHeight),
                   page.landscape() ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                   twipsLength(page.marginLeft), twipsLength(page.marginRight), twipsLength(page.marginTop))
              .arg(twipsLength(page.marginBottom));
    // Lists the root with the text media type, both XML parts and each picture.
    QString manifest = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>");
    for (const auto &picture : std::as_const(m_pictures))
        manifest += QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"image/png\"/>")
                        .arg(QString::fromLatin1(picture.first));
    manifest += QStringLiteral("</manifest:manifest>\n");

    // Pictures go in under the same paths that the manifest and the frames use.
    ZipWriter zip;
    zip.add("mimetype", "application/vnd.oasis.opendocument.text"); // first and stored, as the format asks
    zip.add("META-INF/manifest.xml", manifest.toUtf8());
    zip.add("content.xml", content.toUtf8());
    zip.add("styles.xml", styles.toUtf8());
    for (const auto &picture : std::as_const(m_pictures))
        zip.add(picture.first, picture.second);
    return zip.finish();
}

} // namespace

// A new Writer for each call, since its style tables and picture list only grow.
QByteArray writeOdt(const QTextDocument &document)
{
    Writer writer(document);
    return writer.write();
}

} // namespace richtext
