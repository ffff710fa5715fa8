#include "RtfReader.h"

#include "PageLayout.h"
#include "ResourcePolicy.h"
#include "common/Cp1252.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextImageFormat>
#include <QTextOption>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace richtext {

QString RtfReadReport::problem() const
{
    QStringList parts;
    if (!wellFormed)
        parts << QStringLiteral("Der Text ist unvollständig oder beschädigt; es wurde gelesen, was lesbar war.");
    if (picturesSkipped > 0)
        parts << QStringLiteral("%1 Bild(er) konnten nicht gelesen werden und fehlen.").arg(picturesSkipped);
    return parts.join(QLatin1Char(' '));
}

namespace {

// Bounds against hostile input.
constexpr int maxGroupDepth = 256;
constexpr int maxKeywordLength = 32;
constexpr int maxTabStops = 64;
constexpr int maxFontNameLength = 256;
constexpr qsizetype maxPictureBytes = 32 * 1024 * 1024;
constexpr int maxPictureSide = 10000;
constexpr qsizetype maxFieldInstructionLength = 4096;
constexpr int maxTableColumns = 64;
constexpr qsizetype maxFootnoteLength = 64 * 1024;
constexpr int maxFootnotes = 10000;
constexpr int edgeTolerance = 30; // twips: edges written by different rows of one grid

// The target of a HYPERLINK field instruction (HYPERLINK "url" \o "tip"),
// empty for any other field and for a jump within the document (\l).
QString hyperlinkTarget(const QString &instruction)
{
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return QString();
    const QString rest = text.mid(9).trimmed();
    if (rest.startsWith(QLatin1String("\\l")))
        return QString();
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
        return rest.mid(1, end < 0 ? -1 : end - 1).trimmed();
    }
    return rest.section(QLatin1Char(' '), 0, 0);
}

// Shape: a drawing object's properties; only a picture in it is read.
// Upr: the ANSI half of \upr, skipped for its Unicode half \ud.
enum class Destination { Text, Skip, FontTable, ColorTable, Picture, Shape, Upr, FieldInstruction, Footnote };

enum class Kw {
    // document
    Ansi,
    Mac,
    Pc,
    Pca,
    Ansicpg,
    Deff,
    Deftab,
    Uc,
    PaperW,
    PaperH,
    MargL,
    MargR,
    MargT,
    MargB,
    Landscape,
    // destinations
    FontTable,
    ColorTable,
    SkipDest,
    Pict,
    ShpPict,
    NonShpPict,
    ShpInst,
    ShpRslt,
    // font and colour tables
    F,
    FCharset,
    Red,
    Green,
    Blue,
    // characters
    Plain,
    B,
    I,
    Ul,
    UlNone,
    Strike,
    Sub,
    Super,
    NoSuperSub,
    Up,
    Dn,
    Fs,
    Cf,
    V,
    Background,
    Caps,
    SmallCaps,
    // paragraphs
    Par,
    Page,
    Sect,
    PageBreakBefore,
    Pard,
    Ql,
    Qr,
    Qc,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Sl,
    SlMult,
    Tx,
    Tqr,
    Tqc,
    Tqdec,
    Tab,
    Line,
    Cell,
    Row,
    // special characters
    U,
    Char,
    Upr,
    Ud,
    // tables
    Trowd,
    Cellx,
    Intbl,
    CellBorder,
    CellMergeFirst,
    CellMerged,
    CellTop,
    CellMiddle,
    CellBottom,
    Footnote,
    // fields
    Field,
    FldInst,
    FldRslt,
    // pictures
    PngBlip,
    JpegBlip,
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
    PicW,
    PicH,
    Bin,
};

struct KeywordInfo {
    Kw kw;
    char16_t ch = 0; // for Kw::Char
};

const std::unordered_map<std::string_view, KeywordInfo> &keywords()
{
    static const std::unordered_map<std::string_view, KeywordInfo> table = [] {
        std::unordered_map<std::string_view, KeywordInfo> t{
            {"ansi", {Kw::Ansi}},
            {"mac", {Kw::Mac}},
            {"pc", {Kw::Pc}},
            {"pca", {Kw::Pca}},
            {"ansicpg", {Kw::Ansicpg}},
            {"deff", {Kw::Deff}},
            {"deftab", {Kw::Deftab}},
            {"uc", {Kw::Uc}},
            {"paperw", {Kw::PaperW}},
            {"paperh", {Kw::PaperH}},
            {"margl", {Kw::MargL}},
            {"margr", {Kw::MargR}},
            {"margt", {Kw::MargT}},
            {"margb", {Kw::MargB}},
            {"pgwsxn", {Kw::PaperW}},
            {"pghsxn", {Kw::PaperH}},
            {"marglsxn", {Kw::MargL}},
            {"margrsxn", {Kw::MargR}},
            {"margtsxn", {Kw::MargT}},
            {"margbsxn", {Kw::MargB}},
            {"landscape", {Kw::Landscape}},
            {"lndscpsxn", {Kw::Landscape}},
            {"fonttbl", {Kw::FontTable}},
            {"colortbl", {Kw::ColorTable}},
            {"pict", {Kw::Pict}},
            {"field", {Kw::Field}},
            {"footnote", {Kw::Footnote}},
            {"trowd", {Kw::Trowd}},
            {"clvmgf", {Kw::CellMergeFirst}},
            {"clvmrg", {Kw::CellMerged}},
            {"clvertalt", {Kw::CellTop}},
            {"clvertalc", {Kw::CellMiddle}},
            {"clvertalb", {Kw::CellBottom}},
            {"cellx", {Kw::Cellx}},
            {"intbl", {Kw::Intbl}},
            {"clbrdrt", {Kw::CellBorder}},
            {"clbrdrb", {Kw::CellBorder}},
            {"clbrdrl", {Kw::CellBorder}},
            {"clbrdrr", {Kw::CellBorder}},
            {"trbrdrt", {Kw::CellBorder}},
            {"trbrdrb", {Kw::CellBorder}},
            {"trbrdrl", {Kw::CellBorder}},
            {"trbrdrr", {Kw::CellBorder}},
            {"fldinst", {Kw::FldInst}},
            {"fldrslt", {Kw::FldRslt}},
            {"shppict", {Kw::ShpPict}},
            {"nonshppict", {Kw::NonShpPict}},
            {"shpinst", {Kw::ShpInst}},
            {"shprslt", {Kw::ShpRslt}},
            {"f", {Kw::F}},
            {"fcharset", {Kw::FCharset}},
            {"red", {Kw::Red}},
            {"green", {Kw::Green}},
            {"blue", {Kw::Blue}},
            {"plain", {Kw::Plain}},
            {"b", {Kw::B}},
            {"i", {Kw::I}},
            {"ul", {Kw::Ul}},
            {"ulnone", {Kw::UlNone}},
            {"strike", {Kw::Strike}},
            {"striked", {Kw::Strike}},
            {"sub", {Kw::Sub}},
            {"super", {Kw::Super}},
            {"nosupersub", {Kw::NoSuperSub}},
            {"up", {Kw::Up}},
            {"dn", {Kw::Dn}},
            {"fs", {Kw::Fs}},
            {"cf", {Kw::Cf}},
            {"v", {Kw::V}},
            {"highlight", {Kw::Background}},
            {"chcbpat", {Kw::Background}},
            {"cb", {Kw::Background}},
            {"caps", {Kw::Caps}},
            {"scaps", {Kw::SmallCaps}},
            {"par", {Kw::Par}},
            {"page", {Kw::Page}},
            {"sect", {Kw::Sect}},
            {"column", {Kw::Par}},
            {"pagebb", {Kw::PageBreakBefore}},
            {"sl", {Kw::Sl}},
            {"slmult", {Kw::SlMult}},
            {"upr", {Kw::Upr}},
            {"ud", {Kw::Ud}},
            {"pard", {Kw::Pard}},
            {"ql", {Kw::Ql}},
            {"qr", {Kw::Qr}},
            {"qc", {Kw::Qc}},
            {"qj", {Kw::Qj}},
            {"qd", {Kw::Qj}},
            {"li", {Kw::Li}},
            {"lin", {Kw::Li}},
            {"ri", {Kw::Ri}},
            {"rin", {Kw::Ri}},
            {"fi", {Kw::Fi}},
            {"sb", {Kw::Sb}},
            {"sa", {Kw::Sa}},
            {"tx", {Kw::Tx}},
            {"tb", {Kw::Tx}},
            {"tqr", {Kw::Tqr}},
            {"tqc", {Kw::Tqc}},
            {"tqdec", {Kw::Tqdec}},
            {"tab", {Kw::Tab}},
            {"line", {Kw::Line}},
            {"cell", {Kw::Cell}},
            {"nestcell", {Kw::Cell}},
            {"row", {Kw::Row}},
            {"nestrow", {Kw::Row}},
            {"u", {Kw::U}},
            {"pngblip", {Kw::PngBlip}},
            {"jpegblip", {Kw::JpegBlip}},
            {"picwgoal", {Kw::PicWGoal}},
            {"pichgoal", {Kw::PicHGoal}},
            {"picscalex", {Kw::PicScaleX}},
            {"picscaley", {Kw::PicScaleY}},
            {"picw", {Kw::PicW}},
            {"pich", {Kw::PicH}},
            {"bin", {Kw::Bin}},
            {"emdash", {Kw::Char, 0x2014}},
            {"endash", {Kw::Char, 0x2013}},
            {"bullet", {Kw::Char, 0x2022}},
            {"lquote", {Kw::Char, 0x2018}},
            {"rquote", {Kw::Char, 0x2019}},
            {"ldblquote", {Kw::Char, 0x201C}},
            {"rdblquote", {Kw::Char, 0x201D}},
            {"emspace", {Kw::Char, 0x2003}},
            {"enspace", {Kw::Char, 0x2002}},
            {"qmspace", {Kw::Char, 0x2005}},
            {"zwj", {Kw::Char, 0x200D}},
            {"zwnj", {Kw::Char, 0x200C}},
        };
        // Every kind of underline is an underline here.
        for (const char *name :
             {"uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd", "ulthdash",
              "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave", "ulhair"})
            t.emplace(name, KeywordInfo{Kw::Ul});
        // Destinations whose content is never shown as text.
        for (const char *name : {"stylesheet",
                                 "info",
                                 "header",
                                 "headerl",
                                 "headerr",
                                 "headerf",
                                 "footer",
                                 "footerl",
                                 "footerr",
                                 "footerf",
                                 "object",
                                 "xe",
                                 "tc",
                                 "txe",
                                 "rxe",
                                 "bkmkstart",
                                 "bkmkend",
                                 "annotation",
                                 "atnid",
                                 "atnauthor",
                                 "listtable",
                                 "listoverridetable",
                                 "revtbl",
                                 "rsidtbl",
                                 "filetbl",
                                 "pn",
                                 "template",
                                 "private",
                                 "comment",
                                 "title",
                                 "author",
                                 "operator",
                                 "keywords",
                                 "subject",
                                 "doccomm",
                                 "company",
                                 "pgdsctbl",
                                 "objdata",
                                 "datafield",
                                 "themedata",
                                 "colorschememapping",
                                 "latentstyles",
                                 "datastore",
                                 "xmlnstbl",
                                 "generator",
                                 "userprops",
                                 "docvar",
                                 "fchars",
                                 "lchars"})
            t.emplace(name, KeywordInfo{Kw::SkipDest});
        return t;
    }();
    return table;
}

