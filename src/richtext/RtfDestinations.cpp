// The RTF reader's destinations: the font and colour tables, fields and
// their hyperlinks, footnotes, pictures and the drawing objects around them.

#include "RtfPlainText.h"
#include "RtfReaderCore.h"
#include "ResourcePolicy.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace richtext::rtfreader {

namespace {

// The target of a HYPERLINK field instruction (HYPERLINK "url" \o "tip"),
// empty for any other field and for a jump within the document (\l).
QString hyperlinkTarget(const QString &instruction)
{
    // The check is case-insensitive, and only the part after the nine letters of the keyword is
    // looked at. For `HYPERLINK "page.html" \o "tip"` the rest starts with a quote, so the text up
    // to the next quote, page.html, is returned.
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return QString();
    const QString rest = text.mid(9).trimmed();
    // A \l switch names a bookmark in this document, so the field gets no link.
    if (rest.startsWith(QLatin1String("\\l")))
        return QString();
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
        // With no closing quote, mid(1, -1) takes everything after the opening quote.
        return rest.mid(1, end < 0 ? -1 : end - 1).trimmed();
    }
    // An unquoted target ends at the first space: `HYPERLINK page.html \o tip` gives page.html.
    return rest.section(QLatin1Char(' '), 0, 0);
}

// Shape: a drawing object's properties; only a picture in it is read.

} // namespace

void Reader::beginDestination(Destination destination)
{
    // Once a group skips, destinations opened inside it are skipped as well, so nothing nested in
    // skipped content is read.
    GroupState &s = state();
    if (s.dest == Destination::Skip)
        return;
    s.dest = destination;
    // Records that this group set the destination itself, as opposed to inheriting it from the
    // group around it.
    s.ownsDestination = true;
}

void Reader::endDestination(const GroupState &closed)
{
    // `closed` is the group that just ended; the checks against state() below read the group
    // around it.
    switch (closed.dest) {
    case Destination::FieldInstruction:
        // The target is only kept here; it becomes a link when the field's result group opens
        // (\fldrslt).
        m_fieldLink = hyperlinkTarget(m_fieldInstruction);
        break;
    case Destination::Footnote:
        insertFootnoteMark();
        break;
    case Destination::FontTable:
        // A last font entry without a closing ';' is added when the table closes; addFont ignores
        // an empty name, so an entry already added by ';' is not added twice.
        addFont();
        break;
    case Destination::Picture:
        if (state().dest == Destination::Shape) {
            // A floating picture: shown where it is anchored, in the line.
            flushRun();
            // Remembers whether the picture could be shown, so that \shprslt can skip its fallback
            // copy of the same picture.
            m_shapeHadPicture = insertPicture(m_picture);
        } else if (state().dest == Destination::Text) {
            insertPicture(m_picture);
        }
        // Reset so the next \pict starts without this picture's bytes, flags or sizes.
        m_picture = PictureData{};
        break;
    default:
        break;
    }
}

