#pragma once
// Loading and saving rich-text documents by content and by file name.

#include "common/AppError.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace richtext {

// A document could not be written. The message is German and names the file.
class SaveError : public AppError {
public:
    using AppError::AppError;
};

enum class FileKind { Rtf, Html, PlainText, Csv, Pdf, OpenDocument };

// By extension: .HTM/.HTML, .TXT, .CSV, .PDF, .ODT; everything else (.RTF,
// .DOC, no extension) is RTF.
FileKind fileKindFor(const QString &fileName);

// Writes the document to the file, replacing it only once the new content
// is complete. Throws SaveError.
void saveDocument(const QTextDocument &document, const QString &fileName);
// The same in the given kind, whatever the extension.
void saveDocument(const QTextDocument &document, const QString &fileName, FileKind kind);

// The file's bytes for the kinds that are text (RTF, HTML, plain text, CSV).
// Plain text and CSV are UTF-8 with a byte-order mark and CR LF line ends,
// the form office programs open with umlauts intact.
QByteArray encodeDocument(const QTextDocument &document, FileKind kind);

// The document as plain text: pictures leave nothing, a table row is one
// line of tab-separated cells.
QString plainText(const QTextDocument &document);

// The text of a stored description or note (RTF, HTML or plain text, as
// storedTextBytes gives it) as plainText gives it of the loaded document;
// RTF and plain text are read without making a document.
QString storedPlainText(const QString &stored);

// Replaces the document's content with RTF, HTML or plain text, detected
// from the bytes. Returns a German note on damaged input, else empty.
QString loadDocument(const QByteArray &bytes, QTextDocument &document);

} // namespace richtext
