#pragma once
// On the platform this program follows, a shortcut of a window's main menu
// wins over the focused control: Ctrl+A in an edit field runs the menu item
// instead of selecting the text. Qt lets edit fields and lists claim such
// keys first (Ctrl+A, Ctrl+E, Ctrl+X, ...); this gives them back to the menu
// of one window. The edit commands stay in the context menus and under
// Shift+Del, Ctrl+Ins and Shift+Ins.

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QMenuBar;
class QWidget;

namespace controls {

class MenuKeysFirst : public QObject {
    Q_OBJECT
public:
    // Lives as long as `window`; watches the keys of its menu bar.
    MenuKeysFirst(QWidget *window, QMenuBar *menuBar);

    // True when the key is the shortcut of an enabled item of the menu bar.
    bool isMenuKey(const QKeyEvent *event) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QPointer<QMenuBar> m_menuBar;
};

} // namespace controls
