#pragma once

#include "ui/shell.h"
#include "ui/workspace.h"

namespace VornicEditor
{

// Shows the main window and runs the event loop until the user closes it; any confirmation
// windows still open close with it. Needs a QApplication. Returns the exit status, 0.
int runEditor(Shell& shell = desktopShell(), const Workspace& workspace = {});

} // namespace VornicEditor