struct CharProps {
    int font = -1; // font table number, -1 = the default font
    int halfPoints = 24;
    int color = 0;      // colour table index, 0 = automatic
    int background = 0; // colour table index, 0 = none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    char valign = 0; // 0 normal, 1 subscript, 2 superscript
    char caps = 0;   // 0 as written, 1 all capitals, 2 small capitals
    int link = -1;   // index of the hyperlink target, -1 = none
    bool operator==(const CharProps &) const = default;
};

struct TabStop {
    int position;
    QTextOption::TabType type;
    bool operator==(const TabStop &) const = default;
};

struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;       // \sl: >0 at least, <0 exactly, in twips; 0 single
    bool lineMultiple = false; // \slmult1: \sl is in 240ths of a single line
    bool pageBreakBefore = false;
    bool inTable = false; // \intbl: the paragraph is in a table cell
    std::vector<TabStop> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    bool operator==(const ParaProps &o) const
    {
        return align == o.align && leftIndent == o.leftIndent && rightIndent == o.rightIndent
               && firstIndent == o.firstIndent && spaceBefore == o.spaceBefore && spaceAfter == o.spaceAfter
               && lineSpacing == o.lineSpacing && lineMultiple == o.lineMultiple && pageBreakBefore == o.pageBreakBefore
               && tabs == o.tabs;
    }
};

struct GroupState {
    CharProps ch;
    ParaProps para;
    int uc = 1;
    Destination dest = Destination::Text;
    bool starred = false; // "\*" seen: an unknown destination is skipped
    bool ownsDestination = false;
};

struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's
};

// A code page as a table of its single bytes; lead bytes of a double-byte
// code page are decoded in pairs.
struct CodePage {
    std::array<char16_t, 256> single{};
    std::array<bool, 256> lead{};
    bool doubleByte = false;
    QStringDecoder pairs; // for the double-byte characters
};

// The code pages RTF writers use; any other number reads as Windows-1252.
bool knownCodePage(int number)
{
    switch (number) {
    case 437:
    case 850:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 10000:
        return true;
    default:
        return number >= 1250 && number <= 1258;
    }
}

CodePage makeCodePage(int number)
{
    CodePage page;
    for (int b = 0; b < 256; ++b)
        page.single[size_t(b)] = cp1252::toUnicode(uchar(b));
    if (number == 1252)
        return page;
    QByteArray name;
    switch (number) {
    case 10000:
        name = "macintosh";
        break;
    case 437:
        name = "IBM437";
        break;
    case 850:
        name = "IBM850";
        break;
    case 932:
        name = "Shift_JIS";
        break;
    case 936:
        name = "GBK";
        break;
    case 949:
        name = "windows-949";
        break;
    case 950:
        name = "Big5";
        break;
    default:
        name = "windows-" + QByteArray::number(number);
        break;
    }
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return page; // the platform lacks it: read as Windows-1252
    page.doubleByte = number == 932 || number == 936 || number == 949 || number == 950;
    if (page.doubleByte)
        page.pairs = std::move(decoder);
    for (int b = 128; b < 256; ++b) {
        const char byte = char(b);
        QStringDecoder one(name.constData());
        const QString s = one.decode(QByteArrayView(&byte, 1));
        if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
            page.single[size_t(b)] = s.at(0).unicode();
        else if (page.doubleByte)
            page.lead[size_t(b)] = true;
    }
    return page;
}

// The code page of a font's character set (\fcharset); 0 where the
// document's code page holds.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

// The value of one hex digit, -1 for any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct PictureData {
    QByteArray bytes;
    bool png = false;
    bool jpeg = false;
    int wGoal = 0, hGoal = 0, w = 0, h = 0;
    int scaleX = 100, scaleY = 100;
    int pendingNibble = -1;
};

