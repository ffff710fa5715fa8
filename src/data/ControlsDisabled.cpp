/*
 * Keeps a table's bound controls detached from construction until release() or destruction. Errors
 * that cannot be thrown go to an installed handler, or without one to Qt's warning log.
 */
#include "ControlsDisabled.h"

#include "common/AppError.h"
#include "Table.h"

#include <QtGlobal>

namespace data {

namespace {
std::function<void(std::exception_ptr)> &deferredErrorHandler()
{
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}
} // namespace

void setDeferredErrorHandler(std::function<void(std::exception_ptr)> handler)
{
    deferredErrorHandler() = std::move(handler);
}

void reportDeferredError(std::exception_ptr error)
{
    if (const auto &handler = deferredErrorHandler()) {
        handler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        qWarning("%s", qPrintable(e.message()));
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    } catch (...) {
        qWarning("unknown error");
    }
}

// Counts the exceptions already in flight, so the destructor can tell whether it runs during
// unwinding.
ControlsDisabled::ControlsDisabled(Table &table) : m_table(table), m_errorsInFlight(std::uncaught_exceptions())
{
    m_table.disableControls();
}

ControlsDisabled::~ControlsDisabled()
{
    if (m_released)
        return;
    try {
        m_table.enableControls();
    } catch (...) {
        // A count above the one at construction means another error is unwinding this scope, so
        // the re-attach failure is dropped.
        if (std::uncaught_exceptions() == m_errorsInFlight) {
            try {
                reportDeferredError(std::current_exception());
            } catch (...) {
                // Nothing may leave a destructor.
            }
        }
    }
}

void ControlsDisabled::release()
{
    if (m_released)
        return;
    // Marked first, so that a throwing re-attach is not tried a second time by the destructor.
    m_released = true;
    m_table.enableControls();
}

} // namespace data
