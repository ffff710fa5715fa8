// The RTF reader's entry points and its tokenizer: groups, control words and
// their parameters, text bytes in the code page of the current font.

#include "RtfReader.h"

#include "RtfPlainText.h"
#include "RtfReaderCore.h"

#include <QTextDocument>
#include <QTextTable>

namespace richtext {

// Joins the German messages with a space; the result is an empty string when the text was well
// formed and no picture was skipped.
QString RtfReadReport::problem() const
{
    QStringList parts;
    if (!wellFormed)
        parts << QStringLiteral("Der Text ist unvollständig oder beschädigt; es wurde gelesen, was lesbar war.");
    if (picturesSkipped > 0)
        parts << QStringLiteral("%1 Bild(er) konnten nicht gelesen werden und fehlen.").arg(picturesSkipped);
    return parts.join(QLatin1Char(' '));
}

namespace rtfreader {

namespace {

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

} // namespace

// The reader keeps a raw pointer into rtf, so the byte array must outlive it. Either document or
// plain receives the result; the other is null. The code page starts at 1252.
Reader::Reader(const QByteArray &rtf, QTextDocument *document, PlainText *plain)
    : m_data(rtf.constData()),
      m_size(rtf.size()),
      m_document(document),
      m_plain(plain)
{
    setCodePage(1252);
}

Reader::~Reader() = default;

// Clearing m_activePage makes the next activeCodePage call look the page up again.
void Reader::setCodePage(int codePage)
{
    m_documentCodePage = codePage;
    m_activePage = nullptr;
}

// A run of a picture's hex digits, up to the next control word or group.
void Reader::readPictureDigits()
{
    // Grows the byte array by half the digit count, rounded up and capped at maxPictureBytes, then
    // truncates it to what was actually written. Characters that are not hex digits are skipped.
    // An odd digit is kept in pendingNibble until the next run. Example: "4a5" grows the array by
    // 2, writes 0x4A, keeps 5 pending and truncates to 1 byte.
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

// Unknown numbers fall back to 1252. Each decoder is made once and kept in m_codePages.
codepages::CodePage &Reader::codePage(int number)
{
    if (!codepages::known(number))
        number = 1252;
    auto found = m_codePages.find(number);
    if (found == m_codePages.end())
        found = m_codePages.emplace(number, codepages::make(number)).first;
    return found->second;
}

// Bytes are in the code page of the current font's character set, else in
// the document's.
codepages::CodePage &Reader::activeCodePage()
{
    // A negative font means no \f in force, so the document's default font applies.
    const int font = state().ch.font >= 0 ? state().ch.font : m_defaultFont;
    if (m_activePage && font == m_activeFont)
        return *m_activePage;
    const auto entry = m_fonts.constFind(font);
    m_activeFont = font;
    // A font that is not in the table, or that has code page 0, uses the document's code page.
    m_activePage = &fontCodePage(entry != m_fonts.constEnd() ? entry->codePage : 0);
    return *m_activePage;
}

codepages::CodePage &Reader::fontCodePage(int number)
{
    return codePage(number != 0 ? number : m_documentCodePage);
}

// In the font table, a name is decoded with the charset of the entry being read. On double-byte
// pages, a lead byte is held until the next byte arrives.
void Reader::emitByte(unsigned char byte)
{
    if (state().dest == Destination::FontTable) {
        emitChar(fontCodePage(codepages::ofCharset(m_pendingCharset)).single[byte]);
        return;
    }
    codepages::CodePage &page = activeCodePage();
    if (!page.doubleByte) {
        emitChar(page.single[byte]);
        return;
    }
    if (m_leadByte >= 0) {
        const char pair[2] = {char(m_leadByte), char(byte)};
        m_leadByte = -1;
        // The decoder is reset so that each pair is decoded on its own, with no state carried over
        // from earlier pairs.
        page.pairs.resetState();
        const QString s = page.pairs.decode(QByteArrayView(pair, 2));
        if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter) {
            emitChar(s.at(0).unicode());
            return;
        }
        // If the pair does not decode to exactly one character, the lead byte is emitted alone and
        // the second byte is read again as a fresh byte, which may itself be a lead byte.
        emitChar(page.single[uchar(pair[0])]);
        emitByte(byte);
        return;
    }
    if (page.lead[byte])
        m_leadByte = byte;
    else
        emitChar(page.single[byte]);
}

RtfReadReport Reader::run()
{
    if (m_document) {
        m_document->clear();
        m_document->setUndoRedoEnabled(false);
        m_cursor = QTextCursor(m_document);
        m_cursor.beginEditBlock();
    }
    // pushGroup never lets the stack grow beyond maxGroupDepth + 1 states, so this reserve means
    // the vector never reallocates and references to group states stay valid.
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
            // The fast path is taken only for visible text on a single-byte page with no lead byte
            // pending; everything else goes byte by byte through emitByte.
            if (state().dest == Destination::Text && !state().ch.hidden && m_leadByte < 0
                && !activeCodePage().doubleByte) {
                // The common case: a stretch of plain text in one format.
                const codepages::CodePage &page = activeCodePage();
                // A change of character format ends the current run, so each run carries one
                // format.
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
                // Characters that isTextCharacter rejects are dropped, which is why out can fall
                // behind and the run is truncated afterwards.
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

    // Well formed means at least one group, every group closed, no overflow left, and reading
    // stopped because the document group closed.
    if (!sawGroup || m_stack.size() > 1 || m_overflowDepth > 0 || !m_finished)
        m_report.wellFormed = false;
    if (state().dest == Destination::Picture && m_stack.size() > 1)
        ++m_report.picturesSkipped; // the picture never closed

    finishText();
    if (!m_document)
        return m_report;
    m_cursor.endEditBlock();
    m_document->setUndoRedoEnabled(true);

    // The width and height are swapped only when the page is still portrait, so a page that is
    // already landscape stays as it is.
    if (m_landscape && m_page.pageWidth < m_page.pageHeight)
        std::swap(m_page.pageWidth, m_page.pageHeight);
    setPageLayout(*m_document, m_page);
    QTextOption option = m_document->defaultTextOption();
    option.setTabStopDistance(twipsToDocumentUnits(m_defaultTab));
    m_document->setDefaultTextOption(option);
    return m_report;
}

// A backslash followed by a non-letter is a control symbol; one followed by letters is a control
// word with an optional signed parameter and one optional space after it.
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
            // A backslash before a line break counts as \par, and one before a tab counts as \tab.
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
    // Only the first maxKeywordLength letters are looked up, but every letter of the word is
    // consumed.
    const std::string_view word(m_data + wordStart, size_t(std::min<qsizetype>(m_pos - wordStart, maxKeywordLength)));
    bool hasParam = false;
    bool negative = false;
    long long value = 0;
    // A minus sign belongs to the parameter only when a digit follows it.
    if (m_pos < m_size && m_data[m_pos] == '-' && m_pos + 1 < m_size && m_data[m_pos + 1] >= '0'
        && m_data[m_pos + 1] <= '9') {
        negative = true;
        ++m_pos;
    }
    while (m_pos < m_size && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
        hasParam = true;
        // Once the value reaches 100000000000, further digits are read but not added, which keeps
        // long long from overflowing; the clamp below then limits the value to the int range.
        if (value < 100000000000LL)
            value = value * 10 + (m_data[m_pos] - '0');
        ++m_pos;
    }
    if (m_pos < m_size && m_data[m_pos] == ' ')
        ++m_pos;
    value = std::clamp(negative ? -value : value, -2147483647LL, 2147483647LL);

    if (m_skipChars > 0) {
        --m_skipChars;
        // A \bin that counts as a skipped character must still step over its binary data, or that
        // data would be read as RTF.
        if (word == "bin" && hasParam && value > 0)
            m_pos += std::min<qsizetype>(value, m_size - m_pos);
        return;
    }
    dispatch(word, hasParam, int(value));
}

void Reader::pushGroup()
{
    // Past maxGroupDepth, groups are only counted, and popGroup uses up the count before it pops
    // any real state.
    if (m_stack.size() > size_t(maxGroupDepth)) {
        ++m_overflowDepth;
        return;
    }
    // A new group inherits every format and destination, but not the star or ownership of a
    // destination.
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
    // A stack of two means the document group is closing; the text is finished before that group's
    // state is popped.
    if (m_stack.size() == 2)
        finishText(); // the last paragraph keeps the formats of the document group
    GroupState closed = std::move(m_stack.back());
    m_stack.pop_back();
    if (closed.ownsDestination)
        endDestination(closed);
    else if (closed.dest == Destination::FontTable)
        addFont();             // a font entry group without its semicolon
    // The return value is false when the document group has just closed, and run stops there.
    return m_stack.size() > 1; // the document group closed: the rest is not RTF
}

} // namespace rtfreader

// Reads into the given document, which is cleared first; the returned report describes any damage
// or lost pictures.
RtfReadReport readRtf(const QByteArray &rtf, QTextDocument &document)
{
    rtfreader::Reader reader(rtf, &document, nullptr);
    return reader.run();
}

// Runs the same reader with no document, so only the PlainText collects output.
QString rtfPlainText(const QByteArray &rtf)
{
    rtfreader::PlainText text;
    rtfreader::Reader reader(rtf, nullptr, &text);
    reader.run();
    return text.finish();
}

} // namespace richtext
