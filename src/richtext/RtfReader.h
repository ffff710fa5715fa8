#pragma once
// Reads RTF as word processors write it into a QTextDocument: text,
// character and paragraph formats, tab stops, page layout and PNG/JPEG
// pictures. Anything it does not know is skipped. Hostile input is read
// best-effort within fixed bounds: it never crashes, hangs or grows memory
// beyond a small multiple of its own size.

#include <QByteArray>
#include <QString>
#include <QTextFormat>

class QTextDocument;

namespace richtext {

// A footnote's raised number in the text holds the note's text; the
// numbered notes at the end are marked as such, so the RTF writer writes
// them back as footnotes and every other form shows them as they stand.
inline constexpr int footnoteMarkProperty = QTextFormat::UserProperty + 0x250;
inline constexpr int footnoteBlockProperty = QTextFormat::UserProperty + 0x251;

struct RtfReadReport {
    bool wellFormed = true;  // braces balanced and a closing brace seen
    int picturesSkipped = 0; // unsupported or broken pictures
    // German description of what was wrong, empty when nothing was.
    QString problem() const;
};

// Replaces the document's content (and page layout) with the RTF.
RtfReadReport readRtf(const QByteArray &rtf, QTextDocument &document);

// The text of the document readRtf makes, as richtext::plainText gives it,
// read without making the document: several times faster, for the search
// and for reports. A picture whose header is sound but whose data is not
// may leave its paragraph where the document would have none.
QString rtfPlainText(const QByteArray &rtf);

} // namespace richtext
