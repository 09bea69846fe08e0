// The notice the editor shows when the ROM it starts on, or one it opens, cannot be worked on
// (rom_trouble.h): the ROM's full path, why, and the ways on: "Open ROM image…", the last ROM
// opened when it is whole, and "Close this notice".
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace VornicEditor
{

struct RomTroubleChoices {
    std::function<void()> openDialog;                // "Open ROM image…"
    QString lastRom;                                 // empty: not offered
    std::function<void(const QString&)> openLastRom; // with lastRom
};

// Shows the notice over window without blocking. Its object name is "romTroubleMessage"; its
// buttons are "openRomImage", "openLastRom" (only with a last ROM) and "closeNotice".
void noticeRomTrouble(QWidget* window, const QString& romPath, const QString& reason,
                      const RomTroubleChoices& choices);

} // namespace VornicEditor
