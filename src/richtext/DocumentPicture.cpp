/*
 * Turns a picture held as a document resource into PNG bytes together with its pixel size, for the
 * file writers.
 */
#include "DocumentPicture.h"

#include "ResourcePolicy.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace richtext {

std::optional<PngPicture> documentPictureAsPng(const QTextDocument &document, const QString &name)
{
    installResourcePolicy();
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    QImage image;
    // Images, pixmaps and encoded bytes are accepted; a resource of any other type leaves the
    // image null and gives nothing.
    if (resource.typeId() == QMetaType::QImage)
        image = resource.value<QImage>();
    else if (resource.typeId() == QMetaType::QPixmap)
        image = resource.value<QPixmap>().toImage();
    else if (resource.typeId() == QMetaType::QByteArray)
        image = QImage::fromData(resource.toByteArray());
    if (image.isNull() || isPlaceholderPicture(image))
        return std::nullopt; // a reference the text does not carry is never written
    // The size is the image's own in pixels; the encoded bytes go straight into picture.png
    // through the buffer.
    PngPicture picture{QByteArray(), image.size()};
    QBuffer buffer(&picture.png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return picture;
}

} // namespace richtext
