/*
 * Turns a QTextDocument into RTF that RtfReader reads back. Writer walks the blocks in order and
 * writes each paragraph's format, list marker and fragments into m_body, collecting fonts and
 * colours as it meets them. Only after the body is done does write() put the header in front of
 * it: font table, colour table, default tab and page layout. Tables become \trowd row definitions
 * with one \cellx per cell and \cell/\row marks, placed by the GridStep sequence from
 * gridStepsAfter. Footnote marks carry their note's text and are written as \footnote groups, so
 * the note paragraphs at the end are skipped.
 */
#include "RtfWriter.h"

#include "CharProps.h"
#include "DocumentPicture.h"
#include "ListMarker.h"
#include "PageLayout.h"
#include "RtfReader.h"
#include "TableGrid.h"
#include "common/Cp1252.h"
#include "common/Progress.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <QTextImageFormat>
#include <QUrl>
#include <cmath>

namespace richtext {

namespace {

// Writes "\word" and the decimal value with nothing between them, e.g. ("fs", 24) gives "\fs24".
// The next appended text must not start with a digit, or the reader would take it as part of the
// parameter.
void appendNumber(QByteArray &out, const char *word, long long value)
{
    out.append('\\').append(word).append(QByteArray::number(value));
}

int toTwips(double documentUnits)
{
    return documentUnitsToTwips(documentUnits);
}

// Used for one document and one write() call. m_body grows while the font and colour tables are
// still being filled, which is why the header is built last.
class Writer {
public:
    // The fallback order for the default size is point size, then pixel size times 0.75 (16 px
    // gives 12 pt), then 12.
    explicit Writer(const QTextDocument &document) : m_document(document)
    {
        const QFont font = document.defaultFont();
        m_defaultFamily = font.family();
        m_defaultPoints = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
        if (m_defaultPoints <= 0)
            m_defaultPoints = 12;
        // Registering the default family first makes it font 0, which the header's \deff0 names.
        fontIndex(m_defaultFamily);
    }

    QByteArray write();

private:
    int fontIndex(const QString &family);
    int colorIndex(const QColor &color);
    CharProps runProps(const QTextCharFormat &format);
    void writeParagraphFormat(const QTextBlock &block, const QTextTable *table);
    void writeGridSteps(const QTextTable &table, const std::vector<GridStep> &steps);
    void writeRowDefinition(const QTextTable &table, int row);
    void writeListMarker(const QTextBlock &block);
    void writeCharProps(const CharProps &props);
    void appendCharProps(const CharProps &props);
    void writeFragment(const QTextFragment &fragment);
    void writeText(const QString &text);
    void writePicture(const QTextImageFormat &format);

