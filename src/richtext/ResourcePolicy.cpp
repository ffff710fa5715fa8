/*
 * Keeps every document to the pictures it carries inside itself and to web and e-mail links.
 * installResourcePolicy registers a process-wide provider that sends each resource name through
 * policyPicture. policyPicture decodes data URIs, draws a frame with the alternative text for
 * anything else, and caches both by encoded name. neutralisePictureReferences gives other
 * references the missing-picture scheme, whose path alternativeOf reads back. openLink passes only
 * openable links on, to a test's opener or else to the desktop.
 */
#include "ResourcePolicy.h"

#include <QCache>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QFont>
#include <QFontMetrics>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <mutex>
#include <utility>
#include <optional>

namespace richtext {

namespace {

// Rewritten references use this scheme, with the alternative text as path; dataUriBytes never
// reads bytes from it, so such a name always ends as a frame.
const QString missingScheme = QStringLiteral("x-missing-picture");
// Text key set in each drawn frame, so isPlaceholderPicture still tells a frame from a decoded
// picture after it comes back out of the cache.
const QString placeholderKey = QStringLiteral("tourbuch-placeholder");

// Decoded pictures by name: a copy of a text shows its pictures without
// decoding them again at every paint. Bounded in kilobytes.
class PictureCache {
public:
    std::optional<QImage> find(const QString &key)
    {
        const QMutexLocker lock(&m_mutex);
        if (const QImage *image = m_cache.object(key))
            return *image;
        return std::nullopt;
    }
    void insert(const QString &key, const QImage &image)
    {
        const QMutexLocker lock(&m_mutex);
        // The cost is the size in whole kilobytes, at least 1: a 200 by 100 picture of 32-bit
        // pixels has 80000 bytes, cost 78. QCache keeps no entry that costs more than the whole
        // limit.
        m_cache.insert(key, new QImage(image), int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
    }

private:
    QMutex m_mutex;
    QCache<QString, QImage> m_cache{64 * 1024};
};

// Made on the first call; the local static is initialised once even if several threads call it at
// the same time.
PictureCache &cache()
{
    static PictureCache instance;
    return instance;
}

// The bytes of a data URI, or nothing when it is not one.
std::optional<QByteArray> dataUriBytes(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The part after "data:" keeps its percent escapes, so an escaped comma is not taken for the
    // separator.
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = path.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray header = path.left(comma).toLower();
    const QByteArray payload = QByteArray::fromPercentEncoding(path.mid(comma + 1));
    // Without ";base64" the percent-decoded payload is itself the bytes. Bytes that QImage cannot
    // decode end in a placeholder.
    return header.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
}

QImage placeholder(const QString &alternative)
{
    QFont font;
    font.setPointSize(9);
    const QFontMetrics metrics(font);
    const QString text = metrics.elidedText(alternative, Qt::ElideRight, 480);
    // The text is cut to 480 pixels with an ellipsis, and 8 pixels of room go on each side. The
    // result is clamped to 48 to 500, so text 20 pixels wide still gets a 48-pixel frame.
    const int width = std::clamp(metrics.horizontalAdvance(text) + 16, 48, 500);
    QImage image(width, metrics.height() + 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(0x90, 0x90, 0x90));
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.setFont(font);
    painter.setPen(QColor(0x50, 0x50, 0x50));
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    image.setText(placeholderKey, QStringLiteral("1"));
    return image;
}

QString alternativeOf(const QUrl &name)
{
    // Only a rewritten reference carries its alternative text in the path. Any other name gives an
    // empty text, which policyPicture shows as "Bild".
    if (name.scheme() == missingScheme)
        return name.path(QUrl::FullyDecoded);
    return QString();
}

} // namespace

void installResourcePolicy()
{
    static std::once_flag once;
    // call_once registers the provider a single time per process, whichever thread calls first.
    std::call_once(once, [] {
        QTextDocument::setDefaultResourceProvider([](const QUrl &name) { return QVariant(policyPicture(name)); });
    });
}

QString embeddedPictureName(const QByteArray &bytes, const QByteArray &mimeType)
{
    return QStringLiteral("data:%1;base64,%2")
        .arg(QString::fromLatin1(mimeType), QString::fromLatin1(bytes.toBase64()));
}

bool isEmbeddedPictureName(const QString &name)
{
    return name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

QImage policyPicture(const QUrl &name)
{
    const QString key = name.toString(QUrl::FullyEncoded);
    if (std::optional<QImage> cached = cache().find(key))
        return *cached;
    QImage image;
    if (const std::optional<QByteArray> bytes = dataUriBytes(name))
        image = QImage::fromData(*bytes);
    // A data URI that fails to decode and a name of any other scheme both end here.
    if (image.isNull()) {
        const QString alternative = alternativeOf(name);
        image = placeholder(alternative.isEmpty() ? QStringLiteral("Bild") : alternative);
    }
    // Frames are cached as well, so each missing name is drawn once.
    cache().insert(key, image);
    return image;
}

bool isPlaceholderPicture(const QImage &image)
{
    return !image.text(placeholderKey).isEmpty();
}

void neutralisePictureReferences(QTextDocument &document)
{
    installResourcePolicy();
    struct Reference {
        int position, length;
        QTextImageFormat format;
        std::optional<QTextCharFormat> plain; // a run that only loses its background picture
    };
    // References are gathered in one walk and rewritten afterwards, so format changes do not
    // disturb the fragment iteration. Only formats change and no text moves, so the recorded
    // positions stay valid.
    QList<Reference> references;
    QList<int> backgrounds; // blocks with a background picture, which would be read from its source
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BackgroundImageUrl))
            backgrounds << block.position();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().hasProperty(QTextFormat::BackgroundImageUrl)) {
                QTextCharFormat plain = fragment.charFormat();
                plain.clearProperty(QTextFormat::BackgroundImageUrl);
                references.append({fragment.position(), fragment.length(), QTextImageFormat(), std::nullopt});
                references.back().plain = plain;
                continue;
            }
            if (!fragment.charFormat().isImageFormat())
                continue;
            const QTextImageFormat format = fragment.charFormat().toImageFormat();
            // Embedded and already rewritten pictures are left alone, so calling this again
            // changes nothing.
            if (!isEmbeddedPictureName(format.name()) && QUrl(format.name()).scheme() != missingScheme)
                references.append({fragment.position(), fragment.length(), format, std::nullopt});
        }
    }
    for (const int position : std::as_const(backgrounds)) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        QTextBlockFormat format = cursor.blockFormat();
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        cursor.setBlockFormat(format);
    }
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        QTextFrameFormat format = frame->frameFormat();
        if (format.hasProperty(QTextFormat::BackgroundImageUrl)) {
            format.clearProperty(QTextFormat::BackgroundImageUrl);
            frame->setFrameFormat(format);
        }
    }
    for (Reference &reference : references) {
        if (reference.plain) {
            QTextCursor cursor(&document);
            cursor.setPosition(reference.position);
            cursor.setPosition(reference.position + reference.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(*reference.plain);
            continue;
        }
        // The alt text comes first, then the title; if both are empty, the frame later reads
        // "Bild".
        QString alternative = reference.format.property(QTextFormat::ImageAltText).toString();
        if (alternative.isEmpty())
            alternative = reference.format.property(QTextFormat::ImageTitle).toString();
        QUrl missing;
        missing.setScheme(missingScheme);
        missing.setPath(alternative);
        // Only the name changes; every other property of the image format, such as its size,
        // stays.
        reference.format.setName(missing.toString(QUrl::FullyEncoded));
        QTextCursor cursor(&document);
        cursor.setPosition(reference.position);
        cursor.setPosition(reference.position + reference.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(reference.format);
    }
}

bool isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // An invalid URL and every scheme except these three, such as file or javascript, are refused.
    return url.isValid()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
               || scheme == QLatin1String("mailto"));
}

