#include "OutputDocument.h"

#include "common/CsvField.h"
#include "common/Progress.h"
#include "data/Schema.h"
#include "data/Table.h"
#include "data/ViewReader.h"
#include "richtext/ResourcePolicy.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextOption>
#include <algorithm>

namespace output {

namespace {

constexpr int listPoints = 8;
constexpr int addressPoints = 10;
const QChar tab = QLatin1Char('\t');

QTextCharFormat runFormat(int points, bool bold)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QStringLiteral("Arial")});
    format.setFontPointSize(points);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setFontStrikeOut(false);
    return format;
}

bool isLineBreak(QChar ch)
{
    return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::LineSeparator
           || ch == QChar::ParagraphSeparator;
}

// Whether the text holds one of the characters marked in `mask` (by code
// below 64) or a Unicode line or paragraph separator. Most fields hold none:
// one cheap test per character decides.
bool holdsAny(const QString &text, quint64 mask)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 64 ? (mask >> c) & 1 : (c | 1) == 0x2029)
            return true;
    }
    return false;
}

constexpr quint64 bit(char16_t c)
{
    return quint64(1) << c;
}
constexpr quint64 lineBreaks = bit(u'\n') | bit(u'\r');
constexpr quint64 listSpecial = lineBreaks | bit(u'\t');
constexpr quint64 mailMergeSpecial = listSpecial | bit(u';') | bit(u'"');

// The filter list keeps one line per address and its columns: a tab or a
// line break inside a field becomes one blank.
void appendListField(QString &out, const QString &text)
{
    if (!holdsAny(text, listSpecial)) {
        out += text;
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue; // CR LF is one break
        out += ch == tab || isLineBreak(ch) ? QLatin1Char(' ') : ch;
    }
}

// A mail-merge field quoted where office programs need it. A line break in
// a quoted field stays a break of the field, not of the record: in the
// document it is a line break inside the address's paragraph.
void appendMailMergeField(QString &out, const QString &text)
{
    if (!holdsAny(text, mailMergeSpecial)) {
        out += text;
        return;
    }
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &ch : normalised)
        if (isLineBreak(ch))
            ch = QLatin1Char('\n');
    out += csv::field(normalised).replace(QLatin1Char('\n'), QChar::LineSeparator);
}

using AppendField = void (*)(QString &, const QString &);

void appendJoined(QString &out, const Address &a, QChar separator, AppendField field)
{
    field(out, a.name);
    for (const QString *f : {&a.zus1, &a.str, &a.land, &a.plz, &a.ort, &a.tel1, &a.fax}) {
        out += separator;
        field(out, *f);
    }
}

QString joined(const Address &a, QChar separator, AppendField field)
{
    QString line;
    appendJoined(line, a, separator, field);
    return line;
}

} // namespace

bool isLandscape(Mode mode)
{
    return mode == Mode::List || mode == Mode::MailMerge;
}

QString outputTitle(Mode mode)
{
    QString name;
    switch (mode) {
    case Mode::Address:
        name = QStringLiteral("Anschrift");
        break;
    case Mode::FullText:
        name = QStringLiteral("Volltext");
        break;
    case Mode::List:
        name = QStringLiteral("Liste");
        break;
    case Mode::MailMerge:
        name = QStringLiteral("Serienbrief");
        break;
    case Mode::None:
        return QStringLiteral("Orbenland");
    }
    return QStringLiteral("Orbenland – ") + name;
}

namespace {
void setTitle(PageWriter &writer, Mode mode)
{
    writer.document().setMetaInformation(QTextDocument::DocumentTitle, outputTitle(mode));
}
} // namespace

richtext::PageLayout outputPage(bool landscape, const Margins &margins)
{
    const auto twips = [](int millimetres) {
        return std::clamp(millimetres, smallestMargin, largestMargin) * twipsPerMillimetre;
    };
    richtext::PageLayout page;
    page.pageWidth = landscape ? portraitPageHeight : portraitPageWidth;
    page.pageHeight = landscape ? portraitPageWidth : portraitPageHeight;
    page.marginLeft = twips(margins.left);
    page.marginRight = twips(margins.right);
    page.marginTop = twips(margins.top);
    page.marginBottom = twips(margins.bottom);
    return page;
}

const QList<int> &listTabStops()
{
    static const QList<int> stops{3100, 6200, 9300, 9700, 10400, 12600, 14600};
    return stops;
}

// The columns an output shows, in the order of Address.
const QStringList &addressColumns()
{
    using C = data::AddressColumn;
    static const QStringList columns = data::columnNames(
        {C::Name, C::Addition, C::Street, C::Country, C::PostalCode, C::Town, C::Phone, C::Fax});
    return columns;
}

const QStringList &columnTitles()
{
    static const QStringList titles{QStringLiteral("Name"),    QStringLiteral("Zusatz"), QStringLiteral("Straße"),
                                    QStringLiteral("La"),      QStringLiteral("Plz"),    QStringLiteral("Ort"),
                                    QStringLiteral("Telefon"), QStringLiteral("Fax")};
    return titles;
}

