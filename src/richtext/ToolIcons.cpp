/*
 * Supplies the toolbar's icons: identifiers, hints, German screen reader names, tooltips with
 * shortcuts, and pictures drawn in code. iconTable is looked up by the integer value of a
 * ToolIcon, and it also gives the order used by allToolIcons. Each picture is drawn by drawPicture
 * on a 20 × 20 grid. toolIconPicture scales that grid onto pixmaps of the requested size, at
 * device pixel ratios 1 and 2. Tooltips combine the German name with the shortcut from
 * toolIconKey, rewritten with German modifier names.
 */
#include "ToolIcons.h"

#include "controls/ButtonPictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace richtext {

namespace {
// One row of metadata per icon: group and number form its identifier, hint is an ASCII key read as
// Latin-1, and name holds UTF-8 text with umlauts.
struct IconInfo {
    ToolIcon icon;
    int group;
    int number;
    const char *hint;
    const char *name; // what a screen reader says, UTF-8
};

// Numbers count from 1 within each group, in the order of the hint list.
constexpr IconInfo iconTable[] = {
    {ToolIcon::Normal, IconGroup::Style, 1, "Normal", "Normale Schrift"},
    {ToolIcon::Bold, IconGroup::Style, 2, "Bold", "Fett"},
    {ToolIcon::Italic, IconGroup::Style, 3, "Italic", "Kursiv"},
    {ToolIcon::Under, IconGroup::Style, 4, "Under", "Unterstrichen"},
    {ToolIcon::Hyperlink, IconGroup::Style, 5, "Hyperlink", "Verweis"},
    {ToolIcon::StrikeOut, IconGroup::Style, 6, "StrikeOut", "Durchgestrichen"},
    {ToolIcon::Sub, IconGroup::Style, 7, "Sub", "Tiefgestellt"},
    {ToolIcon::Super, IconGroup::Style, 8, "Super", "Hochgestellt"},
    {ToolIcon::Hidden, IconGroup::Style, 9, "Hidden", "Verborgen"},
    {ToolIcon::RTFCode, IconGroup::Style, 10, "RTFCode", "RTF-Code"},
    {ToolIcon::Left, IconGroup::Paragraph, 1, "Left", "Linksbündig"},
    {ToolIcon::Right, IconGroup::Paragraph, 2, "Right", "Rechtsbündig"},
    {ToolIcon::Justified, IconGroup::Paragraph, 3, "Justified", "Blocksatz"},
    {ToolIcon::Center, IconGroup::Paragraph, 4, "Center", "Zentriert"},
    {ToolIcon::Copy, IconGroup::Edit, 1, "Copy", "Kopieren"},
    {ToolIcon::Cut, IconGroup::Edit, 2, "Cut", "Ausschneiden"},
    {ToolIcon::Paste, IconGroup::Edit, 3, "Paste", "Einfügen"},
    {ToolIcon::SelAll, IconGroup::Edit, 4, "SelAll", "Alles markieren"},
    {ToolIcon::HideSel, IconGroup::Edit, 5, "HideSel", "Markierung verbergen"},
    {ToolIcon::Find, IconGroup::Edit, 6, "Find", "Suchen"},
    {ToolIcon::Replace, IconGroup::Edit, 7, "Replace", "Ersetzen"},
    {ToolIcon::Spell, IconGroup::Edit, 8, "Spell", "Rechtschreibung"},
    {ToolIcon::Exit, IconGroup::File, 1, "Exit", "Beenden"},
    {ToolIcon::New, IconGroup::File, 2, "New", "Neu"},
    {ToolIcon::Open, IconGroup::File, 3, "Open", "Öffnen"},
    {ToolIcon::Save, IconGroup::File, 4, "Save", "Speichern"},
    {ToolIcon::Close, IconGroup::File, 5, "Close", "Schließen"},
    {ToolIcon::Print, IconGroup::Print, 1, "Print", "Drucken"},
    {ToolIcon::PrintSetup, IconGroup::Print, 2, "PrintSetup", "Druckereinrichtung"},
    {ToolIcon::Next, IconGroup::Database, 1, "Next", "Nächster Datensatz"},
    {ToolIcon::Prev, IconGroup::Database, 2, "Prev", "Vorheriger Datensatz"},
    {ToolIcon::Add, IconGroup::Database, 3, "Add", "Datensatz hinzufügen"},
    {ToolIcon::Del, IconGroup::Database, 4, "Del", "Datensatz löschen"},
    {ToolIcon::Edit, IconGroup::Database, 5, "Edit", "Datensatz bearbeiten"},
    {ToolIcon::Cancel, IconGroup::Database, 6, "Cancel", "Änderung verwerfen"},
    {ToolIcon::ToStart, IconGroup::Database, 7, "ToStart", "Zum ersten Datensatz"},
    {ToolIcon::ToEnd, IconGroup::Database, 8, "ToEnd", "Zum letzten Datensatz"},
    {ToolIcon::Post, IconGroup::Database, 9, "Post", "Datensatz speichern"},
};

// Indexes the table by the enum's integer value, so the entry at position n must describe the icon
// whose value is n; reordering either the table or the enum breaks every lookup.
const IconInfo &info(ToolIcon icon)
{
    return iconTable[int(icon)];
}

// All pictures are drawn on a 20 x 20 grid and scaled.
void drawLetter(QPainter &p, const QString &text, bool bold, bool italic, bool underline, bool strike)
{
    // Uses a 15-pixel serif font centred in a 20 × 19 box on the 20-unit grid; the flags pick
    // bold, italic, underline and strike-out for the style icons.
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(15);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strike);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, 20, 19), Qt::AlignCenter, text);
}

