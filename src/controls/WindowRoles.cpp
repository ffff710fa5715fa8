/*
 * Installs, once per process, an accessibility factory that gives the window role to top-level
 * windows whose nearest Qt class is plain QWidget. For any other object the factory returns null,
 * which leaves the role to Qt.
 */
#include "WindowRoles.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace controls {

namespace {

// The nearest class of Qt's own that the object is made from.
const char *qtClassOf(const QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    // Walks up until a class name starts with "Q". A form made from QDialog therefore yields
    // "QDialog" and is left alone.
    while (meta && meta->superClass() && qstrncmp(meta->className(), "Q", 1) != 0)
        meta = meta->superClass();
    return meta ? meta->className() : "";
}

QAccessibleInterface *windowInterface(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->isWindow() || qstrcmp(qtClassOf(object), "QWidget") != 0)
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void exposeWindowRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace controls
