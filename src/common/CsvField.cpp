/*
 * Quotes a field only when it needs it and doubles each inner quote. For example, a"b;c becomes
 * "a""b;c", while plain text passes through unchanged.
 */
#include "CsvField.h"

namespace csv {

bool needsQuotes(const QString &text)
{
    for (const QChar ch : text) {
        if (ch == separator || ch == QLatin1Char('"') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n')
            || ch == QLatin1Char('\r'))
            return true;
    }
    return false;
}

QString field(const QString &text)
{
    if (!needsQuotes(text))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace csv
