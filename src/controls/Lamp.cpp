/*
 * Paints a shaded round lamp in a given colour, both in a widget and into a standalone pixmap,
 * through the shared paintLamp. The first Lamp constructed installs an accessibility factory, once
 * per process, that presents Lamp widgets as graphics.
 */
#include "Lamp.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QRadialGradient>

namespace controls {

namespace {

void paintLamp(QPainter &p, const QRectF &box, const QColor &color)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset keeps the antialiased outline inside the box.
    const QRectF ball = box.adjusted(1, 1, -1, -1);
    // Lit from the upper left: a bright spot fading into the colour.
    QRadialGradient glow(ball.left() + ball.width() * 0.35, ball.top() + ball.height() * 0.35, ball.width() * 0.7);
    glow.setColorAt(0.0, color.lighter(190));
    glow.setColorAt(0.45, color);
    glow.setColorAt(1.0, color.darker(170));
    p.setPen(QPen(color.darker(250), 1));
    p.setBrush(glow);
    p.drawEllipse(ball);
}

// A screen reader takes a lamp for a picture, named by what it shows.
QAccessibleInterface *lampAccessible(const QString &className, QObject *object)
{
    // Only the exact class name "controls::Lamp" gets the graphic role; other classes are left to
    // other factories.
    if (className == QLatin1String("controls::Lamp") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

Lamp::Lamp(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
{
    // A static initialised by a lambda runs once, so the factory is installed once however many
    // lamps are made.
    static const bool accessible = [] {
        QAccessible::installFactory(lampAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    resize(17, 17);
    setAttribute(Qt::WA_TranslucentBackground);
}

QPixmap Lamp::picture(const QColor &color, int size)
{
    QPixmap pm(size, size);
    // Filled with transparency first, so only the ball is opaque.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintLamp(p, QRectF(0, 0, size, size), color);
    return pm;
}

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int side = qMin(width(), height());
    // The ball is the largest centred square: a 30×17 widget gives side 17 at x offset 6.5.
    paintLamp(p, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), m_color);
}

} // namespace controls
