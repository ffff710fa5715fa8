#pragma once
// Walks a window's accessible tree as a screen reader sees it and lists the
// interactive controls that have no name.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace accessible {

inline bool isInteractive(QAccessibleInterface *node)
{
    switch (node->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
        return true;
    // Part of the list or pane they scroll, named by it.
    case QAccessible::ScrollBar:
        return false;
    default:
        return node->state().focusable;
    }
}

// "QPushButton pbOk (PushButton)", for the failure message.
inline QString describe(QAccessibleInterface *node)
{
    const QObject *object = node->object();
    const QString kind = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?");
    const QString name = object ? object->objectName() : QString();
    return QStringLiteral("%1 %2 (role %3)").arg(kind, name).arg(int(node->role()));
}

inline void collectUnnamed(QAccessibleInterface *node, QStringList &unnamed, int depth = 0)
{
    if (!node || !node->isValid() || depth > 50)
        return;
    if (isInteractive(node) && node->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << describe(node);
    // The entries of a list are named by their own text.
    const QAccessible::Role role = node->role();
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), unnamed, depth + 1);
}

// Every interactive control of the window without a name, hidden ones included.
inline QStringList unnamedControls(QWidget *window)
{
    QStringList unnamed;
    collectUnnamed(QAccessible::queryAccessibleInterface(window), unnamed);
    return unnamed;
}

// The name a screen reader announces for one widget.
inline QString nameOf(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name) : QString();
}

} // namespace accessible