void drawLines(QPainter &p, const QList<std::pair<int, int>> &lines)
{
    p.setPen(QPen(Qt::black, 1.6));
    // The first line is at y 4, and each further line is 4 lower, so four pairs land at y 4, 8, 12
    // and 16; each pair gives a line's left and right x, which is how the alignment icons differ.
    int y = 4;
    for (const auto &[left, right] : lines) {
        p.drawLine(QPointF(left, y), QPointF(right, y));
        y += 4;
    }
}

void drawPage(QPainter &p, const QRectF &r)
{
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - 3, r.top());
    page.lineTo(r.right(), r.top() + 3);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (double y = r.top() + 4; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void drawPrinter(QPainter &p)
{
    // Saving and restoring keeps the 1.25 scale from leaking into later drawing, such as the gear
    // that PrintSetup adds. The scale makes coordinates 0 to 16 fill the 20-unit grid.
    p.save();
    p.scale(20.0 / 16.0, 20.0 / 16.0);
    controls::pictures::paintPrinter(p);
    p.restore();
}

void drawPicture(QPainter &p, ToolIcon icon)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case ToolIcon::Normal:
        drawLetter(p, QStringLiteral("N"), false, false, false, false);
        break;
    case ToolIcon::Bold:
        drawLetter(p, QStringLiteral("B"), true, false, false, false);
        break;
    case ToolIcon::Italic:
        drawLetter(p, QStringLiteral("I"), true, true, false, false);
        break;
    case ToolIcon::Under:
        drawLetter(p, QStringLiteral("U"), true, false, true, false);
        break;
    case ToolIcon::StrikeOut:
        drawLetter(p, QStringLiteral("S"), true, false, false, true);
        break;
    case ToolIcon::Sub:
        drawLetter(p, QStringLiteral("x\u2082"), false, false, false, false);
        break;
    case ToolIcon::Super:
        drawLetter(p, QStringLiteral("x\u00B2"), false, false, false, false);
        break;
    case ToolIcon::Hidden:
        drawLetter(p, QStringLiteral("H"), false, true, false, false);
        break;
    case ToolIcon::RTFCode:
        drawLetter(p, QStringLiteral("{}"), true, false, false, false);
        break;
    case ToolIcon::Hyperlink:
        p.setPen(QPen(QColor(0, 0, 180), 1.6));
        p.setBrush(Qt::NoBrush);
        // Two rounded rectangles that overlap between x 9 and 11 form a chain link.
        p.drawRoundedRect(QRectF(2, 7, 9, 6), 3, 3);
        p.drawRoundedRect(QRectF(9, 7, 9, 6), 3, 3);
        break;
    case ToolIcon::Left:
        // Left alignment keeps the left ends at 2 and varies the right ends. Right alignment does
        // the reverse, justified keeps every line full, and centred narrows both ends equally.
        drawLines(p, {{2, 18}, {2, 12}, {2, 18}, {2, 10}});
        break;
    case ToolIcon::Right:
        drawLines(p, {{2, 18}, {8, 18}, {2, 18}, {10, 18}});
        break;
    case ToolIcon::Justified:
        drawLines(p, {{2, 18}, {2, 18}, {2, 18}, {2, 18}});
        break;
    case ToolIcon::Center:
        drawLines(p, {{2, 18}, {5, 15}, {2, 18}, {6, 14}});
        break;
    case ToolIcon::Copy:
        drawPage(p, QRectF(2.5, 2.5, 9, 11));
        drawPage(p, QRectF(8.5, 6.5, 9, 11));
        break;
    case ToolIcon::Cut:
        p.setPen(QPen(QColor(60, 60, 60), 1.4));
        p.drawLine(QPointF(6, 2), QPointF(12.5, 13));
        p.drawLine(QPointF(14, 2), QPointF(7.5, 13));
        p.setPen(QPen(QColor(0, 0, 160), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(6, 15.5), 2.6, 2.6);
        p.drawEllipse(QPointF(14, 15.5), 2.6, 2.6);
        break;
    case ToolIcon::Paste:
        p.setPen(QPen(QColor(90, 60, 20), 1));
        p.setBrush(QColor(200, 150, 80));
        p.drawRoundedRect(QRectF(2.5, 3.5, 11, 14), 1.5, 1.5);
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(5.5, 2.5, 5, 3));
        drawPage(p, QRectF(9.5, 7.5, 8, 10));
        break;
    case ToolIcon::SelAll:
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2.5, 2.5, 15, 15));
        p.setPen(QPen(QColor(0, 0, 160), 1.6));
        for (int y = 6; y <= 14; y += 4)
            p.drawLine(QPointF(5, y), QPointF(15, y));
        break;
    case ToolIcon::HideSel:
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(QRectF(2.5, 2.5, 15, 15));
        break;
    case ToolIcon::Find:
    // Find and Replace share the magnifier; Replace adds a red stroke at the top right.
    case ToolIcon::Replace:
        p.setPen(QPen(QColor(40, 40, 40), 1.6));
        p.setBrush(QColor(210, 230, 255));
        p.drawEllipse(QPointF(8, 8), 5, 5);
        p.setPen(QPen(QColor(40, 40, 40), 2.6));
        p.drawLine(QPointF(11.5, 11.5), QPointF(17, 17));
        if (icon == ToolIcon::Replace) {
            p.setPen(QPen(QColor(200, 0, 0), 1.6));
            p.drawLine(QPointF(12, 3), QPointF(18, 3));
        }
        break;
    case ToolIcon::Spell:
        drawLetter(p, QStringLiteral("abc"), false, false, false, false);
        break;
    case ToolIcon::Exit:
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(150, 100, 50));
        p.drawRect(QRectF(3.5, 2.5, 8, 15));
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(QPointF(10, 10), QPointF(18, 10));
        p.drawLine(QPointF(15, 7), QPointF(18, 10));
        p.drawLine(QPointF(15, 13), QPointF(18, 10));
        break;
    case ToolIcon::New:
        drawPage(p, QRectF(4.5, 2.5, 11, 15));
        break;
    case ToolIcon::Open:
        p.setPen(QPen(QColor(120, 90, 0), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(2.5, 5.5, 15, 11));
        p.drawRect(QRectF(2.5, 4.5, 6, 2));
        break;
    case ToolIcon::Save:
        p.setPen(QPen(QColor(20, 20, 60), 1));
        p.setBrush(QColor(40, 70, 160));
        p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 2.5, 9, 6)); // label
        p.setBrush(QColor(190, 190, 190));
        p.drawRect(QRectF(5.5, 11.5, 9, 6)); // shutter
        p.setBrush(QColor(40, 70, 160));
        p.drawRect(QRectF(11.5, 12.5, 2, 4));
        break;
    case ToolIcon::Close:
        drawPage(p, QRectF(4.5, 2.5, 11, 15));
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(QPointF(7, 8), QPointF(13, 14));
        p.drawLine(QPointF(13, 8), QPointF(7, 14));
        break;
    case ToolIcon::Print:
        drawPrinter(p);
        break;
    case ToolIcon::PrintSetup:
        drawPrinter(p);
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(QColor(255, 220, 60));
        p.drawEllipse(QPointF(15, 15), 3.5, 3.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(15, 15), 1.2, 1.2);
        break;
    case ToolIcon::Next:
    case ToolIcon::Prev:
    case ToolIcon::ToStart:
    case ToolIcon::ToEnd: {
        // Next and ToEnd point right. ToStart and ToEnd add a bar just past the tip, at x 15
        // beside the tip at 14 going forward, or at x 3 to 5 before the tip at 6 going back.
        const bool forward = icon == ToolIcon::Next || icon == ToolIcon::ToEnd;
        QPainterPath arrow;
        arrow.moveTo(forward ? 6 : 14, 4);
        arrow.lineTo(forward ? 14 : 6, 10);
        arrow.lineTo(forward ? 6 : 14, 16);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(arrow);
        if (icon == ToolIcon::ToStart || icon == ToolIcon::ToEnd)
            p.drawRect(QRectF(forward ? 15 : 3, 4, 2, 12));
        break;
    }
    case ToolIcon::Add:
        drawLetter(p, QStringLiteral("+"), true, false, false, false);
        break;
    case ToolIcon::Del:
        drawLetter(p, QStringLiteral("\u2212"), true, false, false, false);
        break;
    case ToolIcon::Edit:
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(QColor(250, 210, 80));
        p.drawPolygon(QPolygonF({QPointF(4, 16), QPointF(5, 12), QPointF(14, 3), QPointF(17, 6), QPointF(8, 15)}));
        break;
    case ToolIcon::Cancel:
        p.setPen(QPen(QColor(200, 0, 0), 2.2));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    case ToolIcon::Post:
        p.setPen(QPen(QColor(0, 140, 0), 2.2));
        p.drawLine(QPointF(4, 10), QPointF(8, 15));
        p.drawLine(QPointF(8, 15), QPointF(16, 4));
        break;
    }
}
} // namespace

