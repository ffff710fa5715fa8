/*
 * Routes errors to the user through one stack of frames. Each frame is opened by an owning
 * ErrorBoundary or by a SlotErrors keeper and is tagged with the event loop level it was opened
 * in. reportError counts each report and ignores progress::Cancelled. It stores the first error in
 * the top frame when that frame belongs to the current loop level, and shows the error at once
 * otherwise. An ErrorBoundary's destructor pops its frame and shows the kept error. SlotErrors
 * hands its kept error on through reportError. Frames must close in reverse order of opening.
 */
#include "ErrorBoundary.h"

#include "Modal.h"
#include "common/AppError.h"
#include "common/Progress.h"

#include <QApplication>
#include <QThread>
#include <vector>

namespace controls {

namespace {

// An open action or error keeper, with the first error reported to it.
struct Frame {
    int loopLevel;
    bool keeper;
    std::exception_ptr error;
};

std::vector<Frame> &frames()
{
    static std::vector<Frame> stack;
    return stack;
}

quint64 &reportCount()
{
    static quint64 count = 0;
    return count;
}

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// The frame an error reported now belongs to; null when none is open in
// this event loop.
Frame *currentFrame()
{
    auto &stack = frames();
    // A modal dialog runs a deeper event loop, so a frame from the loop below it does not count
    // and errors there show at once.
    if (stack.empty() || stack.back().loopLevel != loopLevel())
        return nullptr;
    return &stack.back();
}

void show(std::exception_ptr error)
{
    try {
        // Called from destructors, where a throw would end the program; every exception is
        // swallowed.
        Modal::error(QApplication::activeWindow(), errorText(error));
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}

} // namespace

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler.");
    }
}

void reportError(std::exception_ptr error)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const progress::Cancelled &) {
        return; // the user stopped the action: nothing failed
    } catch (...) {
    }
    // Counted before being kept, so failed() also sees errors held for a later box.
    ++reportCount();
    if (Frame *frame = currentFrame()) {
        if (!frame->error)
            frame->error = error;
        return;
    }
    show(error);
}

// Only the outermost boundary of this loop level owns a frame; a nested one keeps just the report
// count for failed().
ErrorBoundary::ErrorBoundary() : m_owner(currentFrame() == nullptr), m_reportsBefore(reportCount())
{
    if (m_owner)
        frames().push_back({loopLevel(), false, nullptr});
}

ErrorBoundary::~ErrorBoundary()
{
    if (!m_owner)
        return;
    const std::exception_ptr error = frames().back().error;
    frames().pop_back();
    if (error)
        show(error);
}

bool ErrorBoundary::running()
{
    return currentFrame() != nullptr;
}

bool ErrorBoundary::failed() const
{
    return reportCount() != m_reportsBefore;
}

SlotErrors::SlotErrors() : m_errorsInFlight(std::uncaught_exceptions())
{
    // A keeper frame is always pushed, even inside an action, so reports made while it lives land
    // in it rather than in the action's frame.
    frames().push_back({loopLevel(), true, nullptr});
}

SlotErrors::~SlotErrors()
{
    const std::exception_ptr error = frames().back().error;
    frames().pop_back();
    // While another exception is unwinding, that one is the cause and this error is dropped; the
    // count goes down first because reportError counts it again.
    if (error && std::uncaught_exceptions() == m_errorsInFlight) {
        --reportCount(); // counted when it was kept
        reportError(error);
    }
}

void SlotErrors::rethrow()
{
    Frame &frame = frames().back();
    Q_ASSERT(frame.keeper);
    // The frame is cleared so the destructor does not report the same error a second time.
    if (const std::exception_ptr error = std::exchange(frame.error, nullptr))
        std::rethrow_exception(error);
}

bool guarded(const std::function<void()> &action)
{
    const ErrorBoundary boundary;
    try {
        action();
    } catch (...) {
        reportError(std::current_exception());
    }
    // Also false when a guarded slot inside the action caught and reported an error, since every
    // report raises the count.
    return !boundary.failed();
}

} // namespace controls
