#pragma once
// The RTF reader's parts, shared by its units: the tokenizer (RtfReader.cpp),
// the keyword table (RtfKeywords.cpp), the destinations (RtfDestinations.cpp),
// the tables (RtfTables.cpp) and the document builder (RtfDocumentBuilder.cpp).
// Not for use outside the reader.

#include "CharProps.h"
#include "PageLayout.h"
#include "RtfReader.h"
#include "common/CodePages.h"

#include <QColor>
#include <QHash>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextOption>
#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTextDocument;
class QTextTable;

namespace richtext::rtfreader {

class PlainText;

// Bounds against hostile input.
inline constexpr int maxGroupDepth = 256;
inline constexpr int maxKeywordLength = 32;
inline constexpr int maxTabStops = 64;
inline constexpr int maxFontNameLength = 256;
inline constexpr qsizetype maxPictureBytes = 32 * 1024 * 1024;
inline constexpr int maxPictureSide = 10000;
inline constexpr qsizetype maxFieldInstructionLength = 4096;
inline constexpr int maxTableColumns = 64;
inline constexpr qsizetype maxFootnoteLength = 64 * 1024;
inline constexpr int maxFootnotes = 10000;
inline constexpr int edgeTolerance = 30; // twips: edges written by different rows of one grid

// Shape: a drawing object's properties; only a picture in it is read.
// Upr: the ANSI half of \upr, skipped for its Unicode half \ud.
enum class Destination { Text, Skip, FontTable, ColorTable, Picture, Shape, Upr, FieldInstruction, Footnote };

// The control words the reader knows, grouped as their handlers take them.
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
    Upr,
    Ud,
    Footnote,
    Field,
    FldInst,
    FldRslt,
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
    // paragraphs and special characters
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
    Line,
    U,
    Char,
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
    Tab,
    Cell,
    Row,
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

// One control word as read, with its parameter.
struct ControlWord {
    Kw kw;
    char16_t ch; // the character of Kw::Char
    bool hasParam;
    int param;
    // A toggle's state: on without a parameter or with any but 0.
    bool on() const { return !hasParam || param != 0; }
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

struct PictureData {
    QByteArray bytes;
    bool png = false;
    bool jpeg = false;
    int wGoal = 0, hGoal = 0, w = 0, h = 0;
    int scaleX = 100, scaleY = 100;
    int pendingNibble = -1;
};

// Control characters and the document's own markers have no place in text.
inline bool isTextCharacter(char16_t ch)
{
    if (ch < 0x20)
        return ch == u'\t';
    return ch != 0xFDD0 && ch != 0xFDD1 && ch != 0xFFFC && ch != 0xFFFE && ch != 0xFFFF;
}

class Reader {
public:
    // Reads into the document, or, without one, only the text into `plain`.
    Reader(const QByteArray &rtf, QTextDocument *document, PlainText *plain);
    ~Reader();

    RtfReadReport run();

    // The keyword handlers, by the part of the document they change.
    using Handler = void (Reader::*)(const ControlWord &word);
    void documentWord(const ControlWord &word);
    void destinationWord(const ControlWord &word);
    void characterWord(const ControlWord &word);
    void paragraphWord(const ControlWord &word);
    void tableWord(const ControlWord &word);
    void pictureWord(const ControlWord &word);

private:
    // tokenizer
    void parseControl();
    void dispatch(std::string_view word, bool hasParam, int param);
    void pushGroup();
    bool popGroup();
    void readPictureDigits();
    void emitByte(unsigned char byte);
    codepages::CodePage &activeCodePage();
    codepages::CodePage &codePage(int number);
    // A font's code page; 0 stands for the document's.
    codepages::CodePage &fontCodePage(int number);
    void setCodePage(int codePage);
    GroupState &state() { return m_stack.back(); }

    // destinations
    void beginDestination(Destination destination);
    void endDestination(const GroupState &closed);
    void emitChar(char16_t ch);
    void addFont();
    bool insertPicture(const PictureData &picture);
    // footnotes: a raised number in the text, the notes at the end
    void insertFootnoteMark();
    void writeFootnotes();

    // document builder
    void flushRun();
    void ensureBlock();
    bool paragraphEmpty() const;
    void endParagraph();
    void finishText();
    void applyParagraphFormat();
    QTextCharFormat charFormat(const CharProps &props);

    // tables: the row being defined, the table being filled
    void syncTable();
    void startRow();
    void nextCell();
    void leaveTable();
    void enterCell(int column);
    void mergeDown(const std::vector<int> &edges);
    int tableColumns() const;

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
    std::unordered_map<int, codepages::CodePage> m_codePages;
    codepages::CodePage *m_activePage = nullptr; // of m_activeFont; nodes of m_codePages stay where they are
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
    int m_tableRow = -1;
    int m_tableColumn = 0;
    std::vector<int> m_rowSpans; // columns each cell of the current row covers
    int m_rowCell = 0;
    bool m_rowEnded = false;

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

} // namespace richtext::rtfreader