ToolIconId toolIconId(ToolIcon icon)
{
    // Builds the identifier from the table's group and its 1-based number within that group.
    return {info(icon).group, info(icon).number};
}

QString toolIconHint(ToolIcon icon)
{
    return QString::fromLatin1(info(icon).hint);
}
QString toolIconName(ToolIcon icon)
{
    return QString::fromUtf8(info(icon).name);
}

QKeySequence toolIconKey(ToolIcon icon)
{
    // Only these icons have shortcuts; every other icon, including Find and Save-less database
    // actions, gets an empty key sequence, which toolIconToolTip treats as none.
    switch (icon) {
    case ToolIcon::Bold:
        return QKeySequence(Qt::CTRL | Qt::Key_B);
    case ToolIcon::Italic:
        return QKeySequence(Qt::CTRL | Qt::Key_I);
    case ToolIcon::Under:
        return QKeySequence(Qt::CTRL | Qt::Key_U);
    case ToolIcon::Left:
        return QKeySequence(Qt::CTRL | Qt::Key_L);
    case ToolIcon::Center:
        return QKeySequence(Qt::CTRL | Qt::Key_E);
    case ToolIcon::Right:
        return QKeySequence(Qt::CTRL | Qt::Key_R);
    case ToolIcon::Justified:
        return QKeySequence(Qt::CTRL | Qt::Key_J);
    case ToolIcon::Copy:
        return QKeySequence(Qt::CTRL | Qt::Key_C);
    case ToolIcon::Cut:
        return QKeySequence(Qt::CTRL | Qt::Key_X);
    case ToolIcon::Paste:
        return QKeySequence(Qt::CTRL | Qt::Key_V);
    case ToolIcon::SelAll:
        return QKeySequence(Qt::CTRL | Qt::Key_A);
    case ToolIcon::Save:
        return QKeySequence(Qt::CTRL | Qt::Key_S);
    case ToolIcon::Print:
        return QKeySequence(Qt::CTRL | Qt::Key_P);
    default:
        return {};
    }
}

