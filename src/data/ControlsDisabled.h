#pragma once
// Bound controls detached for a scope, and where an error goes that arises
// where it cannot be thrown.

#include <exception>
#include <functional>

namespace data {

class Table;

// Where an error goes that arises where it cannot be thrown, such as the
// end of a scope guard. The application shows it in its error box; without
// a handler it is only logged.
void setDeferredErrorHandler(std::function<void(std::exception_ptr)> handler);
void reportDeferredError(std::exception_ptr error);

// The table's bound controls detached for the length of a scope: only the
// record reached at the end is shown and notified, once.
//
// Showing that record reads the table and may fail. release() re-attaches
// and throws like any other call; the destructor never throws: it reports a
// failure through reportDeferredError, or drops it when another error is
// already on its way (that one is the cause).
class ControlsDisabled {
public:
    explicit ControlsDisabled(Table &table);
    ~ControlsDisabled();
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

    void release();

private:
    Table &m_table;
    int m_errorsInFlight;
    bool m_released = false;
};

} // namespace data
