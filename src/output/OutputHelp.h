#pragma once
// The output windows' help topics and their page margins from the settings.

#include "OutputDocument.h"

class QWidget;

namespace output {

// Opens a topic of the program's help file over the window.
void showHelp(QWidget *window, int context);

// The program-wide margins as the settings hold them (millimetres).
Margins settingsMargins();

} // namespace output