struct CharPropsHash {
    size_t operator()(const CharProps &c) const noexcept
    {
        size_t h = size_t(c.font) * 1000003u ^ size_t(c.halfPoints) * 7919u ^ size_t(c.color) * 131u;
        h ^= size_t(c.bold) | size_t(c.italic) << 1 | size_t(c.underline) << 2 | size_t(c.strike) << 3
             | size_t(c.valign) << 4 | size_t(c.caps) << 6;
        h ^= size_t(c.background) * 65599u ^ size_t(c.link + 1) * 40503u;
        return h;
    }
};

// Control characters and the document's own markers have no place in text.
bool isTextCharacter(char16_t ch)
{
    if (ch < 0x20)
        return ch == u'\t';
    return ch != 0xFDD0 && ch != 0xFDD1 && ch != 0xFFFC && ch != 0xFFFE && ch != 0xFFFF;
}

int clampTwips(int value)
{
    return std::clamp(value, -31680, 31680);
} // +-22 inch

// The text richtext::plainText gives of the document the reader would
// build, made without building it: a paragraph is a line, a table row a
// line of tab-separated cells whose paragraphs are joined by spaces, a
// picture leaves nothing but still fills its paragraph.
class PlainText {
public:
    void insertText(QStringView text)
    {
        QString &to = m_inTable ? *m_cell : m_block;
        while (!text.isEmpty()) {
            // Most text goes over as it is, in one piece.
            qsizetype plain = 0;
            while (plain < text.size() && !shownOtherwise(text[plain].unicode()))
                ++plain;
            to.append(text.first(plain));
            m_blockLength += int(plain);
            if (plain == text.size())
                return;
            const QChar ch = text[plain];
            text = text.sliced(plain + 1);
            if (ch == QChar::ParagraphSeparator) {
                insertBlock();
                continue;
            }
            ++m_blockLength;
            if (m_inTable)
                to.append(QChar(u' ')); // a cell stays on its row's line
            else
                to.append(ch == QChar::LineSeparator ? QChar(u'\n') : QChar(u' '));
        }
    }
    void insertObject() { ++m_blockLength; }
    void insertBlock()
    {
        m_blockLength = 0;
        if (m_inTable) {
            m_cell->append(QChar(u' '));
            return;
        }
        endLine(m_block);
        m_block.clear();
    }
    bool blockEmpty() const { return m_blockLength == 0; }

    // A table at the cursor: the paragraph before it stays a line of its
    // own, and an empty paragraph follows it.
    void insertTable(int columns)
    {
        endLine(m_block);
        m_block.clear();
        m_rows.clear();
        m_columns = columns;
        m_inTable = true;
        appendRow();
    }
    void appendRow() { m_rows.emplace_back(size_t(m_columns)); }
    void appendColumns(int count)
    {
        m_columns += count;
        for (auto &row : m_rows)
            row.resize(size_t(m_columns));
    }
    // Fresh cells only: what a merge covers is empty.
    void mergeCells(int row, int column, int span) { coverCells(row, column + 1, span - 1); }
    void coverCells(int row, int column, int count)
    {
        for (int c = column; c < column + count && c < m_columns; ++c)
            m_rows[size_t(row)][size_t(c)].covered = true;
    }
    int columns() const { return m_columns; }
    void moveToCell(int row, int column)
    {
        m_cell = &m_rows[size_t(row)][size_t(column)].text;
        m_blockLength = 0;
    }
    void leaveTable()
    {
        for (const auto &row : m_rows) {
            QString line;
            for (size_t c = 0; c < row.size(); ++c) {
                if (c > 0)
                    line += QLatin1Char('\t');
                if (!row[c].covered)
                    line += row[c].text;
            }
            endLine(line);
        }
        m_rows.clear();
        m_cell = nullptr;
        m_inTable = false;
        m_blockLength = 0;
    }
    QString finish()
    {
        if (m_inTable)
            leaveTable();
        endLine(m_block);
        return std::move(m_out);
    }

private:
    struct Cell {
        QString text;
        bool covered = false;
    };
    bool shownOtherwise(char16_t ch) const
    {
        return ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator || ch == QChar::Nbsp
               || (ch == u'\t' && m_inTable);
    }
    void endLine(const QString &line)
    {
        if (!m_first)
            m_out += QLatin1Char('\n');
        m_first = false;
        m_out += line;
    }

    QString m_out;
    bool m_first = true;
    QString m_block;
    int m_blockLength = 0; // characters and pictures of the paragraph at the cursor
    bool m_inTable = false;
    int m_columns = 0;
    std::vector<std::vector<Cell>> m_rows;
    QString *m_cell = nullptr;
};

class Reader {
public:
    // Reads into the document, or, without one, only the text into `plain`.
    Reader(const QByteArray &rtf, QTextDocument *document, PlainText *plain)
        : m_data(rtf.constData()),
          m_size(rtf.size()),
          m_document(document),
          m_plain(plain)
    {
        setCodePage(1252);
    }

    RtfReadReport run();

private:
    // parsing
    void parseControl();
    void dispatch(std::string_view word, bool hasParam, int param);
    void pushGroup();
    bool popGroup();
    void endDestination(const GroupState &closed);

    // output
    void emitChar(char16_t ch);
    void emitByte(unsigned char byte);
    void readPictureDigits();
    CodePage &activeCodePage();
    CodePage &codePage(int number);
    // A font's code page; 0 stands for the document's.
    CodePage &fontCodePage(int number);
    void addFont();
    void flushRun();
    void ensureBlock();
    bool paragraphEmpty() const;
    void endParagraph();
    void finishText();
    void applyParagraphFormat();
    bool insertPicture(const PictureData &picture);
    QTextCharFormat charFormat(const CharProps &props);

    void setCodePage(int codePage);
    GroupState &state() { return m_stack.back(); }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    QTextDocument *m_document;
    PlainText *m_plain;
    QTextCursor m_cursor;
    RtfReadReport m_report;

    std::vector<GroupState> m_stack;
    int m_overflowDepth = 0; // groups opened beyond maxGroupDepth
    int m_skipChars = 0;     // fallback characters after \u still to skip
    bool m_finished = false;

    int m_documentCodePage = 1252;
    std::unordered_map<int, CodePage> m_codePages;
    CodePage *m_activePage = nullptr; // of m_activeFont; nodes of m_codePages stay where they are
    int m_activeFont = 0;
    int m_leadByte = -1; // first byte of a double-byte character
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    int m_pendingFont = 0;
    int m_pendingCharset = 0;
    QString m_pendingFontName;
    std::vector<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;
    PictureData m_picture;
    bool m_shapeHadPicture = false;
    // tables: the row being defined, the table being filled
    void syncTable();
    void startRow();
    void nextCell();
    void leaveTable();
    void enterCell(int column);
    void mergeDown(const std::vector<int> &edges);
    std::vector<int> m_rowEdges; // \cellx of the row being defined, twips
    // What the row definition says of a cell besides its edge.
    struct CellProps {
        bool merged = false; // continues the cell above (\clvmrg)
        QTextCharFormat::VerticalAlignment align = QTextCharFormat::AlignNormal;
    };
    std::vector<CellProps> m_rowCells; // by \cellx of the row being defined
    CellProps m_nextCell;
    std::unique_ptr<QTextDocument> m_covered; // the text of places a cell from above covers
    bool m_rowBorders = false;
    std::vector<int> m_tableEdges; // the cell edges of the table's first row
    QTextTable *m_table = nullptr;
    bool m_inTable = false; // m_table, or a table of the plain text, is being filled
    int tableColumns() const { return m_plain ? m_plain->columns() : m_table->columns(); }
    int m_tableRow = -1;
    int m_tableColumn = 0;
    std::vector<int> m_rowSpans; // columns each cell of the current row covers
    int m_rowCell = 0;
    bool m_rowEnded = false;
    // footnotes: a raised number in the text, the notes at the end
    void insertFootnoteMark();
    void writeFootnotes();
    QString m_footnoteText;
    QStringList m_footnotes;
    QString m_fieldInstruction;
    QString m_fieldLink;          // the target of the field being read, empty if it is no hyperlink
    std::vector<QString> m_links; // hyperlink targets by CharProps::link

