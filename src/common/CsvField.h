#pragma once
// One field of a ";"-separated file as office programs read it.

#include <QString>

namespace csv {

// The separator of the program's mail-merge and spreadsheet files.
inline constexpr QChar separator = QLatin1Char(';');

// A field holding the separator, a double quote, a tab or a line break is
// written in double quotes with each inner quote doubled; every other field
// stays exactly as it is, so simple files look as users expect.
QString field(const QString &text);

// True when `field` would quote the text.
bool needsQuotes(const QString &text);

} // namespace csv
