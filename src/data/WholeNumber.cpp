/*
 * Reads a number in two ways. The QStringView form trims the text and uses QString's toInt. The
 * byte form first tries a quick loop over one to nine plain ASCII digits with spaces around them;
 * anything else falls back to the string form, so both forms give the same result.
 */
#include "WholeNumber.h"

#include <QString>

namespace data {

std::optional<int> wholeNumber(QStringView text)
{
    bool ok = false;
    // toInt fails on empty text, on non-digits and on values out of int range; ok stays false in
    // those cases.
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<int> wholeNumber(QByteArrayView utf8)
{
    qsizetype begin = 0, end = utf8.size();
    while (begin < end && utf8[begin] == ' ')
        ++begin;
    while (end > begin && utf8[end - 1] == ' ')
        --end;
    // Nine digits never overflow an int.
    if (end - begin >= 1 && end - begin <= 9) {
        int value = 0;
        qsizetype i = begin;
        while (i < end && utf8[i] >= '0' && utf8[i] <= '9')
            value = value * 10 + (utf8[i++] - '0');
        // For example, " 042 " gives 42. For "-5", the loop stops at the minus sign and the text
        // goes to the string form.
        if (i == end)
            return value;
    }
    return wholeNumber(QStringView(QString::fromUtf8(utf8)));
}

} // namespace data
