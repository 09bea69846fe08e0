// Whether the editor can open a window at all. Qt's answer to a display it cannot open is an
// abort, after lines that suggest reinstalling the program; the editor checks first and says
// what to do instead.
#pragma once

#include <optional>
#include <string>

namespace VornicEditor
{

// What Qt's own options on the command line ask for; each unset one comes from the environment
// (QT_QPA_PLATFORM, DISPLAY), as Qt takes it.
struct DisplayChoice {
    std::optional<std::string> platform;   // -platform
    std::optional<std::string> x11Display; // -display
};

// Empty when the windowing system Qt will start on can be reached, or when that cannot be told
// before Qt starts (a platform other than X11 or Wayland, such as offscreen); otherwise
// "no display could be opened (why)", without a line break. Reads the environment and tries
// the connections, so it may run before the QApplication exists.
std::string missingDisplay(const DisplayChoice& choice = {});

// Prints missingDisplay() to standard error with the program's name and what to do (from a
// build folder, how to get a virtual display), and returns false, when there is no display;
// returns true when there is one.
bool ensureDisplay(const DisplayChoice& choice = {});

} // namespace VornicEditor
