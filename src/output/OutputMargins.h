#pragma once
// The output windows' page margins, from the settings.

#include "OutputDocument.h"

namespace output {

// The program-wide margins as the settings hold them (millimetres).
Margins settingsMargins();

} // namespace output
