#pragma once
// The one way an error reaches the user: the standard error box, once per
// action.
//
// Qt must never see an exception leave a slot: every connection whose slot
// can fail is made with guardedConnect, which reports the slot's error instead
// of throwing it on. An error reported while an action runs (an event being
// handled, a guarded slot, guarded()) is held until that action ends and then
// shown; one action shows one box however many of its parts failed, the
// first error being the cause of the others. A modal dialog opened by an
// action runs actions of its own, whose errors show while it is open.

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace controls {

// The text of an error as the error box shows it.
QString errorText(std::exception_ptr error);

// Shows the error in the standard error box, or hands it to the action
// running, which shows it when it ends.
void reportError(std::exception_ptr error);

// One action: errors reported while it runs are shown when it ends. Inside
// another action of the same event loop it adds nothing.
class ErrorBoundary {
public:
    ErrorBoundary();
    ~ErrorBoundary();
    ErrorBoundary(const ErrorBoundary &) = delete;
    ErrorBoundary &operator=(const ErrorBoundary &) = delete;

    // Whether an error was reported since this boundary was opened.
    bool failed() const;
    // Whether an error reported now would wait for an action to end.
    static bool running();

private:
    bool m_owner;
    quint64 m_reportsBefore;
};

// Keeps the errors reported while it lives, for code that has to undo what
// it changed when a slot it set off failed. An error not taken by rethrow()
// goes on to the action when this ends, unless another error is already on
// its way (that one is the cause).
class SlotErrors {
public:
    SlotErrors();
    ~SlotErrors();
    SlotErrors(const SlotErrors &) = delete;
    SlotErrors &operator=(const SlotErrors &) = delete;

    // Throws the first error kept so far, if any.
    void rethrow();

private:
    int m_errorsInFlight;
};

// Runs an action as one action; returns false when it failed.
bool guarded(const std::function<void()> &action);

namespace detail {

template <typename F, typename Tuple, std::size_t... I>
constexpr bool invocableWith(std::index_sequence<I...>)
{
    return std::is_invocable_v<F &, std::tuple_element_t<I, Tuple>...>;
}

// Calls the slot with as many of the leading arguments as it takes, as Qt does.
template <std::size_t N, typename F, typename Tuple>
void invokeLeading(F &slot, Tuple &args)
{
    if constexpr (invocableWith<F, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            std::invoke(slot, std::get<I>(args)...);
        }
        (std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the slot cannot be called with the signal's arguments");
        if constexpr (N > 0)
            invokeLeading<N - 1>(slot, args);
    }
}

} // namespace detail

// QObject::connect for a slot that can fail: its error goes to the error box
// (see above) and the window stays usable. The slot is a member function of
// the context object or a function object; it may take fewer arguments than
// the signal has.
template <typename Sender, typename Signal, typename Context, typename Slot>
QMetaObject::Connection guardedConnect(Sender *sender, Signal signal, Context *context, Slot slot)
{
    return QObject::connect(sender, signal, context, [context, slot = std::move(slot)](auto &&...arguments) mutable {
        const ErrorBoundary action;
        try {
            if constexpr (std::is_member_function_pointer_v<Slot>) {
                auto all = std::forward_as_tuple(context, arguments...);
                detail::invokeLeading<std::tuple_size_v<decltype(all)>>(slot, all);
            } else {
                auto all = std::forward_as_tuple(arguments...);
                detail::invokeLeading<std::tuple_size_v<decltype(all)>>(slot, all);
            }
        } catch (...) {
            reportError(std::current_exception());
        }
    });
}

} // namespace controls
