#pragma once
// Makes the window active and gives the control the keyboard focus, so that
// keys sent to the focused widget reach it as they would from the keyboard.

#include <QApplication>
#include <QTest>
#include <QWidget>

inline bool focusOn(QWidget &window, QWidget *target)
{
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    target->setFocus(Qt::OtherFocusReason);
    return QApplication::focusWidget() == target;
}
