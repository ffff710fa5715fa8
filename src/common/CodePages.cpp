/*
 * Builds a byte table for a code page given by number. Every table starts as Windows-1252. Where
 * Qt has a decoder for the page, bytes 128 to 255 are overwritten with that page's own characters.
 * For the four double-byte pages, bytes that do not decode on their own are marked as lead bytes,
 * and the decoder is kept for decoding pairs.
 */
#include "CodePages.h"

#include "Cp1252.h"

#include <QByteArray>
#include <QString>

namespace codepages {

bool known(int number)
{
    switch (number) {
    case 437:
    case 850:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 10000:
        return true;
    default:
        // The range 1250 to 1258 includes 1252 itself.
        return number >= 1250 && number <= 1258;
    }
}

CodePage make(int number)
{
    CodePage page;
    // This Windows-1252 fill is returned as is for 1252 and when the platform lacks the decoder.
    // For other pages it gives bytes 0 to 127, because the loop below only rewrites 128 to 255.
    for (int b = 0; b < 256; ++b)
        page.single[size_t(b)] = cp1252::toUnicode(uchar(b));
    if (number == 1252)
        return page;
    QByteArray name;
    switch (number) {
    case 10000:
        name = "macintosh";
        break;
    case 437:
        name = "IBM437";
        break;
    case 850:
        name = "IBM850";
        break;
    case 932:
        name = "Shift_JIS";
        break;
    case 936:
        name = "GBK";
        break;
    case 949:
        name = "windows-949";
        break;
    case 950:
        name = "Big5";
        break;
    default:
        // For example, 1251 gives the decoder name "windows-1251".
        name = "windows-" + QByteArray::number(number);
        break;
    }
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return page; // the platform lacks it: read as Windows-1252
    page.doubleByte = number == 932 || number == 936 || number == 949 || number == 950;
    if (page.doubleByte)
        page.pairs = std::move(decoder);
    for (int b = 128; b < 256; ++b) {
        const char byte = char(b);
        // A fresh decoder for each byte keeps any state left by the previous byte out of the
        // result. A byte that gives one character other than the replacement character takes that
        // character. Otherwise it becomes a lead byte in a double-byte page, or keeps its
        // Windows-1252 value in a single-byte page.
        QStringDecoder one(name.constData());
        const QString s = one.decode(QByteArrayView(&byte, 1));
        if (s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
            page.single[size_t(b)] = s.at(0).unicode();
        else if (page.doubleByte)
            page.lead[size_t(b)] = true;
    }
    return page;
}

int ofCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        // The default of 0 covers charset 0 and every number not listed above.
        return 0;
    }
}

} // namespace codepages
