#pragma once
// The look the program's windows share: Arial at 13 pixels, black captions
// whatever the desktop's colours.

#include <QFont>
#include <QPalette>
#include <QWidget>

inline void applyWindowLook(QWidget &window)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    window.setFont(font);
    QPalette pal = window.palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(pal);
}
