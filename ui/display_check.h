// Whether the editor can open a window at all. Qt's answer to a display it cannot open is an
// abort, after lines that suggest reinstalling the program; the editor checks first and says
// what to do instead.
#pragma once

#include <string>

namespace VornicEditor
{

// Empty when the windowing system Qt will start on can be reached, or when that cannot be told
// before Qt starts (a platform other than X11 or Wayland, such as offscreen); otherwise
// "no display could be opened (why)", without a line break. Reads the environment and tries
// the connections, so it may run before the QApplication exists.
std::string missingDisplay();

// Prints missingDisplay() to standard error with the program's name and how to get a virtual
// display, and returns false, when there is no display; returns true when there is one.
bool ensureDisplay();

} // namespace VornicEditor
