// The RTF reader's document builder: runs of text in their character
// format, paragraphs in theirs, the page layout, and the same text for the
// plain-text mode.

#include "RtfPlainText.h"
#include "RtfReaderCore.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <cstdlib>

namespace richtext::rtfreader {

namespace {

// +-22 inch
int clampTwips(int value)
{
    return std::clamp(value, -31680, 31680);
}

} // namespace

// Code-page and page-layout keywords. These are stored for the whole document, not per group.
void Reader::documentWord(const ControlWord &word)
{
    GroupState &s = state();
    const int param = word.param;
    switch (word.kw) {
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
        // \ansicpg without a number leaves the current code page as it is.
        if (word.hasParam)
            setCodePage(param);
        break;
    case Kw::Deff:
        m_defaultFont = param;
        break;
    case Kw::Deftab:
        // A tab width of 0 or less is ignored; anything else is kept between 20 and 31680 twips.
        if (param > 0)
            m_defaultTab = std::clamp(param, 20, 31680);
        break;
    case Kw::Uc:
        s.uc = std::clamp(param, 0, 10);
        break;
    case Kw::PaperW:
        // A paper size of 0 or less is ignored, while negative margins become 0.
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
    default:
        break;
    }
}

void Reader::characterWord(const ControlWord &word)
{
    CharProps &ch = state().ch;
    const int param = word.param;
    const bool on = word.on();
    switch (word.kw) {
    case Kw::Plain: {
        // Without this, \plain inside a hyperlink's result would drop the link from the text that
        // follows.
        const int link = ch.link; // a field's result stays its link
        ch = CharProps{};
        ch.link = link;
        break;
    }
    case Kw::B:
        ch.bold = on;
        break;
    case Kw::I:
        ch.italic = on;
        break;
    case Kw::Ul:
        ch.underline = on;
        break;
    case Kw::UlNone:
        ch.underline = false;
        break;
    case Kw::Strike:
        ch.strike = on;
        break;
    case Kw::Sub:
        // valign 0 means normal, 1 subscript and 2 superscript, as charFormat maps them. Turning
        // either one off returns the text to normal.
        ch.valign = on ? 1 : 0;
        break;
    case Kw::Super:
        ch.valign = on ? 2 : 0;
        break;
    case Kw::NoSuperSub:
        ch.valign = 0;
        break;
    case Kw::Up:
        ch.valign = word.hasParam && param == 0 ? 0 : 2;
        break;
    case Kw::Dn:
        ch.valign = word.hasParam && param == 0 ? 0 : 1;
        break;
    case Kw::Background:
        // Colour indexes point into the colour table; charFormat ignores index 0, indexes beyond
        // the table and automatic entries.
        ch.background = std::clamp(param, 0, 65535);
        break;
    case Kw::Caps:
        ch.caps = on ? 1 : 0;
        break;
    case Kw::SmallCaps:
        ch.caps = on ? 2 : 0;
        break;
    case Kw::Fs:
        // Sizes are in half-points, so \fs24 gives 12 points. A missing or non-positive value
        // leaves the size unchanged.
        if (word.hasParam && param > 0)
            ch.halfPoints = std::clamp(param, 2, 3276);
        break;
    case Kw::Cf:
        ch.color = std::clamp(param, 0, 65535);
        break;
    case Kw::V:
        ch.hidden = on;
        break;
    default:
        break;
    }
}

void Reader::paragraphWord(const ControlWord &word)
{
    GroupState &s = state();
    ParaProps &para = s.para;
    const int param = word.param;
    switch (word.kw) {
    case Kw::Par:
        // In a footnote, \par becomes a space, which insertFootnoteMark later collapses.
        if (s.dest == Destination::Text)
            endParagraph();
        else if (s.dest == Destination::Footnote)
            emitChar(u' ');
        break;
    case Kw::Page:
    case Kw::Sect:
        // A break, not a paragraph: it ends a paragraph only where text
        // stands before it in the same paragraph.
        if (s.dest != Destination::Text)
            break;
        // The page break is not applied here. ensureBlock hands it to the next block that is
        // opened, and applyParagraphFormat then applies it.
        if (!paragraphEmpty())
            endParagraph();
        if (word.kw == Kw::Page)
            m_pageBreakNext = true;
        break;
    case Kw::PageBreakBefore:
        para.pageBreakBefore = word.on();
        break;
    case Kw::Sl:
        // A positive value is a minimum line height, a negative one an exact height, and with
        // \slmult1 it is a multiple of 240 twips (see applyParagraphFormat).
        para.lineSpacing = std::clamp(param, -31680, 31680);
        break;
    case Kw::SlMult:
        para.lineMultiple = word.on();
        break;
    case Kw::Pard:
        // \pard also clears the tab stops and the pending tab type.
        para = ParaProps{};
        break;
    case Kw::Ql:
        para.align = Qt::AlignLeft;
        break;
    case Kw::Qr:
        para.align = Qt::AlignRight;
        break;
    case Kw::Qc:
        para.align = Qt::AlignHCenter;
        break;
    case Kw::Qj:
        para.align = Qt::AlignJustify;
        break;
    case Kw::Li:
        para.leftIndent = clampTwips(param);
        break;
    case Kw::Ri:
        para.rightIndent = clampTwips(param);
        break;
    case Kw::Fi:
        para.firstIndent = clampTwips(param);
        break;
    case Kw::Sb:
        para.spaceBefore = std::clamp(param, 0, 31680);
        break;
    case Kw::Sa:
        para.spaceAfter = std::clamp(param, 0, 31680);
        break;
    case Kw::Tx:
        // The stop takes its type from a preceding \tqr, \tqc or \tqdec, after which the type
        // returns to left. Stops past maxTabStops are dropped, but the type is still reset.
        if (para.tabs.size() < size_t(maxTabStops))
            para.tabs.push_back({std::clamp(param, 0, 31680), para.nextTabType});
        para.nextTabType = QTextOption::LeftTab;
        break;
    case Kw::Tqr:
        para.nextTabType = QTextOption::RightTab;
        break;
    case Kw::Tqc:
        para.nextTabType = QTextOption::CenterTab;
        break;
    case Kw::Tqdec:
        para.nextTabType = QTextOption::DelimiterTab;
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
        emitChar(word.ch);
        break;
    default:
        break;
    }
}

QTextCharFormat Reader::charFormat(const CharProps &props)
{
    // Formats are cached by their character properties, so each distinct set of properties is
    // built only once.
    const auto cached = m_formats.find(props);
    if (cached != m_formats.end())
        return cached->second;
    QTextCharFormat format;
    // A font of -1 or an unknown number falls back to \deff. If that font is missing too, the
    // format names no family.
    auto font = m_fonts.constFind(props.font >= 0 ? props.font : m_defaultFont);
    if (font == m_fonts.constEnd())
        font = m_fonts.constFind(m_defaultFont);
    if (font != m_fonts.constEnd())
        format.setFontFamilies(QStringList{font->name});
    // For example, halfPoints 24 gives 12 points.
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
    // The index was set by \fldrslt; an index outside m_links gives no anchor.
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
    // Nothing is inserted for an empty run, so a flush between two format changes adds no empty
    // fragment.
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
    // The table state is brought up to date before any block is opened.
    syncTable();
    if (!m_blockPending)
        return;
    m_blockPending = false;
    if (m_plain)
        m_plain->insertBlock();
    else
        m_cursor.insertBlock();
    if (m_pageBreakNext) {
        // The break moves from "next block" to "this block", so applyParagraphFormat applies it to
        // the block just opened.
        m_breakThisBlock = true;
        m_pageBreakNext = false;
    }
}

bool Reader::paragraphEmpty() const
{
    // A block's length includes its separator, so a length of 1 means no text. A pending block
    // counts as empty.
    return m_blockPending || (m_run.isEmpty() && (m_plain ? m_plain->blockEmpty() : m_cursor.block().length() <= 1));
}

void Reader::endParagraph()
{
    flushRun();
    ensureBlock();
    // The paragraph properties that apply when \par arrives format the block being closed; the
    // next block stays pending.
    applyParagraphFormat();
    m_blockPending = true;
}

void Reader::finishText()
{
    // A second call changes nothing.
    if (m_textFinished)
        return;
    m_textFinished = true;
    flushRun();
    if (m_inTable) {
        // The last cell's paragraph is formatted before the table is left.
        applyParagraphFormat();
        leaveTable();
    }
    if (!m_footnotes.isEmpty()) {
        // The last paragraph of the text is formatted first, unless a \par already did so, and the
        // notes then follow as blocks of their own.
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
    // Unchanged properties are not set again. The first block is always formatted, and so is the
    // block after one with a break, so the break is not carried over.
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
    // With \slmult1, \sl360 gives 360 * 100 / 240 = 150 % line height.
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
    // With a hanging indent (\li720\fi-360) and no stop between 360 and 720, a stop at 720 is
    // added. Text after the first tab then lines up with the following lines.
    if (para.firstIndent < 0 && std::none_of(tabs.begin(), tabs.end(), [&](const TabStop &t) {
            return t.position > lineStart && t.position <= para.leftIndent;
        }))
        tabs.push_back({para.leftIndent, QTextOption::LeftTab}); // a hanging indent is a tab stop too
    if (!tabs.empty()) {
        // Stops come out in ascending order; stable_sort keeps stops at the same position in the
        // order they were given.
        std::stable_sort(tabs.begin(), tabs.end(),
                         [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
        QList<QTextOption::Tab> list;
        for (const TabStop &tab : tabs) {
            // Positions are converted to start from the line: with \li720\fi-360 and \tx1440, the
            // stop lies 1080 twips from the start of the first line.
            QTextOption::Tab t(twipsToDocumentUnits(tab.position - lineStart), tab.type);
            if (tab.type == QTextOption::DelimiterTab)
                t.delimiter = QLatin1Char(',');
            list.append(t);
        }
        format.setTabPositions(list);
    }
    m_cursor.setBlockFormat(format);
}

} // namespace richtext::rtfreader
