#pragma once
// A quick reading of a stored description: does it read to its end as RTF,
// does it hold a picture, and what text does a reader see. The import
// refuses a description a spreadsheet cut, and the change report shows
// text, not control words. Building a document is not needed for that.

#include <QString>
#include <QStringView>

namespace transfer {

struct RtfScan {
    bool complete = false; // the outermost group closes, nothing but blanks after it
    QString fault;         // German, for a description that is not complete
    bool hasPicture = false;
    QString plainText; // paragraphs end in "\n"
};

// Without `withText` only `complete`, `fault` and `hasPicture` are filled:
// the import checks every description, but shows the text of few.
RtfScan scanRtf(QStringView rtf, bool withText = true);

// Whether the text is an RTF document rather than plain text.
bool looksLikeRtf(QStringView text);

// At most `length` characters of the text on one line, "…" where cut.
QString shortened(const QString &text, qsizetype length = 120);

} // namespace transfer