    PageLayout m_page;
    bool m_landscape = false;
    int m_defaultTab = 720; // twips between default tab stops

    QString m_run;
    CharProps m_runProps;
    bool m_blockPending = false; // a paragraph ended; its successor is not made yet
    bool m_firstBlock = true;
    bool m_textFinished = false;
    ParaProps m_appliedPara;      // format of the current block
    bool m_pageBreakNext = false; // \page seen: the next paragraph starts a page
    bool m_breakThisBlock = false;
    bool m_appliedBreak = false; // the current block's format holds a page break
    std::unordered_map<CharProps, QTextCharFormat, CharPropsHash> m_formats;
};

void Reader::setCodePage(int codePage)
{
    m_documentCodePage = codePage;
    m_activePage = nullptr;
}

// A run of a picture's hex digits, up to the next control word or group.
void Reader::readPictureDigits()
{
    const qsizetype start = m_pos;
    while (m_pos < m_size && m_data[m_pos] != '{' && m_data[m_pos] != '}' && m_data[m_pos] != '\\')
        ++m_pos;
    QByteArray &bytes = m_picture.bytes;
    const qsizetype old = bytes.size();
    bytes.resize(old + std::clamp<qsizetype>(maxPictureBytes - old, 0, (m_pos - start + 1) / 2));
    char *out = bytes.data() + old;
    const char *const end = bytes.constData() + bytes.size();
    int pending = m_picture.pendingNibble;
    for (qsizetype i = start; i < m_pos; ++i) {
        const int nibble = hexDigit(m_data[i]);
        if (nibble < 0)
            continue;
        if (pending < 0) {
            pending = nibble;
            continue;
        }
        if (out < end)
            *out++ = char(pending << 4 | nibble);
        pending = -1;
    }
    m_picture.pendingNibble = pending;
    bytes.truncate(out - bytes.constData());
}

CodePage &Reader::codePage(int number)
{
    if (!knownCodePage(number))
        number = 1252;
    auto found = m_codePages.find(number);
    if (found == m_codePages.end())
        found = m_codePages.emplace(number, makeCodePage(number)).first;
    return found->second;
}

// Bytes are in the code page of the current font's character set, else in
// the document's.
CodePage &Reader::activeCodePage()
{
    const int font = state().ch.font >= 0 ? state().ch.font : m_defaultFont;
    if (m_activePage && font == m_activeFont)
        return *m_activePage;
    const auto entry = m_fonts.constFind(font);
    m_activeFont = font;
    m_activePage = &fontCodePage(entry != m_fonts.constEnd() ? entry->codePage : 0);
    return *m_activePage;
}

CodePage &Reader::fontCodePage(int number)
{
    return codePage(number != 0 ? number : m_documentCodePage);
}

void Reader::emitByte(unsigned char byte)
{
    if (state().dest == Destination::FontTable) {
        emitChar(fontCodePage(codePageOfCharset(m_pendingCharset)).single[byte]);
        return;
    }
    CodePage &page = activeCodePage();
    if (!page.doubleByte) {
        emitChar(page.single[byte]);
        return;
    }
    if (m_leadByte >= 0) {
        const char pair[2] = {char(m_leadByte), char(byte)};
        m_leadByte = -1;
        page.pairs.resetState();
        const QString s = page.pairs.decode(QByteArrayView(pair, 2));
        if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter) {
            emitChar(s.at(0).unicode());
            return;
        }
        emitChar(page.single[uchar(pair[0])]);
        emitByte(byte);
        return;
    }
    if (page.lead[byte])
        m_leadByte = byte;
    else
        emitChar(page.single[byte]);
}

void Reader::addFont()
{
    const QString name = m_pendingFontName.trimmed();
    if (!name.isEmpty()) {
        m_fonts.insert(m_pendingFont, FontEntry{name, codePageOfCharset(m_pendingCharset)});
        m_activePage = nullptr;
    }
    m_pendingFontName.clear();
}

RtfReadReport Reader::run()
{
    if (m_document) {
        m_document->clear();
        m_document->setUndoRedoEnabled(false);
        m_cursor = QTextCursor(m_document);
        m_cursor.beginEditBlock();
    }
    m_stack.reserve(maxGroupDepth + 1);
    m_stack.emplace_back(); // outside every group
    bool sawGroup = false;

    while (m_pos < m_size && !m_finished) {
        const char c = m_data[m_pos];
        switch (c) {
        case '{':
            ++m_pos;
            m_skipChars = 0;
            pushGroup();
            sawGroup = true;
            break;
        case '}':
            ++m_pos;
            m_skipChars = 0;
            if (!popGroup())
                m_finished = true;
            break;
        case '\\':
            ++m_pos;
            parseControl();
            break;
        case '\r':
        case '\n':
            ++m_pos;
            break;
        default:
            if (m_skipChars > 0) {
                --m_skipChars;
                ++m_pos;
                break;
            }
            if (state().dest == Destination::Picture) {
                readPictureDigits();
                break;
            }
            if (state().dest == Destination::Text && !state().ch.hidden && m_leadByte < 0
                && !activeCodePage().doubleByte) {
                // The common case: a stretch of plain text in one format.
                const CodePage &page = activeCodePage();
                if (!(state().ch == m_runProps)) {
                    flushRun();
                    m_runProps = state().ch;
                }
                ensureBlock();
                const qsizetype start = m_pos;
                while (m_pos < m_size) {
                    const char t = m_data[m_pos];
                    if (t == '{' || t == '}' || t == '\\' || t == '\r' || t == '\n')
                        break;
                    ++m_pos;
                }
                // Written in place: appending character by character costs
                // more than the rest of reading the text.
                const qsizetype old = m_run.size();
                m_run.resize(old + (m_pos - start));
                QChar *out = m_run.data() + old;
                for (qsizetype i = start; i < m_pos; ++i) {
                    const char16_t ch = page.single[uchar(m_data[i])];
                    if (isTextCharacter(ch))
                        *out++ = QChar(ch);
                }
                m_run.truncate(out - m_run.constData());
                break;
            }
            ++m_pos;
            emitByte(uchar(c));
            break;
        }
    }

    if (!sawGroup || m_stack.size() > 1 || m_overflowDepth > 0 || !m_finished)
        m_report.wellFormed = false;
    if (state().dest == Destination::Picture && m_stack.size() > 1)
        ++m_report.picturesSkipped; // the picture never closed

    finishText();
    if (!m_document)
        return m_report;
    m_cursor.endEditBlock();
    m_document->setUndoRedoEnabled(true);

    if (m_landscape && m_page.pageWidth < m_page.pageHeight)
        std::swap(m_page.pageWidth, m_page.pageHeight);
    setPageLayout(*m_document, m_page);
    QTextOption option = m_document->defaultTextOption();
    option.setTabStopDistance(twipsToDocumentUnits(m_defaultTab));
    m_document->setDefaultTextOption(option);
    return m_report;
}