    const QTextDocument &m_document;
    QString m_defaultFamily;
    double m_defaultPoints;
    // Font numbers are positions in this list, and the header's \fonttbl is written in the same
    // order.
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    // Entry i here is colour i + 1 in \colortbl, because index 0 is the table's empty "automatic"
    // entry.
    QList<QColor> m_colors;
    QHash<QRgb, int> m_colorIndex;
    QByteArray m_body;
    // The properties last written by writeCharProps. m_haveCurrent stays false until the first
    // run, so the first run always writes its properties.
    CharProps m_current;
    bool m_haveCurrent = false;
};

// Families are matched by exact string. An unseen family is appended and gets the next number.
int Writer::fontIndex(const QString &family)
{
    const auto found = m_fontIndex.constFind(family);
    if (found != m_fontIndex.constEnd())
        return *found;
    m_fonts.append(family);
    m_fontIndex.insert(family, int(m_fonts.size() - 1));
    return int(m_fonts.size() - 1);
}

// Colours are keyed by QRgb, which has no alpha. Two colours that differ only in alpha share one
// entry, the first one met. The returned index is 1-based.
int Writer::colorIndex(const QColor &color)
{
    const QRgb rgb = color.rgb();
    const auto found = m_colorIndex.constFind(rgb);
    if (found != m_colorIndex.constEnd())
        return *found;
    m_colors.append(color);
    m_colorIndex.insert(rgb, int(m_colors.size())); // index 0 is "automatic"
    return int(m_colors.size());
}

// Maps a Qt character format to the CharProps fields that appendCharProps writes. caps 1 is all
// caps and 2 is small caps; valign 1 is subscript and 2 is superscript.
CharProps Writer::runProps(const QTextCharFormat &format)
{
    CharProps props;
    const QStringList families = format.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? m_defaultFamily : families.constFirst();
    props.font = fontIndex(family.isEmpty() ? m_defaultFamily : family);
    // Size falls back from point size to pixel size times 0.75 to the document default. The result
    // is in half points with a floor of 2, so 10.5 pt gives 21.
    double points = format.fontPointSize();
    if (points <= 0 && format.hasProperty(QTextFormat::FontPixelSize))
        points = format.intProperty(QTextFormat::FontPixelSize) * 0.75;
    if (points <= 0)
        points = m_defaultPoints;
    props.halfPoints = std::max(2, int(std::lround(points * 2)));
    // Any weight above Medium counts as bold, so DemiBold is written as \b.
    props.bold = format.fontWeight() > QFont::Medium;
    props.italic = format.fontItalic();
    props.underline = format.fontUnderline();
    props.strike = format.fontStrikeOut();
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignSubScript:
        props.valign = 1;
        break;
    case QTextCharFormat::AlignSuperScript:
        props.valign = 2;
        break;
    default:
        break;
    }
    // A colour is written only when the format sets a brush explicitly. A background with zero
    // alpha gets no entry, so transparent backgrounds stay unwritten.
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        const QBrush brush = format.foreground();
        if (brush.style() != Qt::NoBrush)
            props.color = colorIndex(brush.color());
    }
    if (format.hasProperty(QTextFormat::BackgroundBrush)) {
        const QBrush brush = format.background();
        if (brush.style() != Qt::NoBrush && brush.color().alpha() > 0)
            props.background = colorIndex(brush.color());
    }
    if (format.hasProperty(QTextFormat::FontCapitalization)) {
        if (format.fontCapitalization() == QFont::AllUppercase)
            props.caps = 1;
        else if (format.fontCapitalization() == QFont::SmallCaps)
            props.caps = 2;
    }
    return props;
}

// Caps the hanging indent of list items. The negative \fi is limited to the left indent, e.g.
// \li200 gives \fi-200, so the marker never starts left of the margin.
constexpr int listHangingIndent = 360; // twips between marker and text

