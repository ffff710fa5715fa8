/*
 * Copies the program-wide margin settings, in millimetres, into one Margins value.
 */
#include "OutputMargins.h"

#include "app/Globals.h"

namespace output {

Margins settingsMargins()
{
    return Margins{Globals::MarginLeft, Globals::MarginRight, Globals::MarginTop, Globals::MarginBottom};
}

} // namespace output
