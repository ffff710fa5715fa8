#pragma once
// A window of the program: it has the program's window font, its FormShow
// and FormHide run when it is shown and hidden by the program (not when the
// user minimises or restores it), and an error they raise goes to the
// standard error box.

#include "controls/ErrorBoundary.h"
#include "controls/WindowLook.h"
#include "controls/WindowRoles.h"

#include <QHideEvent>
#include <QShowEvent>
#include <type_traits>
#include <utility>

template <class Base>
class Form : public Base {
public:
    template <class... Args>
    requires std::is_constructible_v<Base, Args...>
    explicit Form(Args &&...args) : Base(std::forward<Args>(args)...)
    {
        controls::applyWindowFont(*this);
        controls::exposeWindowRoles();
    }

protected:
    virtual void FormShow() {}
    virtual void FormHide() {}

    void showEvent(QShowEvent *event) override
    {
        Base::showEvent(event);
        if (!event->spontaneous())
            controls::guarded([this] { FormShow(); });
    }
    void hideEvent(QHideEvent *event) override
    {
        if (!event->spontaneous())
            controls::guarded([this] { FormHide(); });
        Base::hideEvent(event);
    }
};
