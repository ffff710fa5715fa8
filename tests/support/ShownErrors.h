#pragma once
// The texts of the error boxes shown since the last call. Errors handed on
// from the end of a scope arrive with the next events, so those run first.

#include "controls/Modal.h"

#include <QCoreApplication>
#include <QStringList>

inline QStringList shownErrors()
{
    QCoreApplication::processEvents();
    QStringList errors;
    for (const auto &shown : controls::Modal::takeShown())
        if (shown.kind == controls::Modal::Shown::Error)
            errors << shown.text;
    return errors;
}
