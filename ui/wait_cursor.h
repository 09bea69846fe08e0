#pragma once

#include <QApplication>

namespace VornicEditor
{

// The wait cursor over every window of the editor for as long as it lives. A change of the ROM
// runs on the window's thread and may wait for another program's lock and then for the disk;
// the window does not answer meanwhile, and the cursor says why.
class WaitCursor final
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace VornicEditor
