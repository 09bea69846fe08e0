#pragma once

#include <QIcon>

namespace VornicEditor
{

// The editor's own icon, the one its menu entry shows, at the sizes window managers put in a
// title bar, a task bar and a window switcher. Built into the program: a window shows it
// wherever the program was installed, or run from the build.
QIcon editorIcon();

} // namespace VornicEditor
