/*
 * Turns a zero-based row and column into a cell name: row 11, column 27 gives AB12.
 */
#include "Workbook.h"

namespace workbook {

QString cellName(qsizetype row, qsizetype column)
{
    QString letters;
    for (qsizetype c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return letters + QString::number(row + 1);
}

} // namespace workbook
