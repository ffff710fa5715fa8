#pragma once
// Walks a window's Tab chain with real key presses on the focused control,
// as a keyboard user does: Tab (Ctrl+Tab where Tab is text), or the same
// backwards. Reports the controls never reached and a control the focus
// cannot leave.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace tabwalk {

inline QString label(const QWidget *w)
{
    return w ? QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
             : QStringLiteral("(none)");
}

// Controls a user reaches by Tab: shown, enabled, taking Tab focus. Of a
// group of exclusive buttons only the checked one is in the chain (the
// arrow keys choose within the group).
inline QList<QWidget *> tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (w->focusProxy())
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(w);
            button && button->autoExclusive() && !button->isChecked()) {
            bool groupHasChecked = false;
            for (QAbstractButton *sibling :
                 button->parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
                groupHasChecked |= sibling->autoExclusive() && sibling->isChecked();
            if (groupHasChecked)
                continue;
        }
        // The typing field inside a combo box or spin box stands for it.
        if (w->parentWidget() && w->parentWidget()->focusProxy() == w)
            continue;
        stops << w;
    }
    return stops;
}

inline void press(QWidget *focused, bool backwards)
{
    // Where Tab is typed into the text, Ctrl+Tab moves on.
    const auto *text = qobject_cast<QTextEdit *>(focused);
    const bool tabIsText = text && !text->tabChangesFocus() && !text->isReadOnly();
    Qt::KeyboardModifiers modifiers = tabIsText ? Qt::ControlModifier : Qt::NoModifier;
    if (backwards)
        modifiers |= Qt::ShiftModifier;
    QTest::keyClick(focused, backwards ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
}

// Matches a reached focus widget to a tab stop: the stop itself or the
// field inside it.
inline QWidget *stopOf(QWidget *focused, const QList<QWidget *> &stops)
{
    for (QWidget *w = focused; w; w = w->parentWidget())
        if (stops.contains(w))
            return w;
    return focused;
}

struct Result {
    QStringList unreached;
    QString trappedIn; // empty when the focus always moved on
};

// Starts at the focused control of the window (or its first stop) and
// presses Tab until the focus comes back, at most twice the stops.
inline Result walk(QWidget *window, bool backwards)
{
    Result result;
    const QList<QWidget *> stops = tabStops(window);
    if (stops.isEmpty())
        return result;
    if (!window->isActiveWindow()) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return {{QStringLiteral("the window does not become active")}, {}};
    }
    QWidget *start = QApplication::focusWidget();
    if (!start || start->window() != window) {
        stops.constFirst()->setFocus(Qt::TabFocusReason);
        start = QApplication::focusWidget();
    }
    if (!start)
        return {{QStringLiteral("no focus in the window")}, {}};
    QSet<QWidget *> reached{stopOf(start, stops)};
    QWidget *focused = start;
    for (int i = 0; i < 2 * stops.size() + 2; ++i) {
        press(focused, backwards);
        QWidget *now = QApplication::focusWidget();
        // A window with one control keeps the focus there, as it should.
        if (now == focused && stops.size() == 1)
            break;
        if (!now || now == focused) {
            result.trappedIn = label(focused);
            break;
        }
        if (now->window() != window) {
            result.trappedIn = QStringLiteral("left the window for ") + label(now);
            break;
        }
        focused = now;
        reached.insert(stopOf(now, stops));
        if (now == start)
            break;
    }
    for (QWidget *stop : stops)
        if (!reached.contains(stop))
            result.unreached << label(stop);
    return result;
}

inline bool hasWindowRole(QWidget *window)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(window);
    return node && (node->role() == QAccessible::Window || node->role() == QAccessible::Dialog);
}

} // namespace tabwalk