// A table row: its cells' right edges in twips from the margin, with the
// table's borders; a merged cell reaches to the edge of its last column.
void Writer::writeRowDefinition(const QTextTable &table, int row)
{
    // Edges add up column by column. Width constraints are used only when there is one per column:
    // fixed widths are converted to twips, percentages are taken of the text width, and otherwise
    // each column gets an equal share. With 9000 twips of text width and three unconstrained
    // columns the edges are 3000, 6000 and 9000.
    const QTextTableFormat format = table.format();
    const int columns = std::max(1, table.columns());
    const int textWidth = pageLayoutOf(m_document).textWidth();
    const QList<QTextLength> widths = format.columnWidthConstraints();
    std::vector<int> edges;
    int edge = 0;
    for (int column = 0; column < columns; ++column) {
        const bool fixed = widths.size() == columns && widths[column].type() == QTextLength::FixedLength;
        const bool share = widths.size() == columns && widths[column].type() == QTextLength::PercentageLength;
        edge += fixed   ? toTwips(widths[column].rawValue())
                : share ? int(std::lround(textWidth * widths[column].rawValue() / 100))
                        : textWidth / columns;
        edges.push_back(edge);
    }
    // \trgaph108 is half the gap between cells in twips, and \trleft0 starts the row at the
    // margin.
    m_body.append("\\trowd\\trgaph108\\trleft0");
    const bool borders = format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None;
    for (int column = 0; column < columns;) {
        const QTextTableCell cell = table.cellAt(row, column);
        // The span that remains from this column onward. For a cell at column 1 spanning 3, seen
        // at column 2, that is 2. It is at least 1 even for an invalid cell.
        const int span = std::max(1, cell.isValid() ? cell.columnSpan() - (column - cell.column()) : 1);
        // Merged down: the first row's place begins the cell, the others continue it.
        if (cell.isValid() && cell.row() < row)
            m_body.append("\\clvmrg");
        else if (cell.isValid() && cell.rowSpan() > 1)
            m_body.append("\\clvmgf");
        const auto align = cell.isValid() ? cell.format().verticalAlignment() : QTextCharFormat::AlignNormal;
        if (align == QTextCharFormat::AlignMiddle)
            m_body.append("\\clvertalc");
        else if (align == QTextCharFormat::AlignBottom)
            m_body.append("\\clvertalb");
        if (borders)
            m_body.append("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                          "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10");
        // One \cellx per cell, not per column: a cell covering columns 0 and 1 takes the edge of
        // column 1, so the reader spans it across both.
        column = std::min(columns, column + span);
        appendNumber(m_body, "cellx", edges[size_t(column - 1)]);
    }
    m_body.append("\r\n");
}

// Rows begin with their definition and end with \row; a place that a
// cell from a row above covers is an empty cell of its own.
void Writer::writeGridSteps(const QTextTable &table, const std::vector<GridStep> &steps)
{
    // RowBegin writes the row definition, Covered writes an empty cell of its own, and every other
    // step ends the row.
    for (const GridStep &step : steps) {
        if (step.kind == GridStep::RowBegin)
            writeRowDefinition(table, step.row);
        else if (step.kind == GridStep::Covered)
            m_body.append("\\pard\\intbl\\cell ");
        else
            m_body.append("\\row\r\n");
    }
}

// \pard resets the paragraph before each block, so a property left out of the output falls back to
// its default.
void Writer::writeParagraphFormat(const QTextBlock &block, const QTextTable *table)
{
    const QTextBlockFormat format = block.blockFormat();
    m_body.append("\\pard");
    // Justify is tested before centre and right, so a mask with several horizontal bits is written
    // as justified. Trailing is taken as right; every other alignment is written as \ql.
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignJustify)
        m_body.append("\\qj");
    else if (align & Qt::AlignHCenter)
        m_body.append("\\qc");
    else if (align & (Qt::AlignRight | Qt::AlignTrailing))
        m_body.append("\\qr");
    else
        m_body.append("\\ql");
    // A list item is written as the text it shows: its marker, a tab and
    // its text, hanging at the list's indent, so every reader shows it.
    const QTextList *list = block.textList();
    // The block's own indent and its list's indent both count, each in multiples of the document's
    // indentWidth.
    double indentLevels = format.indent() * m_document.indentWidth();
    if (list)
        indentLevels += list->format().indent() * m_document.indentWidth();
    const int left = toTwips(format.leftMargin() + indentLevels);
    if (left != 0)
        appendNumber(m_body, "li", left);
    if (const int right = toTwips(format.rightMargin()); right != 0)
        appendNumber(m_body, "ri", right);
    // A list item with a visible marker hangs by up to listHangingIndent; any other block keeps
    // its own first-line indent.
    if (list && !listMarker(*list, block).isEmpty())
        appendNumber(m_body, "fi", -std::min(left, listHangingIndent));
    else if (const int first = toTwips(format.textIndent()); first != 0)
        appendNumber(m_body, "fi", first);
    if (const int before = toTwips(format.topMargin()); before != 0)
        appendNumber(m_body, "sb", before);
    if (const int after = toTwips(format.bottomMargin()); after != 0)
        appendNumber(m_body, "sa", after);
    // Proportional height becomes 240ths of a line, e.g. 150% gives \sl360\slmult1. Fixed height
    // is written negative (exactly) and minimum height positive (at least), matching the reader's
    // reading of \sl.
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        appendNumber(m_body, "sl", std::lround(format.lineHeight() * 240 / 100));
        m_body.append("\\slmult1");
        break;
    case QTextBlockFormat::FixedHeight:
        appendNumber(m_body, "sl", -toTwips(format.lineHeight()));
        m_body.append("\\slmult0");
        break;
    case QTextBlockFormat::MinimumHeight:
        appendNumber(m_body, "sl", toTwips(format.lineHeight()));
        m_body.append("\\slmult0");
        break;
    default:
        break;
    }
    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        m_body.append("\\pagebb");
    // The layout measures tab stops from the start of the line, RTF from the margin.
    const double lineStart = format.leftMargin() + indentLevels + format.textIndent();
    if (table) {
        // A table row is one paragraph, its cells at tab stops spread
        // evenly over the line.
        const int columns = std::max(1, table->columns());
        const int width = pageLayoutOf(m_document).textWidth();
        // Example: width 9000, left 0, three columns gives tab stops at 3000 and 6000. The product
        // is taken in 64 bits before dividing.
        for (int column = 1; column < columns; ++column)
            appendNumber(m_body, "tx", left + qint64(width - left) * column / columns);
        m_body.append(' ');
        return;
    }
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    for (const QTextOption::Tab &tab : tabs) {
        // Left tabs need no type word; a delimiter tab is written as a decimal tab.
        switch (tab.type) {
        case QTextOption::RightTab:
            m_body.append("\\tqr");
            break;
        case QTextOption::CenterTab:
            m_body.append("\\tqc");
            break;
        case QTextOption::DelimiterTab:
            m_body.append("\\tqdec");
            break;
        case QTextOption::LeftTab:
            break;
        }
        appendNumber(m_body, "tx", toTwips(tab.position + lineStart));
    }
    // The space ends the last control word, so text that starts with a letter or digit is not read
    // as part of it.
    m_body.append(' ');
}