QString germanKeyText(const QKeySequence &key)
{
    // PortableText gives the English modifier names, such as "Ctrl+B", which are replaced to read
    // "Strg+B"; only the Ctrl and Shift names are translated.
    QString text = key.toString(QKeySequence::PortableText);
    text.replace(QLatin1String("Ctrl+"), QLatin1String("Strg+"));
    text.replace(QLatin1String("Shift+"), QLatin1String("Umschalt+"));
    return text;
}

QString toolIconToolTip(ToolIcon icon)
{
    const QKeySequence key = toolIconKey(icon);
    // Without a shortcut the tooltip is just the name; with one, Bold reads "Fett (Strg+B)".
    if (key.isEmpty())
        return toolIconName(icon);
    return QStringLiteral("%1 (%2)").arg(toolIconName(icon), germanKeyText(key));
}

QIcon toolIconPicture(ToolIcon icon, int size)
{
    QIcon result;
    // Draws the picture twice; for size 16 that is a 16 × 16 pixmap at ratio 1 and a 32 × 32 one
    // at ratio 2, with the 20-unit grid scaled by 16/20 and 32/20.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            painter.scale(size * scale / 20.0, size * scale / 20.0);
            drawPicture(painter, icon);
        }
        // Setting the ratio gives the 2× pixmap the same logical size as the 1× one, so the icon
        // chooses it on high-density screens.
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}

QList<ToolIcon> allToolIcons()
{
    QList<ToolIcon> icons;
    // The list follows table order, grouped as Style, Paragraph, Edit, File, Print and Database.
    for (const IconInfo &entry : iconTable)
        icons.append(entry.icon);
    return icons;
}

} // namespace richtext
