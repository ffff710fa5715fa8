#pragma once
// The look the program's windows share: Arial at 13 pixels (every Form has
// it), and where a window asks for it, black captions whatever the desktop's
// colours.

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace controls {

inline void applyWindowFont(QWidget &window)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    window.setFont(font);
}

inline void applyBlackCaptions(QWidget &window)
{
    QPalette pal = window.palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(pal);
}

} // namespace controls
