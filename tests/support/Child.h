#pragma once
// A window's control by its name, the way a user's tools see it. A missing
// control ends the test program with its name: the test cannot go on.

#include <QObject>
#include <QtGlobal>

namespace childsupport {
inline const QObject *asObject(const QObject &object)
{
    return &object;
}
inline const QObject *asObject(const QObject *object)
{
    return object;
}
template <typename Pointer>
requires requires(const Pointer &p)
{
    p.get();
}
const QObject *asObject(const Pointer &pointer)
{
    return pointer.get();
}
} // namespace childsupport

template <typename T, typename Parent>
T *child(const Parent &parent, const char *name)
{
    const QObject *object = childsupport::asObject(parent);
    T *found = object ? object->template findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("%s has no %s named \"%s\"", object ? qPrintable(object->objectName()) : "(null)",
               T::staticMetaObject.className(), name);
    return found;
}
