#pragma once
// A screen reader announces a window by its role. Qt gives a top-level
// window made from a plain QWidget the role of a pane ("filler"); this
// makes it a window (a frame) named by its caption. Dialogs, main windows,
// menus and tooltips keep the roles Qt gives them.

namespace controls {

// Installs the rule once per process; every window of the program calls it
// as it is made, so a window added later is covered too.
void exposeWindowRoles();

} // namespace controls