void Reader::destinationWord(const ControlWord &word)
{
    GroupState &s = state();
    const int param = word.param;
    switch (word.kw) {
    case Kw::FontTable:
        beginDestination(Destination::FontTable);
        // A table that opens partway through a font entry starts with no pending name.
        m_pendingFontName.clear();
        break;
    case Kw::ColorTable:
        beginDestination(Destination::ColorTable);
        m_colors.clear();
        // -1 marks a colour component that has not been given yet; emitChar treats all three at -1
        // as the automatic colour.
        m_red = m_green = m_blue = -1;
        break;
    case Kw::Field:
        // Cleared at the start of each field, so a field without a HYPERLINK instruction does not
        // reuse the previous field's link.
        m_fieldLink.clear();
        break;
    case Kw::Footnote:
        // Only a footnote in the body text is collected. A footnote nested inside another
        // destination is skipped whole.
        if (s.dest == Destination::Text) {
            flushRun();
            m_footnoteText.clear();
            beginDestination(Destination::Footnote);
        } else {
            beginDestination(Destination::Skip);
        }
        break;
    case Kw::FldInst:
        m_fieldInstruction.clear();
        beginDestination(Destination::FieldInstruction);
        break;
    case Kw::FldRslt:
        // The result is shown; a hyperlink's result is its link text.
        if (!m_fieldLink.isEmpty()) {
            m_links.push_back(m_fieldLink);
            // The index goes into the current group's character properties, so every run inside
            // the result group carries the anchor. Each hyperlink field adds one entry to m_links.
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
        // Shapes are read only in the body text; anywhere else the keyword changes nothing.
        if (s.dest == Destination::Text) {
            m_shapeHadPicture = false;
            beginDestination(Destination::Shape);
        }
        break;
    case Kw::ShpRslt:
        if (m_shapeHadPicture) // the same picture again, drawn for older readers
            beginDestination(Destination::Skip);
        // The flag is consumed by the first \shprslt that follows.
        m_shapeHadPicture = false;
        break;
    case Kw::Pict:
        // A picture outside the body text or a shape, for example in a header, is skipped.
        if (s.dest == Destination::Text || s.dest == Destination::Shape) {
            flushRun();
            m_picture = PictureData{};
            beginDestination(Destination::Picture);
        } else {
            beginDestination(Destination::Skip);
        }
        break;
    case Kw::Upr:
        if (s.dest == Destination::Text)
            beginDestination(Destination::Upr);
        break;
    case Kw::F:
        // In the font table, \fN starts a new entry. Any pending entry is added first, then the
        // number is recorded and the charset is reset to 0 until \fcharset sets it.
        if (s.dest == Destination::FontTable) {
            addFont();
            m_pendingFont = param;
            m_pendingCharset = 0;
        } else {
            // Outside the table, the number selects the font for the text; charFormat falls back
            // to the default font if the number is unknown.
            s.ch.font = param;
        }
        break;
    case Kw::FCharset:
        if (s.dest == Destination::FontTable)
            m_pendingCharset = param;
        break;
    case Kw::Red:
        // Values outside 0..255 are clamped, so \red300 is stored as 255.
        m_red = std::clamp(param, 0, 255);
        break;
    case Kw::Green:
        m_green = std::clamp(param, 0, 255);
        break;
    case Kw::Blue:
        m_blue = std::clamp(param, 0, 255);
        break;
    default:
        break;
    }
}

void Reader::pictureWord(const ControlWord &word)
{
    const int param = word.param;
    switch (word.kw) {
    case Kw::PngBlip:
        m_picture.png = true;
        break;
    case Kw::JpegBlip:
        m_picture.jpeg = true;
        break;
    case Kw::PicWGoal:
        // Goal sizes are in twips and are limited to 31680 (22 inches).
        m_picture.wGoal = std::clamp(param, 0, 31680);
        break;
    case Kw::PicHGoal:
        m_picture.hGoal = std::clamp(param, 0, 31680);
        break;
    case Kw::PicScaleX:
        // Scales are percentages (insertPicture divides by 100). The lower bound of 1 keeps a
        // picture from collapsing to zero size.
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
    default:
        break;
    }
}

void Reader::addFont()
{
    const QString name = m_pendingFontName.trimmed();
    if (!name.isEmpty()) {
        // A font number that appears again replaces the earlier entry. An entry without a name is
        // not added.
        m_fonts.insert(m_pendingFont, FontEntry{name, codepages::ofCharset(m_pendingCharset)});
        m_activePage = nullptr;
    }
    // Cleared even when nothing was added, so a nameless entry leaves no text for the next entry.
    m_pendingFontName.clear();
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
        // A change of character properties closes the current run, so every run is inserted in a
        // single format.
        if (!(s.ch == m_runProps)) {
            flushRun();
            m_runProps = s.ch;
        }
        // A paragraph that is still pending is opened before its first character, not when \par
        // arrives.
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
            // An entry with no components, such as a lone ';', is a default (invalid) QColor, and
            // charFormat leaves such colours unset. \red255; gives (255, 0, 0) because the
            // components that were not given count as 0.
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

void Reader::insertFootnoteMark()
{
    // simplified() collapses the spaces that \par adds inside a note. An empty note, or any note
    // past maxFootnotes, gets no mark and no entry.
    QString text = m_footnoteText.simplified();
    m_footnoteText.clear();
    if (text.isEmpty() || m_footnotes.size() >= maxFootnotes)
        return;
    // The note's own number (\chftn) is no text of it.
    m_footnotes << text;
    flushRun();
    ensureBlock();
    if (m_plain) {
        // In plain-text mode the mark is just the note's number, as text.
        m_plain->insertText(QString::number(m_footnotes.size()));
        return;
    }
    QTextCharFormat format = charFormat(state().ch);
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    // The note's text travels with its superscript mark, so the mark keeps its content inside the
    // document.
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
            // In plain-text mode each note becomes a line of the form "1 text".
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
    // Only the first note gets 240 twips (12 points) of space above it, to set the notes apart
    // from the body.
    first.setTopMargin(twipsToDocumentUnits(240));
    for (qsizetype i = 0; i < m_footnotes.size(); ++i) {
        m_cursor.insertBlock(i == 0 ? first : block, text);
        m_cursor.insertText(QString::number(i + 1), number);
        m_cursor.insertText(QLatin1Char(' ') + m_footnotes[i], text);
    }
}

bool Reader::insertPicture(const PictureData &picture)
{
    // Only PNG and JPEG are decoded; any other picture is counted as skipped.
    if (!picture.png && !picture.jpeg) {
        ++m_report.picturesSkipped;
        return false;
    }
    // QBuffer needs a non-const array, so a copy of the bytes is wrapped.
    QByteArray bytes = picture.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.png ? "png" : "jpeg");
    // size() reads only the image header. Oversized pictures are therefore refused before any
    // decoding.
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
    // The image is null when the header gave an oversized or invalid size, or when decoding
    // failed. Either way the picture is counted as skipped.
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
    // For example, \picwgoal1440 with \picscalex50 gives half of twipsToDocumentUnits(1440).
    width = width * picture.scaleX / 100.0;
    height = height * picture.scaleY / 100.0;
    format.setWidth(width);
    format.setHeight(height);
    m_cursor.insertImage(format);
    return true;
}

} // namespace richtext::rtfreader
