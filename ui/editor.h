#pragma once

#include "ui/shell.h"

namespace VornicEditor
{

// Shows the main window and runs the event loop until the user closes it; any confirmation
// windows still open close with it. Needs a QApplication. Returns the exit status, 0.
int runEditor(Shell& shell = desktopShell());

} // namespace VornicEditor