// Writes only when the properties change. Grouped writes go through appendCharProps and leave
// m_current alone, because closing the group brings back the properties outside it.
void Writer::writeCharProps(const CharProps &props)
{
    if (m_haveCurrent && props == m_current)
        return;
    m_haveCurrent = true;
    m_current = props;
    appendCharProps(props);
}

void Writer::appendCharProps(const CharProps &props)
{
    // \plain clears every attribute first, so anything not written below is off. Colour and
    // background 0 mean automatic and are left out.
    m_body.append("\\plain");
    appendNumber(m_body, "f", props.font);
    appendNumber(m_body, "fs", props.halfPoints);
    if (props.color)
        appendNumber(m_body, "cf", props.color);
    if (props.background)
        appendNumber(m_body, "chcbpat", props.background);
    if (props.bold)
        m_body.append("\\b");
    if (props.italic)
        m_body.append("\\i");
    if (props.underline)
        m_body.append("\\ul");
    if (props.strike)
        m_body.append("\\strike");
    if (props.caps == 1)
        m_body.append("\\caps");
    else if (props.caps == 2)
        m_body.append("\\scaps");
    if (props.valign == 1)
        m_body.append("\\sub");
    else if (props.valign == 2)
        m_body.append("\\super");
    m_body.append(' ');
}

void appendEscaped(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    for (const QChar qc : text) {
        const char16_t ch = qc.unicode();
        switch (ch) {
        case u'\\':
            out.append("\\\\");
            continue;
        case u'{':
            out.append("\\{");
            continue;
        case u'}':
            out.append("\\}");
            continue;
        case u'\t':
            out.append("\\tab ");
            continue;
        case 0x2028: // line separator
        case u'\n':
        case u'\r':
            out.append("\\line ");
            continue;
        case 0x00A0:
            out.append("\\~");
            continue;
        case 0x00AD:
            out.append("\\-");
            continue;
        default:
            break;
        }
        if (ch >= 0x20 && ch < 0x7F) {
            out.append(char(ch));
            continue;
        }
        if (ch < 0x20)
            continue; // other control characters have no place in RTF text
        // These \'hh escapes are read in code page 1252, which the header declares with
        // \ansicpg1252.
        if (const auto byte = cp1252::fromUnicode(ch)) {
            out.append("\\'").append(hex[*byte >> 4]).append(hex[*byte & 15]);
            continue;
        }
        // RTF's \u takes a signed 16-bit number. The stand-in for old readers
        // is an escaped '?': some readers skip a literal one together with
        // the letters that follow.
        out.append("\\u").append(QByteArray::number(int(qint16(ch)))).append("\\'3f");
    }
}

