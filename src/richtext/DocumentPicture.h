#pragma once
// A picture of a document, as the writers put it into a file: PNG bytes.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

class QTextDocument;

namespace richtext {

struct PngPicture {
    QByteArray png;
    QSize size; // in pixels
};

// The picture the document holds under `name` as PNG; nothing when it is
// gone or cannot be encoded.
std::optional<PngPicture> documentPictureAsPng(const QTextDocument &document, const QString &name);

} // namespace richtext