QString placeLine(const QString &land, const QString &plz, const QString &ort)
{
    QString line;
    if (!land.isEmpty())
        line += land + QLatin1Char('-');
    if (!plz.isEmpty())
        line += plz + QLatin1Char(' ');
    if (!ort.isEmpty())
        line += ort;
    return line;
}

QString listHeader()
{
    return columnTitles().join(tab);
}
QString listLine(const Address &address)
{
    return joined(address, tab, appendListField);
}
QString mailMergeHeader()
{
    return columnTitles().join(csv::separator);
}
QString mailMergeLine(const Address &address)
{
    return joined(address, csv::separator, appendMailMergeField);
}

// --- PageWriter

PageWriter::PageWriter(QTextDocument &document) : m_document(document), m_cursor(&document)
{
    richtext::installResourcePolicy();
}

void PageWriter::preparePage(bool landscape, const Margins &margins)
{
    m_document.clear();
    richtext::setPageLayout(m_document, outputPage(landscape, margins));
    m_cursor = QTextCursor(&m_document);
    m_empty = true;
}

void PageWriter::addLine(const QString &text, int points, bool bold)
{
    if (text.isEmpty())
        return;
    m_cursor.movePosition(QTextCursor::End);
    const QTextCharFormat format = runFormat(points, bold);
    if (m_empty) {
        m_cursor.setBlockFormat(QTextBlockFormat());
        m_cursor.setBlockCharFormat(format);
    } else {
        m_cursor.insertBlock(QTextBlockFormat(), format);
    }
    m_cursor.insertText(text, format);
    m_empty = false;
}

void PageWriter::addText(const QString &text, int points, bool bold)
{
    if (text.isEmpty())
        return;
    m_cursor.movePosition(QTextCursor::End);
    m_cursor.insertText(text, runFormat(points, bold));
    m_empty = false;
}

void PageWriter::addParagraphs(const QString &text, int points, bool bold)
{
    if (text.isEmpty())
        return;
    const QTextCharFormat format = runFormat(points, bold);
    m_cursor.movePosition(QTextCursor::End);
    // One insertion for all of them: every "\n" begins a paragraph with the
    // same (empty) paragraph format and the same run format. A big text
    // needs no undo copy here.
    m_document.setUndoRedoEnabled(false);
    if (m_empty) {
        m_cursor.setBlockFormat(QTextBlockFormat());
        m_cursor.setBlockCharFormat(format);
        m_cursor.insertText(text.mid(1), format);
    } else {
        m_cursor.insertText(text, format);
    }
    m_document.setUndoRedoEnabled(true);
    m_empty = false;
}

void PageWriter::setTabStops(const QList<int> &twips)
{
    QList<QTextOption::Tab> tabs;
    for (const int position : twips)
        tabs.append(QTextOption::Tab(richtext::twipsToDocumentUnits(position), QTextOption::LeftTab));
    QTextBlockFormat format;
    format.setTabPositions(tabs);
    QTextCursor all(&m_document);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
}

// --- the documents

void writeAddress(PageWriter &writer, const Address &address)
{
    setTitle(writer, Mode::Address);
    writer.addLine(address.name, addressPoints, false);
    writer.addLine(address.zus1, addressPoints, false);
    writer.addLine(address.str, addressPoints, false);
    writer.addLine(placeLine(address.land, address.plz, address.ort), addressPoints, false);
}

void writeFullText(PageWriter &writer, const QTextDocument &description)
{
    setTitle(writer, Mode::FullText);
    QTextDocument &target = writer.document();
    // Text without a font of its own looks as in the description.
    target.setDefaultFont(description.defaultFont());
    if (description.isEmpty())
        return;
    QTextCursor cursor(&target);
    cursor.insertFragment(QTextDocumentFragment(&description));
    // The fragment's first paragraph lands in the document's empty one,
    // which keeps its own format: give it the description's.
    QTextCursor first(&target);
    first.setBlockFormat(description.begin().blockFormat());
    first.setBlockCharFormat(description.begin().charFormat());
}