void Writer::writeText(const QString &text)
{
    appendEscaped(m_body, text);
}

// The picture is written as PNG whatever its source format. \picw and \pich carry the pixel size.
// The goal size comes from the format's size, or from the pixel size taken as document units when
// the format has none. Hex digits go in lines of 128, which is 64 bytes each.
void Writer::writePicture(const QTextImageFormat &format)
{
    const std::optional<PngPicture> picture = documentPictureAsPng(m_document, format.name());
    if (!picture)
        return; // a picture that is gone cannot be written
    const double width = format.width() > 0 ? format.width() : picture->size.width();
    const double height = format.height() > 0 ? format.height() : picture->size.height();
    m_body.append("{\\pict\\pngblip");
    appendNumber(m_body, "picw", picture->size.width());
    appendNumber(m_body, "pich", picture->size.height());
    appendNumber(m_body, "picwgoal", toTwips(width));
    appendNumber(m_body, "pichgoal", toTwips(height));
    m_body.append("\r\n");
    const QByteArray hexData = picture->png.toHex();
    for (qsizetype i = 0; i < hexData.size(); i += 128)
        m_body.append(hexData.constData() + i, std::min<qsizetype>(128, hexData.size() - i)).append("\r\n");
    m_body.append('}');
}

void Writer::writeFragment(const QTextFragment &fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    // An image fragment longer than one character stands for several pictures with the same
    // format, so one picture is written per character.
    if (format.isImageFormat()) {
        const QTextImageFormat image = format.toImageFormat();
        for (int i = 0; i < fragment.length(); ++i)
            writePicture(image);
    } else {
        writeText(fragment.text());
    }
}

void Writer::writeListMarker(const QTextBlock &block)
{
    const QTextList *list = block.textList();
    if (!list)
        return;
    const QString marker = listMarker(*list, block);
    if (marker.isEmpty())
        return;
    // The marker takes the block's character format and is followed by a tab, so the text starts
    // at the hanging indent set in writeParagraphFormat.
    writeCharProps(runProps(block.charFormat()));
    writeText(marker);
    m_body.append("\\tab ");
}

