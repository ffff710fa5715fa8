#include "MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace controls {

namespace {

bool anyItemHasKey(const QList<QAction *> &actions, const QKeySequence &key)
{
    for (const QAction *action : actions) {
        if (!action->isEnabled())
            continue;
        if (action->menu()) {
            if (anyItemHasKey(action->menu()->actions(), key))
                return true;
        } else if (action->shortcuts().contains(key)) {
            return true;
        }
    }
    return false;
}

} // namespace

MenuKeysFirst::MenuKeysFirst(QWidget *window, QMenuBar *menuBar) : QObject(window), m_window(window), m_menuBar(menuBar)
{
    // The focused control may be any descendant, also one made later.
    qApp->installEventFilter(this);
}

bool MenuKeysFirst::isMenuKey(const QKeyEvent *event) const
{
    if (!m_menuBar || event->modifiers() == Qt::NoModifier)
        return false;
    return anyItemHasKey(m_menuBar->actions(), QKeySequence(event->keyCombination()));
}

bool MenuKeysFirst::eventFilter(QObject *watched, QEvent *event)
{
    // A control claims a key by accepting its shortcut-override event; left
    // unaccepted, the key goes to the window's shortcuts, the menu's among them.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == m_window && isMenuKey(static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    return false;
}

} // namespace controls