void Reader::parseControl()
{
    if (m_pos >= m_size)
        return;
    const char c = m_data[m_pos];
    const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!isLetter) {
        ++m_pos;
        if (c == '\'') {
            int value = 0;
            int digits = 0;
            while (digits < 2 && m_pos < m_size) {
                const int nibble = hexDigit(m_data[m_pos]);
                if (nibble < 0)
                    break;
                value = value * 16 + nibble;
                ++digits;
                ++m_pos;
            }
            if (m_skipChars > 0) {
                --m_skipChars;
                return;
            }
            if (digits > 0)
                emitByte(uchar(value));
            return;
        }
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            emitChar(char16_t(c));
            break;
        case '~':
            emitChar(0x00A0);
            break;
        case '_':
            emitChar(0x2011);
            break;
        case '-':
            emitChar(0x00AD); // soft hyphen
            break;
        case '*':
            state().starred = true;
            break;
        case '\r':
        case '\n':
            dispatch("par", false, 0);
            break;
        case '\t':
            dispatch("tab", false, 0);
            break;
        default: // \: index subentry, \| formula and unknown symbols
            break;
        }
        return;
    }

    const qsizetype wordStart = m_pos;
    while (m_pos < m_size) {
        const char l = m_data[m_pos];
        if (!((l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z')))
            break;
        ++m_pos;
    }
    const std::string_view word(m_data + wordStart, size_t(std::min<qsizetype>(m_pos - wordStart, maxKeywordLength)));
    bool hasParam = false;
    bool negative = false;
    long long value = 0;
    if (m_pos < m_size && m_data[m_pos] == '-' && m_pos + 1 < m_size && m_data[m_pos + 1] >= '0'
        && m_data[m_pos + 1] <= '9') {
        negative = true;
        ++m_pos;
    }
    while (m_pos < m_size && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
        hasParam = true;
        if (value < 100000000000LL)
            value = value * 10 + (m_data[m_pos] - '0');
        ++m_pos;
    }
    if (m_pos < m_size && m_data[m_pos] == ' ')
        ++m_pos;
    value = std::clamp(negative ? -value : value, -2147483647LL, 2147483647LL);

    if (m_skipChars > 0) {
        --m_skipChars;
        if (word == "bin" && hasParam && value > 0)
            m_pos += std::min<qsizetype>(value, m_size - m_pos);
        return;
    }
    dispatch(word, hasParam, int(value));
}

void Reader::pushGroup()
{
    if (m_stack.size() > size_t(maxGroupDepth)) {
        ++m_overflowDepth;
        return;
    }
    GroupState next = state();
    next.starred = false;
    next.ownsDestination = false;
    m_stack.push_back(std::move(next));
}

bool Reader::popGroup()
{
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return true;
    }
    if (m_stack.size() <= 1)
        return false; // a closing brace without its opening one
    if (m_stack.size() == 2)
        finishText(); // the last paragraph keeps the formats of the document group
    GroupState closed = std::move(m_stack.back());
    m_stack.pop_back();
    if (closed.ownsDestination)
        endDestination(closed);
    else if (closed.dest == Destination::FontTable)
        addFont();             // a font entry group without its semicolon
    return m_stack.size() > 1; // the document group closed: the rest is not RTF
}

void Reader::endDestination(const GroupState &closed)
{
    switch (closed.dest) {
    case Destination::FieldInstruction:
        m_fieldLink = hyperlinkTarget(m_fieldInstruction);
        break;
    case Destination::Footnote:
        insertFootnoteMark();
        break;
    case Destination::FontTable:
        addFont();
        break;
    case Destination::Picture:
        if (state().dest == Destination::Shape) {
            // A floating picture: shown where it is anchored, in the line.
            flushRun();
            m_shapeHadPicture = insertPicture(m_picture);
        } else if (state().dest == Destination::Text) {
            insertPicture(m_picture);
        }
        m_picture = PictureData{};
        break;
    default:
        break;
    }
}

void Reader::dispatch(std::string_view word, bool hasParam, int param)
{
    GroupState &s = state();
    const auto &table = keywords();
    const auto found = table.find(word);
    if (found == table.end()) {
        if (s.starred && !s.ownsDestination) {
            s.dest = Destination::Skip;
            s.ownsDestination = true;
        }
        return;
    }
    const Kw kw = found->second.kw;
    const bool on = !hasParam || param != 0;

    if (kw == Kw::Bin) {
        // Binary data is skipped wherever it stands, or it would be read as RTF.
        const qsizetype length = std::clamp<qsizetype>(param, 0, m_size - m_pos);
        if (s.dest == Destination::Picture && m_picture.bytes.size() + length <= maxPictureBytes)
            m_picture.bytes.append(m_data + m_pos, length);
        m_pos += length;
        return;
    }
    if (s.dest == Destination::Skip)
        return;
    if (s.dest == Destination::Upr) {
        if (kw == Kw::Ud)
            s.dest = Destination::Text;
        return;
    }

    const auto beginDestination = [&](Destination d) {
        if (s.dest == Destination::Skip)
            return;
        s.dest = d;
        s.ownsDestination = true;
    };

    switch (kw) {
    case Kw::Ansi:
        setCodePage(1252);
        break;
    case Kw::Mac:
        setCodePage(10000);
        break;
    case Kw::Pc:
        setCodePage(437);
        break;
    case Kw::Pca:
        setCodePage(850);
        break;
    case Kw::Ansicpg:
        if (hasParam)
            setCodePage(param);
        break;
    case Kw::Deff:
        m_defaultFont = param;
        break;
    case Kw::Deftab:
        if (param > 0)
            m_defaultTab = std::clamp(param, 20, 31680);
        break;
    case Kw::Uc:
        s.uc = std::clamp(param, 0, 10);
        break;
    case Kw::PaperW:
        if (param > 0)
            m_page.pageWidth = param;
        break;
    case Kw::PaperH:
        if (param > 0)
            m_page.pageHeight = param;
        break;
    case Kw::MargL:
        m_page.marginLeft = std::max(0, param);
        break;
    case Kw::MargR:
        m_page.marginRight = std::max(0, param);
        break;
    case Kw::MargT:
        m_page.marginTop = std::max(0, param);
        break;
    case Kw::MargB:
        m_page.marginBottom = std::max(0, param);
        break;
    case Kw::Landscape:
        m_landscape = true;
        break;
    case Kw::FontTable:
        beginDestination(Destination::FontTable);
        m_pendingFontName.clear();
        break;
    case Kw::ColorTable:
        beginDestination(Destination::ColorTable);
        m_colors.clear();
        m_red = m_green = m_blue = -1;
        break;
    case Kw::Field:
        m_fieldLink.clear();
        break;
    case Kw::Footnote:
        if (s.dest == Destination::Text) {
            flushRun();
            m_footnoteText.clear();
            beginDestination(Destination::Footnote);
        } else {
            beginDestination(Destination::Skip);
        }
        break;
    case Kw::Trowd:
        m_rowEdges.clear();
        m_rowCells.clear();
        m_nextCell = CellProps();
        m_rowBorders = false;
        break;
    case Kw::Cellx:
        if (m_rowEdges.size() < size_t(maxTableColumns)) {
            m_rowEdges.push_back(std::clamp(param, 0, 31680));
            m_rowCells.push_back(m_nextCell);
        }
        m_nextCell = CellProps();
        break;
    case Kw::CellMergeFirst:
        m_nextCell.merged = false;
        break;
    case Kw::CellMerged:
        m_nextCell.merged = true;
        break;
    case Kw::CellTop:
        m_nextCell.align = QTextCharFormat::AlignTop;
        break;
    case Kw::CellMiddle:
        m_nextCell.align = QTextCharFormat::AlignMiddle;
        break;
    case Kw::CellBottom:
        m_nextCell.align = QTextCharFormat::AlignBottom;
        break;
    case Kw::Intbl:
        s.para.inTable = true;
        break;
    case Kw::CellBorder:
        m_rowBorders = true;
        break;
    case Kw::FldInst:
        m_fieldInstruction.clear();
        beginDestination(Destination::FieldInstruction);
        break;
    case Kw::FldRslt:
        // The result is shown; a hyperlink's result is its link text.
        if (!m_fieldLink.isEmpty()) {
            m_links.push_back(m_fieldLink);
            state().ch.link = int(m_links.size() - 1);
        }
        break;
    case Kw::SkipDest:
    case Kw::NonShpPict:
        beginDestination(Destination::Skip);
        break;
    case Kw::ShpPict:
        s.starred = false; // the PNG form of a picture: read it
        break;
    case Kw::ShpInst:
        if (s.dest == Destination::Text) {
            m_shapeHadPicture = false;
            beginDestination(Destination::Shape);
        }
        break;
    case Kw::ShpRslt:
        if (m_shapeHadPicture) // the same picture again, drawn for older readers
            beginDestination(Destination::Skip);
        m_shapeHadPicture = false;
        break;
    case Kw::Pict:
        if (s.dest == Destination::Text || s.dest == Destination::Shape) {
            flushRun();
            m_picture = PictureData{};
            beginDestination(Destination::Picture);
        } else {
            beginDestination(Destination::Skip);
        }
        break;
    case Kw::F:
        if (s.dest == Destination::FontTable) {
            addFont();
            m_pendingFont = param;
            m_pendingCharset = 0;
        } else {
            s.ch.font = param;
        }
        break;
    case Kw::FCharset:
        if (s.dest == Destination::FontTable)
            m_pendingCharset = param;
        break;
    case Kw::Red:
        m_red = std::clamp(param, 0, 255);
        break;
    case Kw::Green:
        m_green = std::clamp(param, 0, 255);
        break;
    case Kw::Blue:
        m_blue = std::clamp(param, 0, 255);
        break;
    case Kw::Plain: {
        const int link = s.ch.link; // a field's result stays its link
        s.ch = CharProps{};
        s.ch.link = link;
        break;
    }
    case Kw::B:
        s.ch.bold = on;
        break;
    case Kw::I:
        s.ch.italic = on;
        break;
    case Kw::Ul:
        s.ch.underline = on;
        break;
    case Kw::UlNone:
        s.ch.underline = false;
        break;
    case Kw::Strike:
        s.ch.strike = on;
        break;
    case Kw::Sub:
        s.ch.valign = on ? 1 : 0;
        break;
    case Kw::Super:
        s.ch.valign = on ? 2 : 0;
        break;
    case Kw::NoSuperSub:
        s.ch.valign = 0;
        break;
    case Kw::Up:
        s.ch.valign = hasParam && param == 0 ? 0 : 2;
        break;
    case Kw::Dn:
        s.ch.valign = hasParam && param == 0 ? 0 : 1;
        break;
    case Kw::Background:
        s.ch.background = std::clamp(param, 0, 65535);
        break;
    case Kw::Caps:
        s.ch.caps = on ? 1 : 0;
        break;
    case Kw::SmallCaps:
        s.ch.caps = on ? 2 : 0;
        break;
    case Kw::Upr:
        if (s.dest == Destination::Text)
            beginDestination(Destination::Upr);
        break;
    case Kw::Ud:
        break;
    case Kw::Fs:
        if (hasParam && param > 0)
            s.ch.halfPoints = std::clamp(param, 2, 3276);
        break;
    case Kw::Cf:
        s.ch.color = std::clamp(param, 0, 65535);
        break;
    case Kw::V:
        s.ch.hidden = on;
        break;
    case Kw::Par:
        if (s.dest == Destination::Text)
            endParagraph();
        else if (s.dest == Destination::Footnote)
            emitChar(u' ');
        break;
    case Kw::Row:
        if (s.dest != Destination::Text)
            break;
        if (m_inTable) {
            flushRun();
            m_rowEnded = true;
        } else {
            endParagraph();
        }
        break;
    case Kw::Page:
    case Kw::Sect:
        // A break, not a paragraph: it ends a paragraph only where text
        // stands before it in the same paragraph.
        if (s.dest != Destination::Text)
            break;
        if (!paragraphEmpty())
            endParagraph();
        if (kw == Kw::Page)
            m_pageBreakNext = true;
        break;
    case Kw::PageBreakBefore:
        s.para.pageBreakBefore = on;
        break;
    case Kw::Sl:
        s.para.lineSpacing = std::clamp(param, -31680, 31680);
        break;
    case Kw::SlMult:
        s.para.lineMultiple = on;
        break;
    case Kw::Pard:
        s.para = ParaProps{};
        break;
    case Kw::Ql:
        s.para.align = Qt::AlignLeft;
        break;
    case Kw::Qr:
        s.para.align = Qt::AlignRight;
        break;
    case Kw::Qc:
        s.para.align = Qt::AlignHCenter;
        break;
    case Kw::Qj:
        s.para.align = Qt::AlignJustify;
        break;
    case Kw::Li:
        s.para.leftIndent = clampTwips(param);
        break;
    case Kw::Ri:
        s.para.rightIndent = clampTwips(param);
        break;
    case Kw::Fi:
        s.para.firstIndent = clampTwips(param);
        break;
    case Kw::Sb:
        s.para.spaceBefore = std::clamp(param, 0, 31680);
        break;
    case Kw::Sa:
        s.para.spaceAfter = std::clamp(param, 0, 31680);
        break;
    case Kw::Tx:
        if (s.para.tabs.size() < size_t(maxTabStops))
            s.para.tabs.push_back({std::clamp(param, 0, 31680), s.para.nextTabType});
        s.para.nextTabType = QTextOption::LeftTab;
        break;
    case Kw::Tqr:
        s.para.nextTabType = QTextOption::RightTab;
        break;
    case Kw::Tqc:
        s.para.nextTabType = QTextOption::CenterTab;
        break;
    case Kw::Tqdec:
        s.para.nextTabType = QTextOption::DelimiterTab;
        break;
    case Kw::Tab:
    case Kw::Cell:
        if (m_inTable && s.dest == Destination::Text)
            nextCell();
        else
            emitChar(u'\t');
        break;
    case Kw::Line:
        emitChar(0x2028);
        break;
    case Kw::U: {
        const int code = param < 0 ? param + 65536 : param;
        if (code > 0 && code < 65536)
            emitChar(char16_t(code));
        m_skipChars = s.uc;
        break;
    }
    case Kw::Char:
        emitChar(found->second.ch);
        break;
    case Kw::PngBlip:
        m_picture.png = true;
        break;
    case Kw::JpegBlip:
        m_picture.jpeg = true;
        break;
    case Kw::PicWGoal:
        m_picture.wGoal = std::clamp(param, 0, 31680);
        break;
    case Kw::PicHGoal:
        m_picture.hGoal = std::clamp(param, 0, 31680);
        break;
    case Kw::PicScaleX:
        m_picture.scaleX = std::clamp(param, 1, 1000);
        break;
    case Kw::PicScaleY:
        m_picture.scaleY = std::clamp(param, 1, 1000);
        break;
    case Kw::PicW:
        m_picture.w = std::clamp(param, 0, maxPictureSide);
        break;
    case Kw::PicH:
        m_picture.h = std::clamp(param, 0, maxPictureSide);
        break;
    case Kw::Bin:
        break;
    }
}

void Reader::emitChar(char16_t ch)
{
    if (!isTextCharacter(ch))
        return;
    GroupState &s = state();
    switch (s.dest) {
    case Destination::Text:
        if (s.ch.hidden)
            return;
        if (!(s.ch == m_runProps)) {
            flushRun();
            m_runProps = s.ch;
        }
        ensureBlock();
        m_run.append(QChar(ch));
        return;
    case Destination::FontTable:
        if (ch == u';') {
            addFont();
        } else if (m_pendingFontName.size() < maxFontNameLength) {
            m_pendingFontName.append(QChar(ch));
        }
        return;
    case Destination::ColorTable:
        if (ch == u';') {
            if (m_red < 0 && m_green < 0 && m_blue < 0)
                m_colors.emplace_back(); // "automatic"
            else
                m_colors.emplace_back(std::max(0, m_red), std::max(0, m_green), std::max(0, m_blue));
            m_red = m_green = m_blue = -1;
        }
        return;
    case Destination::Footnote:
        if (m_footnoteText.size() < maxFootnoteLength)
            m_footnoteText.append(QChar(ch));
        return;
    case Destination::FieldInstruction:
        if (m_fieldInstruction.size() < maxFieldInstructionLength)
            m_fieldInstruction.append(QChar(ch));
        return;
    case Destination::Skip:
    case Destination::Picture:
    case Destination::Shape:
    case Destination::Upr:
        return;
    }
}

QTextCharFormat Reader::charFormat(const CharProps &props)
{
    const auto cached = m_formats.find(props);
    if (cached != m_formats.end())
        return cached->second;
    QTextCharFormat format;
    auto font = m_fonts.constFind(props.font >= 0 ? props.font : m_defaultFont);
    if (font == m_fonts.constEnd())
        font = m_fonts.constFind(m_defaultFont);
    if (font != m_fonts.constEnd())
        format.setFontFamilies(QStringList{font->name});
    format.setFontPointSize(props.halfPoints / 2.0);
    if (props.bold)
        format.setFontWeight(QFont::Bold);
    if (props.italic)
        format.setFontItalic(true);
    if (props.underline)
        format.setFontUnderline(true);
    if (props.strike)
        format.setFontStrikeOut(true);
    if (props.valign == 1)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (props.valign == 2)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (props.color > 0 && size_t(props.color) < m_colors.size() && m_colors[size_t(props.color)].isValid())
        format.setForeground(m_colors[size_t(props.color)]);
    if (props.background > 0 && size_t(props.background) < m_colors.size()
        && m_colors[size_t(props.background)].isValid())
        format.setBackground(m_colors[size_t(props.background)]);
    if (props.link >= 0 && size_t(props.link) < m_links.size()) {
        format.setAnchor(true);
        format.setAnchorHref(m_links[size_t(props.link)]);
    }
    if (props.caps == 1)
        format.setFontCapitalization(QFont::AllUppercase);
    else if (props.caps == 2)
        format.setFontCapitalization(QFont::SmallCaps);
    m_formats.emplace(props, format);
    return format;
}

void Reader::flushRun()
{
    if (m_run.isEmpty())
        return;
    if (m_plain)
        m_plain->insertText(m_run);
    else
        m_cursor.insertText(m_run, charFormat(m_runProps));
    m_run.clear();
}

void Reader::ensureBlock()
{
    syncTable();
    if (!m_blockPending)
        return;
    m_blockPending = false;
    if (m_plain)
        m_plain->insertBlock();
    else
        m_cursor.insertBlock();
    if (m_pageBreakNext) {
        m_breakThisBlock = true;
        m_pageBreakNext = false;
    }
}

bool Reader::paragraphEmpty() const
{
    return m_blockPending || (m_run.isEmpty() && (m_plain ? m_plain->blockEmpty() : m_cursor.block().length() <= 1));
}

void Reader::endParagraph()
{
    flushRun();
    ensureBlock();
    applyParagraphFormat();
    m_blockPending = true;
}

void Reader::finishText()
{
    if (m_textFinished)
        return;
    m_textFinished = true;
    flushRun();
    if (m_inTable) {
        applyParagraphFormat();
        leaveTable();
    }
    if (!m_footnotes.isEmpty()) {
        if (!m_blockPending)
            applyParagraphFormat();
        writeFootnotes();
        return;
    }
    if (m_inTable)
        return;
    if (!m_blockPending)
        applyParagraphFormat();
}

void Reader::applyParagraphFormat()
{
    if (m_plain)
        return;
    const ParaProps &para = state().para;
    // The first paragraph starts the first page anyway.
    const bool pageBreak = (para.pageBreakBefore || m_breakThisBlock) && m_cursor.block().position() > 0;
    if (!m_firstBlock && para == m_appliedPara && !pageBreak && !m_appliedBreak)
        return; // a new block inherits its predecessor's format
    m_firstBlock = false;
    m_appliedPara = para;
    m_appliedBreak = pageBreak;
    m_breakThisBlock = false;
    QTextBlockFormat format;
    format.setAlignment(para.align);
    format.setLeftMargin(twipsToDocumentUnits(para.leftIndent));
    format.setRightMargin(twipsToDocumentUnits(para.rightIndent));
    format.setTextIndent(twipsToDocumentUnits(para.firstIndent));
    format.setTopMargin(twipsToDocumentUnits(para.spaceBefore));
    format.setBottomMargin(twipsToDocumentUnits(para.spaceAfter));
    if (pageBreak)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (para.lineSpacing != 0 && para.lineMultiple)
        format.setLineHeight(std::abs(para.lineSpacing) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (para.lineSpacing > 0)
        format.setLineHeight(twipsToDocumentUnits(para.lineSpacing), QTextBlockFormat::MinimumHeight);
    else if (para.lineSpacing < 0)
        format.setLineHeight(twipsToDocumentUnits(-para.lineSpacing), QTextBlockFormat::FixedHeight);
    // RTF measures tab stops from the margin, the layout from the start of
    // the line; a paragraph's tabs are nearly always used on its first line.
    const int lineStart = para.leftIndent + para.firstIndent;
    std::vector<TabStop> tabs = para.tabs;
    if (para.firstIndent < 0 && std::none_of(tabs.begin(), tabs.end(), [&](const TabStop &t) {
            return t.position > lineStart && t.position <= para.leftIndent;
        }))
        tabs.push_back({para.leftIndent, QTextOption::LeftTab}); // a hanging indent is a tab stop too
    if (!tabs.empty()) {
        std::stable_sort(tabs.begin(), tabs.end(),
                         [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
        QList<QTextOption::Tab> list;
        for (const TabStop &tab : tabs) {
            QTextOption::Tab t(twipsToDocumentUnits(tab.position - lineStart), tab.type);
            if (tab.type == QTextOption::DelimiterTab)
                t.delimiter = QLatin1Char(',');
            list.append(t);
        }
        format.setTabPositions(list);
    }
    m_cursor.setBlockFormat(format);
}

// Text of a paragraph marked \intbl goes into a table: the first such text
// begins it, the first after \row begins the next row, the first without
// \intbl ends the table.
void Reader::syncTable()
{
    if (state().dest != Destination::Text)
        return;
    const bool inTable = state().para.inTable;
    if (inTable && (!m_inTable || m_rowEnded))
        startRow();
    else if (!inTable && m_inTable && m_rowEnded)
        leaveTable();
}

void Reader::startRow()
{
    flushRun();
    std::vector<int> edges = m_rowEdges.empty() ? m_tableEdges : m_rowEdges;
    if (edges.empty())
        edges.push_back(m_page.textWidth());
    if (!m_inTable) {
        m_blockPending = false; // the table follows the paragraph before it
        m_tableEdges = edges;
        m_inTable = true;
        m_tableRow = 0;
    } else {
        ++m_tableRow;
    }
    if (m_plain && m_tableRow == 0) {
        m_plain->insertTable(int(edges.size()));
    } else if (m_plain) {
        m_plain->appendRow();
        if (int(edges.size()) > m_plain->columns() && edges.size() > m_tableEdges.size())
            m_plain->appendColumns(int(edges.size()) - m_plain->columns());
    } else if (m_tableRow == 0) {
        QTextTableFormat format;
        format.setCellPadding(twipsToDocumentUnits(108) / 2);
        format.setCellSpacing(0);
        format.setBorderCollapse(true);
        format.setBorder(m_rowBorders ? 1 : 0);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(Qt::black));
        format.setAlignment(Qt::AlignLeft);
        QList<QTextLength> widths;
        int left = 0;
        for (const int edge : edges) {
            widths << QTextLength(QTextLength::FixedLength, twipsToDocumentUnits(std::max(edge - left, 1)));
            left = std::max(left, edge);
        }
        format.setColumnWidthConstraints(widths);
        m_table = m_cursor.insertTable(1, int(edges.size()), format);
    } else {
        m_table->appendRows(1);
        if (int(edges.size()) > m_table->columns() && edges.size() > m_tableEdges.size())
            m_table->appendColumns(int(edges.size()) - m_table->columns());
    }
    // A row with fewer cells than the grid (merged in LibreOffice) spans
    // the grid's columns up to each of its edges.
    m_rowSpans.clear();
    int column = 0;
    const int columns = tableColumns();
    for (size_t i = 0; i < edges.size() && column < columns; ++i) {
        int span = 1;
        while (column + span < columns && size_t(column + span) <= m_tableEdges.size()
               && m_tableEdges[size_t(column + span - 1)] < edges[i] - edgeTolerance)
            ++span;
        if (i + 1 == edges.size())
            span = columns - column;
        if (span > 1 && m_plain)
            m_plain->mergeCells(m_tableRow, column, span);
        else if (span > 1)
            m_table->mergeCells(m_tableRow, column, 1, span);
        m_rowSpans.push_back(span);
        column += span;
    }
    if (!m_rowEdges.empty())
        mergeDown(edges);
    m_tableColumn = 0;
    m_rowCell = 0;
    m_rowEnded = false;
    enterCell(0);
}

// A cell marked as continuing the one above joins it when both cover the
// same columns; a cell's vertical alignment goes to the cell.
void Reader::mergeDown(const std::vector<int> &edges)
{
    if (m_plain) {
        // Plain text keeps only the first row's text of a merged-down cell.
        int column = 0;
        for (size_t i = 0; i < m_rowSpans.size() && i < m_rowCells.size() && i < edges.size(); ++i) {
            if (m_rowCells[i].merged && m_tableRow > 0)
                m_plain->coverCells(m_tableRow, column, m_rowSpans[i]);
            column += m_rowSpans[i];
        }
        return;
    }
    int column = 0;
    for (size_t i = 0; i < m_rowSpans.size() && i < m_rowCells.size() && i < edges.size(); ++i) {
        const int span = m_rowSpans[i];
        const CellProps &props = m_rowCells[i];
        const QTextTableCell above = m_tableRow > 0 ? m_table->cellAt(m_tableRow - 1, column) : QTextTableCell();
        if (props.merged && above.isValid() && above.column() == column && above.columnSpan() == span) {
            m_table->mergeCells(above.row(), column, m_tableRow - above.row() + 1, span);
        } else if (props.align != QTextCharFormat::AlignNormal) {
            QTextTableCell cell = m_table->cellAt(m_tableRow, column);
            QTextCharFormat format = cell.format();
            format.setVerticalAlignment(props.align);
            cell.setFormat(format);
        }
        column += span;
    }
}

// The cursor goes to the cell at the column of the row being filled. A
// place that a cell from above covers keeps its text, empty as written,
// apart from the document.
void Reader::enterCell(int column)
{
    m_blockPending = false;
    m_firstBlock = true;
    if (m_plain) {
        m_plain->moveToCell(m_tableRow, column);
        return;
    }
    const QTextTableCell cell = m_table->cellAt(m_tableRow, column);
    if (cell.row() == m_tableRow) {
        m_cursor = cell.firstCursorPosition();
    } else {
        if (!m_covered)
            m_covered = std::make_unique<QTextDocument>();
        m_cursor = QTextCursor(m_covered.get());
        m_cursor.movePosition(QTextCursor::End);
    }
}

void Reader::nextCell()
{
    ensureBlock();
    flushRun();
    applyParagraphFormat();
    const int span = size_t(m_rowCell) < m_rowSpans.size() ? m_rowSpans[size_t(m_rowCell)] : 1;
    if (m_tableColumn + span >= tableColumns())
        return; // more cells than the row defines: the rest stays in the last
    m_tableColumn += span;
    ++m_rowCell;
    enterCell(m_tableColumn);
}

void Reader::leaveTable()
{
    flushRun();
    if (m_plain) {
        m_plain->leaveTable();
    } else {
        m_cursor = m_table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
    }
    m_table = nullptr;
    m_inTable = false;
    m_rowEnded = false;
    m_blockPending = false;
    m_firstBlock = true;
}

void Reader::insertFootnoteMark()
{
    QString text = m_footnoteText.simplified();
    m_footnoteText.clear();
    if (text.isEmpty() || m_footnotes.size() >= maxFootnotes)
        return;
    // The note's own number (\chftn) is no text of it.
    m_footnotes << text;
    flushRun();
    ensureBlock();
    if (m_plain) {
        m_plain->insertText(QString::number(m_footnotes.size()));
        return;
    }
    QTextCharFormat format = charFormat(state().ch);
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    format.setProperty(footnoteMarkProperty, text);
    m_cursor.insertText(QString::number(m_footnotes.size()), format);
}

// The notes, numbered, after the text: each a paragraph of its own that
// the RTF writer knows as a note and writes back as \footnote.
void Reader::writeFootnotes()
{
    if (m_plain) {
        for (qsizetype i = 0; i < m_footnotes.size(); ++i) {
            m_plain->insertBlock();
            m_plain->insertText(QString::number(i + 1) + QLatin1Char(' ') + m_footnotes[i]);
        }
        return;
    }
    const QTextCharFormat text = charFormat(CharProps{});
    QTextCharFormat number = text;
    number.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    QTextBlockFormat block;
    block.setProperty(footnoteBlockProperty, true);
    QTextBlockFormat first = block;
    first.setTopMargin(twipsToDocumentUnits(240));
    for (qsizetype i = 0; i < m_footnotes.size(); ++i) {
        m_cursor.insertBlock(i == 0 ? first : block, text);
        m_cursor.insertText(QString::number(i + 1), number);
        m_cursor.insertText(QLatin1Char(' ') + m_footnotes[i], text);
    }
}

bool Reader::insertPicture(const PictureData &picture)
{
    if (!picture.png && !picture.jpeg) {
        ++m_report.picturesSkipped;
        return false;
    }
    QByteArray bytes = picture.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.png ? "png" : "jpeg");
    const QSize size = reader.size();
    const bool sizeSound = size.isValid() && size.width() <= maxPictureSide && size.height() <= maxPictureSide;
    if (m_plain && sizeSound) {
        // The text needs no picture: a sound header stands for the whole.
        ensureBlock();
        m_plain->insertObject();
        return true;
    }
    QImage image;
    if (sizeSound)
        image = reader.read();
    if (image.isNull()) {
        ++m_report.picturesSkipped;
        return false;
    }
    ensureBlock();
    // The picture travels with its name into every copy of the text.
    const QString name = embeddedPictureName(picture.bytes, picture.png ? "image/png" : "image/jpeg");
    m_document->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    // Size on the page: the goal in twips, else the bitmap at 96 dpi.
    double width = picture.wGoal > 0 ? twipsToDocumentUnits(picture.wGoal) : image.width();
    double height = picture.hGoal > 0 ? twipsToDocumentUnits(picture.hGoal) : image.height();
    width = width * picture.scaleX / 100.0;
    height = height * picture.scaleY / 100.0;
    format.setWidth(width);
    format.setHeight(height);
    m_cursor.insertImage(format);
    return true;
}

} // namespace

RtfReadReport readRtf(const QByteArray &rtf, QTextDocument &document)
{
    Reader reader(rtf, &document, nullptr);
    return reader.run();
}

QString rtfPlainText(const QByteArray &rtf)
{
    PlainText text;
    Reader reader(rtf, nullptr, &text);
    reader.run();
    return text.finish();
}

} // namespace richtext