QByteArray Writer::write()
{
    // The reserve is a guess of the body's size from the character and block counts. Progress is
    // reported every 256 blocks.
    m_body.reserve(m_document.characterCount() + m_document.blockCount() * 16 + 256);
    const int blocks = m_document.blockCount();
    int done = 0;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        if (++done % 256 == 0)
            progress::report(QStringLiteral("Absatz"), done, blocks);
        if (block.blockFormat().hasProperty(footnoteBlockProperty))
            continue; // a note at the end: written with its mark
        // Tables are written as rows of tab-separated cells.
        const auto *table = qobject_cast<const QTextTable *>(m_document.frameAt(block.position()));
        const QTextTableCell cell = table ? table->cellAt(block.position()) : QTextTableCell();
        if (!cell.isValid())
            table = nullptr;
        const bool firstInCell = table && cell.firstPosition() == block.position();
        // The block's length counts its separator, so the cell's last block is the one that
        // reaches past the cell's last position.
        const bool lastInCell = table && block.position() + block.length() > cell.lastPosition();
        // At the first block of the top-left cell, the steps before any cell (nullptr) give the
        // first row's definition.
        if (table && firstInCell && cell.row() == 0 && cell.column() == 0)
            writeGridSteps(*table, gridStepsAfter(*table, nullptr));
        writeParagraphFormat(block, nullptr);
        if (table)
            m_body.append("\\intbl ");
        writeListMarker(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const CharProps props = runProps(fragment.charFormat());
            // The mark is written as \chftn in the run's properties, followed by a \footnote group
            // holding the note's text. The fragment's own text is not written.
            if (const QString note = fragment.charFormat().property(footnoteMarkProperty).toString(); !note.isEmpty()) {
                // A footnote: its number is the reader's to count.
                m_body.append("{");
                appendCharProps(props);
                m_body.append("\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} ");
                writeText(note);
                m_body.append("}");
                continue;
            }
            if (const QString href = fragment.charFormat().anchorHref();
                fragment.charFormat().isAnchor() && !href.isEmpty()) {
                // A link is a HYPERLINK field whose result is its text.
                m_body.append("{\\field{\\*\\fldinst HYPERLINK \"");
                // The URL is written percent-encoded, with quotes turned into %22, so it cannot
                // end the quoted instruction early.
                appendEscaped(
                    m_body,
                    QString::fromLatin1(QUrl(href).toEncoded()).replace(QLatin1Char('"'), QLatin1String("%22")));
                m_body.append("\"}{\\fldrslt{");
                appendCharProps(props);
                writeFragment(fragment);
                m_body.append("}}}");
            } else if (props.valign != 0) {
                // Raised and lowered text in a group of its own: some readers
                // keep \super past a later \plain and lose the text after it.
                m_body.append('{');
                appendCharProps(props);
                writeFragment(fragment);
                m_body.append('}');
            } else {
                writeCharProps(props);
                writeFragment(fragment);
            }
        }
        // Outside tables and before a cell's last block, the paragraph ends with \par. At the end
        // of a cell comes \cell, then the grid steps that follow it. The space after \cell is left
        // out when \row follows at once.
        if (!table || !lastInCell) {
            m_body.append("\\par\r\n");
        } else {
            const std::vector<GridStep> steps = gridStepsAfter(*table, &cell);
            m_body.append(!steps.empty() && steps.front().kind == GridStep::RowEnd ? "\\cell" : "\\cell ");
            writeGridSteps(*table, steps);
        }
    }

    QByteArray out;
    out.reserve(m_body.size() + 1024);
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl");
    for (int i = 0; i < m_fonts.size(); ++i) {
        // Fonts are written as \fnil\fcharset0 with the escaped family name, each ended by ';'.
        out.append("{\\f").append(QByteArray::number(i)).append("\\fnil\\fcharset0 ");
        appendEscaped(out, m_fonts.at(i));
        out.append(";}");
    }
    // The leading ';' is the empty "automatic" colour 0, which keeps m_colors[i] at index i + 1.
    out.append("}\r\n{\\colortbl;");
    for (const QColor &color : std::as_const(m_colors)) {
        appendNumber(out, "red", color.red());
        appendNumber(out, "green", color.green());
        appendNumber(out, "blue", color.blue());
        out.append(';');
    }
    out.append("}\r\n");
    // A non-positive tab stop distance writes no \deftab.
    if (const double tabDistance = m_document.defaultTextOption().tabStopDistance(); tabDistance > 0)
        appendNumber(out, "deftab", toTwips(tabDistance));
    const PageLayout page = pageLayoutOf(m_document);
    // The PageLayout values go into the control words as they are, with no conversion.
    appendNumber(out, "paperw", page.pageWidth);
    appendNumber(out, "paperh", page.pageHeight);
    appendNumber(out, "margl", page.marginLeft);
    appendNumber(out, "margr", page.marginRight);
    appendNumber(out, "margt", page.marginTop);
    appendNumber(out, "margb", page.marginBottom);
    if (page.landscape())
        out.append("\\landscape");
    out.append("\r\n");
    out.append(m_body);
    out.append("}\r\n");
    return out;
}

} // namespace

// Each call builds a fresh Writer, so no state carries over from one call to the next.
QByteArray writeRtf(const QTextDocument &document)
{
    Writer writer(document);
    return writer.write();
}

} // namespace richtext
