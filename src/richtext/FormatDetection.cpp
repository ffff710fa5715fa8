#include "FormatDetection.h"

#include "common/Cp1252.h"

#include <QStringDecoder>
#include <algorithm>

namespace richtext {

namespace {
// Where the text starts after a byte-order mark and white space.
qsizetype contentStart(const QByteArray &bytes)
{
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < bytes.size() && QChar::isSpace(uchar(bytes[start])))
        ++start;
    return start;
}

QByteArray leadingBytes(const QByteArray &bytes)
{
    return bytes.mid(contentStart(bytes), 1024).toLower();
}
} // namespace

TextFormat detectFormat(const QByteArray &bytes)
{
    // RTF, nearly every stored text, is told without copying its head.
    const QByteArrayView content = QByteArrayView(bytes).sliced(contentStart(bytes));
    if (content.first(std::min<qsizetype>(5, content.size())).compare("{\\rtf", Qt::CaseInsensitive) == 0)
        return TextFormat::Rtf;
    const QByteArray head = leadingBytes(bytes);
    if (head.startsWith("<!doctype html") || head.startsWith("<html") || head.contains("<body")
        || head.contains("<html") || (head.startsWith("<") && head.contains("<p") && head.contains("</")))
        return TextFormat::Html;
    return TextFormat::Plain;
}

QString decodePlainText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return cp1252::decode(bytes);
}

QByteArray storedTextBytes(const QString &text)
{
    const QByteArray head = text.left(64).trimmed().toLatin1();
    if (head.startsWith("{\\rtf")) {
        // Windows-1252 differs from Latin-1 only in 0x80-0x9F, which
        // nearly no stored RTF holds: the Latin-1 conversion is much faster.
        const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar ch) {
            return ch.unicode() < 0x80 || (ch.unicode() >= 0xA0 && ch.unicode() <= 0xFF);
        });
        return latin1 ? text.toLatin1() : cp1252::encode(text);
    }
    return text.toUtf8();
}

} // namespace richtext
