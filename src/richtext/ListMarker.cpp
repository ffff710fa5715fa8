/*
 * Gives a list item's marker as text: a fixed bullet character for the bullet styles, Qt's item
 * text for the counting styles (for example "3." for a third decimal item), and nothing for any
 * other style.
 */
#include "ListMarker.h"

#include <QTextBlock>
#include <QTextList>

namespace richtext {

QString listMarker(const QTextList &list, const QTextBlock &block)
{
    switch (list.format().style()) {
    case QTextListFormat::ListDisc:
        return QString(QChar(0x2022));
    case QTextListFormat::ListCircle:
        return QString(QChar(0x25E6));
    case QTextListFormat::ListSquare:
        return QString(QChar(0x25AA));
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return list.itemText(block);
    default:
        return QString();
    }
}

} // namespace richtext