namespace {
LinkOpener &currentOpener()
{
    static LinkOpener opener;
    return opener;
}
} // namespace

bool openLink(const QUrl &url)
{
    if (!isOpenableLink(url))
        return false;
    // An empty function tests false, so without a test's opener the desktop gets the link.
    if (const LinkOpener &opener = currentOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

LinkOpener setLinkOpener(LinkOpener opener)
{
    // Stores the new opener and returns the old one, so a test can put the old one back.
    return std::exchange(currentOpener(), std::move(opener));
}

QUrl plainTextLinkAt(const QString &text, qsizetype position)
{
    static const QRegularExpression address(
        QStringLiteral(
            "(?:https?://|www\\.)[^\\s<>\"]+|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString found = match.captured();
        while (!found.isEmpty() && QStringLiteral(".,;:!?)]}'").contains(found.back()))
            found.chop(1); // the sentence's punctuation, not the address's
        // The position hits from the match's start to just after the trimmed address, both ends
        // included. A match that starts at 4 and keeps 11 characters covers positions 4 to 15, so
        // a cursor right behind the address counts.
        if (position < match.capturedStart() || position > match.capturedStart() + found.size())
            continue;
        // An @ without "://" makes an e-mail address. An @ inside an address that has a scheme
        // leaves it a web link.
        if (found.contains(QLatin1Char('@')) && !found.contains(QLatin1String("://")))
            return QUrl(QStringLiteral("mailto:") + found);
        if (found.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            found.prepend(QLatin1String("http://"));
        return QUrl(found);
    }
    return QUrl();
}

} // namespace richtext
