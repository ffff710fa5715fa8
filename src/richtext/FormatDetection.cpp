#include "FormatDetection.h"

#include "common/Cp1252.h"

#include <QStringDecoder>
#include <algorithm>

namespace richtext {

namespace {
QByteArray leadingBytes(const QByteArray &bytes)
{
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < bytes.size() && QChar::isSpace(uchar(bytes[start])))
        ++start;
    return bytes.mid(start, 1024).toLower();
}
} // namespace

TextFormat detectFormat(const QByteArray &bytes)
{
    const QByteArray head = leadingBytes(bytes);
    if (head.startsWith("{\\rtf"))
        return TextFormat::Rtf;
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
