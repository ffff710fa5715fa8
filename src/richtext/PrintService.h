#pragma once
// Whether the system's print service answers. With the service stopped the
// printers it keeps are not listed at all, which must not read as "no
// printer set up".

namespace richtext {

enum class PrintService {
    Absent,     // no print service is set up on this system
    Reachable,  // it answers
    Unreachable // set up, but it does not answer
};

// Asks the service the way its own programs do: the server named by
// CUPS_SERVER, by the client configuration, or the local default. Waits at
// most a second for a server on another machine.
PrintService printService();

} // namespace richtext
