/*
 * Decodes PNG or JPEG bytes into an image and rejects other formats, unreadable sizes and
 * oversized headers before any pixel is decoded, giving the reason in German through the optional
 * `problem`.
 */
#include "Picture.h"

#include <QBuffer>
#include <QImageReader>

namespace controls {

QImage decodePicture(const QByteArray &bytes, QString *problem)
{
    const auto fail = [problem](const QString &text) {
        if (problem)
            *problem = text;
        return QImage();
    };
    // QBuffer needs a pointer to a modifiable array, hence the local array.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The format comes from the content alone, so a PNG labelled as something else is still
    // accepted.
    if (reader.format() != "png" && reader.format() != "jpeg")
        return fail(QStringLiteral("kein PNG- oder JPEG-Bild"));
    // The header's size is checked before a pixel is decoded: a few bytes
    // may claim a picture of gigabytes.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail(QStringLiteral("beschädigt (die Bildgröße ist nicht lesbar)"));
    // Each side is checked alone: 8000×8000 passes, 8001×10 is refused.
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide)
        return fail(QStringLiteral("mit %1 × %2 Bildpunkten zu groß (höchstens %3 × %3)")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(MaxPictureSide));
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("beschädigt (%1)").arg(reader.errorString()));
    // Clears any text left from an earlier failure when the same string is reused.
    if (problem)
        problem->clear();
    return image;
}

} // namespace controls