namespace {

// How one of the two lists writes its lines.
struct ListStyle {
    explicit ListStyle(Mode mode)
        : list(mode == Mode::List),
          points(list ? listPoints : addressPoints),
          separator(list ? tab : csv::separator),
          field(list ? appendListField : appendMailMergeField),
          special(list ? listSpecial : mailMergeSpecial)
    {
    }
    bool list;
    int points;
    QChar separator;
    AppendField field;
    quint64 special;
};

void writeHeader(PageWriter &writer, const ListStyle &style)
{
    setTitle(writer, style.list ? Mode::List : Mode::MailMerge);
    writer.addLine(style.list ? listHeader() : mailMergeHeader(), style.points, style.list);
}

// The lines after the header, each beginning with "\n": one paragraph each.
void writeLines(PageWriter &writer, const ListStyle &style, const QString &lines)
{
    // Tab stops first: the lines inherit them from the header's paragraph,
    // so a document shown in an editor is laid out once, not twice.
    if (style.list)
        writer.setTabStops(listTabStops());
    if (!progress::watched()) {
        writer.addParagraphs(lines, style.points, false);
        return;
    }
    // In an editor every insertion is laid out at once: in parts, a window
    // can show how far it is and stop between two of them. Each part also
    // costs the editor a pass over the lines before it, so a long list goes
    // in eighths rather than in many small parts.
    const qsizetype total = lines.count(QLatin1Char('\n'));
    const qsizetype linesPerPart = std::max<qsizetype>(2048, total / 8 + 1);
    qsizetype from = 0;
    for (qsizetype done = 0; from < lines.size(); done += linesPerPart) {
        progress::report(QStringLiteral("Adresse"), done, total);
        qsizetype to = from;
        for (qsizetype n = 0; n <= linesPerPart && to >= 0; ++n)
            to = lines.indexOf(QLatin1Char('\n'), to + 1);
        const qsizetype end = to < 0 ? lines.size() : to;
        writer.addParagraphs(lines.mid(from, end - from), style.points, false);
        from = end;
    }
}

// The lines of a list, written in place field by field as read in UTF-8.
// A field of plain ASCII, by far the most common, is widened as it is;
// anything else takes the way of a QString field.
class LineText {
public:
    explicit LineText(const ListStyle &style) : m_style(style) {}

    void beginLine() { put(u'\n'); }
    void separator() { put(m_style.separator.unicode()); }
    void field(QByteArrayView utf8)
    {
        QChar *to = room(utf8.size());
        for (const char byte : utf8) {
            const auto b = uchar(byte);
            if (b >= 0x80 || (b < 64 && (m_style.special >> b) & 1)) {
                QString piece;
                m_style.field(piece, QString::fromUtf8(utf8));
                std::copy(piece.cbegin(), piece.cend(), room(piece.size()));
                m_used += piece.size();
                return;
            }
            *to++ = QChar(char16_t(b));
        }
        m_used += utf8.size();
    }
    QString take()
    {
        m_text.truncate(m_used);
        return std::move(m_text);
    }

private:
    // Space for n more characters, growing by half the text so far.
    QChar *room(qsizetype n)
    {
        if (m_used + n > m_text.size())
            m_text.resize(std::max(m_used + n, m_text.size() + m_text.size() / 2 + 4096));
        return m_text.data() + m_used;
    }
    void put(char16_t c)
    {
        *room(1) = QChar(c);
        ++m_used;
    }

    const ListStyle &m_style;
    QString m_text;
    qsizetype m_used = 0;
};

} // namespace

void writeList(PageWriter &writer, Mode mode, const std::vector<Address> &addresses)
{
    const ListStyle style(mode);
    writeHeader(writer, style);
    qsizetype length = 0;
    for (const Address &a : addresses)
        length += 8 + a.name.size() + a.zus1.size() + a.str.size() + a.land.size() + a.plz.size() + a.ort.size()
                  + a.tel1.size() + a.fax.size();
    QString text;
    text.reserve(length + length / 64); // room for a few quoted fields
    for (const Address &address : addresses) {
        text += QLatin1Char('\n');
        appendJoined(text, address, style.separator, style.field);
    }
    writeLines(writer, style, text);
}

int writeList(PageWriter &writer, Mode mode, const data::Table &table)
{
    const ListStyle style(mode);
    // The fields go from the query into the text: no string per field. The
    // document is touched only once the whole view is read.
    data::ViewReader rows(table, addressColumns());
    const int columns = rows.columnCount();
    LineText text(style);
    int count = 0;
    const int total = progress::watched() ? table.recordCount() : 0;
    while (rows.next()) {
        if (count % 256 == 0)
            progress::report(QStringLiteral("Adresse"), count, total);
        text.beginLine();
        text.field(rows.utf8(0));
        for (int c = 1; c < columns; ++c) {
            text.separator();
            text.field(rows.utf8(c));
        }
        ++count;
    }
    writeHeader(writer, style);
    writeLines(writer, style, text.take());
    return count;
}

// --- reading addresses

Address currentAddress(data::Table &table)
{
    const auto text = [&table](const QString &name) { return table.fieldByName(name).asString(); };
    const QStringList &c = addressColumns();
    return Address{text(c[0]), text(c[1]), text(c[2]), text(c[3]), text(c[4]), text(c[5]), text(c[6]), text(c[7])};
}

std::vector<Address> viewAddresses(const data::Table &table)
{
    data::ViewReader rows(table, addressColumns());
    std::vector<Address> out;
    while (rows.next()) {
        Address &a = out.emplace_back();
        a.name = rows.text(0);
        a.zus1 = rows.text(1);
        a.str = rows.text(2);
        a.land = rows.text(3);
        a.plz = rows.text(4);
        a.ort = rows.text(5);
        a.tel1 = rows.text(6);
        a.fax = rows.text(7);
    }
    return out;
}

} // namespace output
